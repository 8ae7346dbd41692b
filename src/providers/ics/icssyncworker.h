#pragma once
// The worker of one iCalendar calendar. A file is looked at every kFilePollInterval and read again when it changed
// on disk; a subscription is fetched every update interval, sooner after a failure (growing waits up to the
// interval), and first shows the text stored by an earlier run. A text that reads is built into a cache and handed
// to the main thread, waiting until it has been taken; one that does not is reported, and the provider keeps the
// events it has.
//
// Like the Google worker, it shares only its control block with the provider and addresses its hand-overs to the
// provider's receiver token, so a hand-over after the provider has gone reaches nothing.

#include "model/reminderpolicy.h"
#include "platform/mainloop.h"
#include "platform/workercontrol.h"
#include "platform/workerthreads.h"
#include "providers/common/heldevents.h"
#include "providers/ics/icssource.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace pellmara {

struct IcsSyncSettings {
    std::string CalendarId;
    std::string Source;                // a file path, or an https:// or webcal:// address
    std::uint16_t UpdateInterval = 15; // minutes between fetches of a subscription, at least 1
    std::filesystem::path StoreFolder; // where subscriptions keep their last good text
    // Run on the main thread: the outcome of a fetch as a calendar status.
    std::function<void(const std::string& calendarId, const std::string& status)> StatusHandler;
    ReminderPolicy Reminders; // the calendar's reminder choice, applied to every text read
};

// Run on the main thread with the new cache; it may take the cache's objects and leave others in their place, which
// the worker then frees.
using IcsHandOverHandler = std::function<void(const std::string& calendarId, ProviderCache& cache)>;
// A failed fetch or read hands over its message, run on the main thread.
using IcsErrorHandler = std::function<void(const std::string& calendarId, const std::string& text)>;

class IcsSyncWorker {
    struct Passkey {};

public:
    static constexpr std::chrono::milliseconds kFilePollInterval{2000};

    // Starts a worker on a thread that threads owns; the worker is freed on that thread when it ends.
    static void Start(WorkerThreads& threads, MainLoop& loop, ReceiverToken receiver, IcsSyncSettings settings,
                      IcsHandOverHandler onEvent, IcsErrorHandler onError, std::shared_ptr<WorkerControl> control);

    IcsSyncWorker(Passkey, MainLoop& loop, ReceiverToken receiver, IcsSyncSettings settings, IcsHandOverHandler onEvent,
                  IcsErrorHandler onError, std::shared_ptr<WorkerControl> control);
    IcsSyncWorker(const IcsSyncWorker&) = delete;
    IcsSyncWorker& operator=(const IcsSyncWorker&) = delete;

private:
    void Execute();
    void Passes(IcsSource& source);
    // The wait before the next pass.
    std::chrono::milliseconds Pass(IcsSource& source);
    bool Take(IcsSource& source, const std::string& text);
    void LoadStored(IcsSubscriptionSource& source);
    void Problem(const IcsSource& source, const std::string& status, const std::string& error);
    void Synced();
    void ReportStatus(const std::string& status);
    void ReportError(const std::string& text);
    void HandOver(const std::function<void()>& handover);
    bool Terminated() const { return control_->Terminated(); }

    MainLoop& loop_;
    const ReceiverToken receiver_;
    const std::shared_ptr<WorkerControl> control_;
    const IcsHandOverHandler onEvent_;
    const IcsErrorHandler onError_;
    const IcsSyncSettings settings_;
    std::string lastProblem_; // a file's problem is told once, not at every look
    int failures_ = 0;        // failed passes in a row
    ProviderCache cache_;     // read by the hand-over
};

} // namespace pellmara
