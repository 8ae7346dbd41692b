#pragma once
// The worker of one iCalendar calendar. A file is looked at every kFilePollInterval and read again when it changed
// on disk; a subscription is fetched every update interval, sooner after a failure (growing waits up to the
// interval), and first shows the text stored by an earlier run. A text that reads is built into a cache and handed
// to the main thread, waiting until it has been taken; one that does not is reported, and the provider keeps the
// events it has.
//
// Like the Google worker, it shares only its control block with the provider and addresses its hand-overs to the
// provider's receiver token, so a hand-over after the provider has gone reaches nothing.

#include "ical/icalsource.h"
#include "model/heldevents.h"
#include "platform/mainloop.h"
#include "platform/workercontrol.h"
#include "platform/workerthreads.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace pellmara {

struct TICalThreadSettings {
    std::string CalendarId;
    std::string Source;                // a file path, or an https:// or webcal:// address
    std::uint16_t UpdateInterval = 15; // minutes between fetches of a subscription, at least 1
    std::filesystem::path StoreFolder; // where subscriptions keep their last good text
    // Run on the main thread: the outcome of a fetch as a calendar status.
    std::function<void(const std::string& calendarId, const std::string& status)> StatusHandler;
};

// Run on the main thread with the new cache; it may take the cache's objects and leave others in their place, which
// the worker then frees.
using TICalEventHandler = std::function<void(const std::string& calendarId, TProviderCache& cache)>;
// A failed fetch or read hands over its message, run on the main thread.
using TICalErrorHandler = std::function<void(const std::string& calendarId, const std::string& text)>;

class TICalThread {
    struct Passkey {};

public:
    static constexpr std::chrono::milliseconds kFilePollInterval{2000};

    // Starts a worker on a thread that threads owns; the worker is freed on that thread when it ends.
    static void Start(TWorkerThreads& threads, IMainLoop& loop, ReceiverToken receiver, TICalThreadSettings settings,
                      TICalEventHandler onEvent, TICalErrorHandler onError, std::shared_ptr<TWorkerControl> control);

    TICalThread(Passkey, IMainLoop& loop, ReceiverToken receiver, TICalThreadSettings settings,
                TICalEventHandler onEvent, TICalErrorHandler onError, std::shared_ptr<TWorkerControl> control);
    TICalThread(const TICalThread&) = delete;
    TICalThread& operator=(const TICalThread&) = delete;

private:
    void Execute();
    void Passes(IICalSource& source);
    // The wait before the next pass.
    std::chrono::milliseconds Pass(IICalSource& source);
    bool Take(IICalSource& source, const std::string& text);
    void LoadStored(TSubscriptionSource& source);
    void Problem(const IICalSource& source, const std::string& status, const std::string& error);
    void Synced();
    void ReportStatus(const std::string& status);
    void ReportError(const std::string& text);
    void HandOver(const std::function<void()>& handover);
    bool Terminated() const { return control_->Terminated(); }

    IMainLoop& loop_;
    const ReceiverToken receiver_;
    const std::shared_ptr<TWorkerControl> control_;
    const TICalEventHandler onEvent_;
    const TICalErrorHandler onError_;
    const TICalThreadSettings settings_;
    std::string lastProblem_; // a file's problem is told once, not at every look
    int failures_ = 0;        // failed passes in a row
    TProviderCache cache_;    // read by the hand-over
};

} // namespace pellmara
