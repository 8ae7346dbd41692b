#pragma once
// What every provider that answers the core from the events its worker hands over shares: the host, the calendar
// id, the control block of its worker, the days last asked for, the hand-over of a fresh cache and the 20-second
// check of due reminders. A provider derives from it, reads its own settings and starts its own worker with the
// control block of NextWorker, addressing the worker's hand-overs to Receiver(). All of it runs on the main thread.

#include "core/calendarprovider.h"
#include "platform/mainloop.h"
#include "platform/workercontrol.h"
#include "platform/workerthreads.h"
#include "providers/common/heldevents.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellmara {

struct CalendarSettingsMessage;

class HeldEventsProvider : public CalendarProvider {
public:
    // How often the held scheduler is asked for due reminders, the first time one interval after creation.
    static constexpr std::chrono::milliseconds kAlarmCheckInterval{20000};

    // Stops the alarm timer, signals the worker without waiting for it and drops the held events.
    ~HeldEventsProvider() override;
    HeldEventsProvider(const HeldEventsProvider&) = delete;
    HeldEventsProvider& operator=(const HeldEventsProvider&) = delete;

    // Remembers the days first through last (both included) and, once events have been handed over, answers them
    // with ReceiveEvents before returning; before that, only remembers them. Every later hand-over answers the days
    // last asked for again. Throws std::invalid_argument for a date text that does not convert.
    void Request(const std::string& firstDate, const std::string& lastDate) final;
    // The held details of the occurrence (see CalendarEventList::GetEventDetails); none while nothing is held or
    // when no event matches.
    std::optional<EventDetails> GetEvent(const std::string& eventId, const std::string& originalStart) override;
    // The calendar id of the settings that started the current worker; empty before any did.
    std::string GetId() final { return calendarId_; }
    // What the next tick of the alarm timer would report; nothing while nothing is held.
    void CheckAlarms() final;

    // Run by the worker's hand-over on the main thread: takes the fresh cache, leaving the previous one in its place
    // for the worker to free, reports the alarms due by either scheduler in one ReceiveAlarms (see
    // HeldEvents::Replace), logs "<calendar id>: <n> events handed over" and
    // answers the days last asked for, if any.
    void HandOver(ProviderCache& fresh);

protected:
    // Keeps the host until destroyed and starts the alarm timer; the loop must outlive the provider and its worker,
    // and threads owns the workers' threads.
    HeldEventsProvider(std::shared_ptr<ProviderHost> host, MainLoop& loop, WorkerThreads& threads);

    // Takes the calendar id of new settings, terminates the running worker, if any, and returns the control block
    // for the next one to start with.
    std::shared_ptr<WorkerControl> NextWorker(const std::string& calendarId);
    // The settings message's interval in minutes, held within kMinUpdateInterval through kMaxUpdateInterval: no
    // interval of 0 minutes, which would make a worker hammer its server in a tight loop.
    static std::uint16_t UpdateInterval(const CalendarSettingsMessage& message);

    ProviderHost& Host() const { return *host_; }
    MainLoop& Loop() const { return loop_; }
    WorkerThreads& Threads() const { return threads_; }
    // What the worker's hand-overs are addressed to: they are dropped once the provider has gone.
    ReceiverToken Receiver() const { return lifetime_.Token(); }
    const HeldEvents& Held() const { return held_; }

private:
    struct RequestedDays {
        TDateTime First = 0;
        TDateTime Last = 0;
    };

    void Answer(const RequestedDays& days);
    void Report(const std::vector<DueAlarm>& alarms);

    const std::shared_ptr<ProviderHost> host_;
    MainLoop& loop_;
    WorkerThreads& threads_;
    std::string calendarId_;
    std::shared_ptr<WorkerControl> worker_;
    HeldEvents held_;
    std::optional<RequestedDays> requestedDays_;
    std::unique_ptr<LoopTimer> alarmTimer_;
    ReceiverLifetime lifetime_;
};

} // namespace pellmara
