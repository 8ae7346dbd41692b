#pragma once
// The provider of one iCalendar calendar (a file or a subscription). It answers the core at once from the events its
// worker last handed over and reports due reminders from a 20-second timer; all of it runs on the main thread.

#include "core/calendarprovider.h"
#include "core/providerregistry.h"
#include "providers/ics/icsstore.h"
#include "providers/common/heldevents.h"
#include "platform/mainloop.h"
#include "platform/workercontrol.h"
#include "platform/workerthreads.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace pellmara {

class IcsProvider final : public CalendarProvider {
public:
    static constexpr std::chrono::milliseconds kAlarmCheckInterval{20000};

    // Keeps the host until destroyed; its worker runs on a thread that threads owns and keeps a subscription's last
    // good text in storeFolder. The loop must outlive the provider and its worker.
    IcsProvider(std::shared_ptr<ProviderHost> core, IMainLoop& loop, WorkerThreads& threads,
              std::filesystem::path storeFolder = IcsStore::DefaultFolder());
    // Stops the timer and signals the worker without waiting for it.
    ~IcsProvider() override;
    IcsProvider(const IcsProvider&) = delete;
    IcsProvider& operator=(const IcsProvider&) = delete;

    // Answers with ReceiveEvents before returning once events have been handed over; before that, only remembers
    // the days, which every hand-over answers again. Throws std::invalid_argument for a date text that does not
    // convert.
    void Request(const std::string& firstDate, const std::string& lastDate) override;
    // Takes the calendar id, the source and the interval (at least 1 minute) and starts the worker; the empty text
    // starts none. Throws std::invalid_argument for a text that is not a JSON object.
    void ApplySettings(const std::string& settings) override;
    std::string GetInfo() override { return "Not Implemented"; }
    std::string GetEvent(const std::string& eventId, const std::string& originalStart) override;
    std::string GetId() override { return calendarId_; }

private:
    struct RequestedDays {
        TDateTime First = 0;
        TDateTime Last = 0;
    };

    void HandleEvents(ProviderCache& cache);
    void Answer(const RequestedDays& days);
    void Report(const std::vector<DueAlarm>& alarms);

    std::shared_ptr<ProviderHost> core_;
    IMainLoop& loop_;
    WorkerThreads& threads_;
    const std::filesystem::path storeFolder_;
    std::string calendarId_;
    std::shared_ptr<WorkerControl> worker_;
    HeldEvents held_;
    std::unique_ptr<ITimer> alarmTimer_;
    std::optional<RequestedDays> requestedDays_;
    ReceiverLifetime lifetime_;
};

// Registers the iCalendar provider for iCalendar calendars, subscriptions keeping their texts in storeFolder; the
// loop and threads must outlive every provider it creates. The texts of calendars no longer configured are removed
// when the providers are loaded.
void RegisterIcsProvider(ProviderRegistry& registry, IMainLoop& loop, WorkerThreads& threads,
                               std::filesystem::path storeFolder = IcsStore::DefaultFolder());

} // namespace pellmara
