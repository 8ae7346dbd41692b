#pragma once
// The worker of one CalDAV calendar. It first hands over the members stored by an earlier run, then brings them up to
// date every update interval (CalDavSync), sooner after a failure (growing waits up to the interval, never sooner than
// the server's Retry-After). A pass that changed something is built into a cache, handed to the main thread and
// stored. A refused password (401) reports the calendar as needing a new sign-in and asks nothing more; every other
// failure is reported as the calendar's status, and the provider keeps the events it has.
//
// Like the other workers, it shares only its control block with the provider and addresses its hand-overs to the
// provider's receiver token, so a hand-over after the provider has gone reaches nothing.

#include "model/reminderpolicy.h"
#include "platform/mainloop.h"
#include "platform/workercontrol.h"
#include "platform/workerthreads.h"
#include "providers/caldav/caldavcollection.h"
#include "providers/caldav/caldavfailure.h"
#include "providers/caldav/davsession.h"
#include "providers/common/heldevents.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace pellmara {

class CalDavSync;

struct CalDavSyncSettings {
    std::string CalendarId;
    std::string CollectionUrl;         // https://
    DavCredentials Credentials;        // never logged
    std::uint16_t UpdateInterval = 15; // minutes between passes, at least 1
    std::filesystem::path StoreFolder;
    ReminderPolicy Reminders; // the calendar's reminder choice, applied to every pass's events
    // Run on the main thread: the outcome of a pass as a calendar status.
    std::function<void(const std::string& calendarId, const std::string& status)> StatusHandler;
    // Run on the main thread with the new cache; it may take the cache's objects and leave others in their place,
    // which the worker then frees.
    std::function<void(const std::string& calendarId, ProviderCache& cache)> HandOverHandler;
    // Run on the main thread with what a failed pass failed on.
    std::function<void(const std::string& calendarId, const std::string& text)> ErrorHandler;
};

// The calendar status of a failure: signin-needed for a refused password, offline without an answer, else
// source-error with the HTTP status.
std::string CalDavStatus(const CalDavFailure& failure);

class CalDavSyncWorker {
    struct Passkey {};

public:
    // Starts a worker on a thread that threads owns; the worker is freed on that thread when it ends.
    static void Start(WorkerThreads& threads, MainLoop& loop, ReceiverToken receiver, CalDavSyncSettings settings,
                      std::shared_ptr<WorkerControl> control);

    CalDavSyncWorker(Passkey, MainLoop& loop, ReceiverToken receiver, CalDavSyncSettings settings,
                     std::shared_ptr<WorkerControl> control);
    CalDavSyncWorker(const CalDavSyncWorker&) = delete;
    CalDavSyncWorker& operator=(const CalDavSyncWorker&) = delete;

private:
    void Execute();
    // The wait before the next pass; nothing when no pass is to come (a refused password).
    std::optional<std::chrono::milliseconds> Pass(CalDavSync& sync);
    void LoadStored();
    bool HandOverCollection();
    void Report(const std::string& status, const std::string& error);
    void HandOver(const std::function<void()>& handover);
    bool Terminated() const { return control_->Terminated(); }

    MainLoop& loop_;
    const ReceiverToken receiver_;
    const std::shared_ptr<WorkerControl> control_;
    const CalDavSyncSettings settings_;
    CalDavCollection collection_;
    int failures_ = 0;    // failed passes in a row
    ProviderCache cache_; // read by the hand-over
};

} // namespace pellmara
