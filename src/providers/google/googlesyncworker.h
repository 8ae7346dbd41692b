#pragma once
// The worker of one Google calendar. It first hands over the events stored by an earlier run, if any. Each pass then
// refreshes the access token when it is due and, when a token is held, syncs the calendar: only what changed since
// the last pass (its sync token), or everything once a day and whenever Google no longer knows the token. When
// anything changed (events listed again as they were are no change) it builds the new cache, hands it to the main
// thread, waiting until it has been taken, and stores the events on disk; then it sleeps on its wake event for the
// update interval. Between changes the events' texts are left to the stored file, whose events are read back when
// the next change needs them all. A passing fault (a rate limit, a server or network failure) is asked about again
// on a ladder of waits that climbs over the passes while the fault lasts, never before the server's Retry-After, and
// its status shows while it is waited out; every failure of a pass reaches the status once.
//
// Nothing the worker touches is freed under it: it owns its OAuth client, inquirer and pending cache, shares the
// control block with its provider, and addresses its hand-overs to the provider's receiver token, so a hand-over
// after the provider has gone reaches nothing. The thread is owned by a WorkerThreads, which joins it; the main loop
// must outlive it and refuse hand-overs before the owner joins at exit.

#include "model/reminderpolicy.h"
#include "platform/datetime.h"
#include "platform/mainloop.h"
#include "platform/workercontrol.h"
#include "platform/workerthreads.h"
#include "providers/common/heldevents.h"
#include "providers/google/googleeventstore.h"
#include "providers/google/googleoauth.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace pellmara {

class GoogleCalendarApi;

// The cache of an events document: the calendar of its top level (a GoogleCalendar), its events with the calendar's
// reminder choice applied, and their alarms as of the clock's now. Throws for a text that is not JSON and for a
// member that does not map (a malformed date).
ProviderCache BuildGoogleCache(const std::string& eventsText, const WallClock& clock,
                               const ReminderPolicy& reminders = {});
// The cache of the store's calendar and events, read from their texts without a document in between.
ProviderCache BuildGoogleCache(const GoogleEventStore& store, const WallClock& clock,
                               const ReminderPolicy& reminders = {});

// From when (UTC seconds) the token of a refresh at nowUtc must be refreshed again: two minutes before it runs out,
// the lifetime being the whole seconds of expiresIn, or 180 seconds when that is no whole number.
std::int64_t NextRefreshAfter(std::int64_t nowUtc, const std::string& expiresIn);

// Where a worker takes its OAuth client settings from when it starts.
using OAuthClientSource = std::function<OAuthClient()>;
// The build's client credentials (throws when the build has none); refreshing needs no redirect URI.
OAuthClient BuildWorkerAuthInformation();

struct GoogleSyncSettings {
    std::string CalendarId;
    std::string RefreshCode;
    std::uint16_t UpdateInterval = 17; // minutes between passes, at least 1
    std::filesystem::path CacheFolder; // where the events are stored between runs
    OAuthClientSource Authorization = BuildWorkerAuthInformation;
    // Hand-overs run on the main thread: the outcome of each pass as a calendar status (kSignInNeededStatus when the
    // token endpoint refused the refresh token for good, "invalid_grant": revoked or expired, after which the worker
    // ends); and Google sent a new refresh token in place of the old.
    std::function<void(const std::string& calendarId, const std::string& status)> StatusHandler;
    std::function<void(const std::string& calendarId, const std::string& refreshToken)> RefreshTokenHandler;
    ReminderPolicy Reminders; // the calendar's reminder choice, applied to every cache built
};

// What a successful fetch hands over runs on the main thread with the new cache; it may take the cache's objects
// and leave others in their place, which the worker then frees off the main thread.
using HandOverHandler = std::function<void(const std::string& calendarId, ProviderCache& cache)>;
// A failed refresh or fetch hands over its message, run on the main thread.
using SyncErrorHandler = std::function<void(const std::string& calendarId, const std::string& text)>;

class GoogleSyncWorker {
    struct Passkey {};

public:
    // Starts a worker on a thread that threads owns; the worker is freed on that thread when it ends. Hand-overs go to
    // receiver; when the worker has ended, "Terminate thread" is logged on the main thread.
    static void Start(WorkerThreads& threads, MainLoop& loop, ReceiverToken receiver, GoogleSyncSettings settings,
                      HandOverHandler onEvent, SyncErrorHandler onError, std::shared_ptr<WorkerControl> control);

    GoogleSyncWorker(Passkey, MainLoop& loop, ReceiverToken receiver, GoogleSyncSettings settings,
                     HandOverHandler onEvent, SyncErrorHandler onError, std::shared_ptr<WorkerControl> control);
    GoogleSyncWorker(const GoogleSyncWorker&) = delete;
    GoogleSyncWorker& operator=(const GoogleSyncWorker&) = delete;
    ~GoogleSyncWorker() = default;

private:
    void Execute();
    void Passes();
    void RefreshStep(GoogleOAuth& oauth, GoogleCalendarApi& inquirer);
    void LoadStoredEvents();
    void SyncStep(GoogleCalendarApi& inquirer);
    // Brings store_ up to date; true when its events changed.
    bool Sync(GoogleCalendarApi& inquirer);
    void FullSync(GoogleCalendarApi& inquirer);
    // Throws when a full listing would remove every one of many held events without having ended as a whole one.
    void RequireWholeListing(int held) const;
    // Takes the released texts of store_'s events back from its file; whether all are held now.
    bool RestoreTexts();
    void SaveStore();
    void ReportError(const std::string& text);
    void ReportStatus(std::string status);

    // Hand-overs, run on the main thread while the worker waits.
    void OnGoogleEvent();
    void OnGoogleError();
    void OnStatus();
    void OnRefreshToken();
    // Runs the hand-over and waits for it; one that can no longer reach the provider is logged and dropped.
    void HandOver(void (GoogleSyncWorker::*handover)());

    bool Terminated() const { return control_->Terminated(); }
    // Lifetimes and the daily full sync count in instants, so that the local clock going back an hour in autumn
    // does not keep a dead token. UTC rather than a steady clock: a steady one stops while the machine sleeps.
    std::int64_t UtcSeconds() const;

    MainLoop& loop_;
    const ReceiverToken receiver_;
    const std::shared_ptr<WorkerControl> control_; // holds WakeEvent
    const HandOverHandler eventHandler_;
    const SyncErrorHandler errorHandler_;
    const std::string calendarId_;
    const std::uint16_t updateInterval_;
    const OAuthClientSource authorization_;
    const std::function<void(const std::string&, const std::string&)> statusHandler_;
    const std::function<void(const std::string&, const std::string&)> refreshTokenHandler_;
    std::string refreshCode_; // replaced when Google rotates the refresh token (read by OnRefreshToken)
    const ReminderPolicy reminders_;
    bool signInNeeded_ = false; // the refresh token was refused for good: no more passes
    TokenGrant access_;
    std::int64_t nextRefresh_ = 0; // UTC seconds
    const StoredGoogleEvents storedEvents_;
    GoogleEventStore store_;
    bool storeUnsaved_ = false;               // the last save failed: the next pass saves even when nothing changed
    std::string errorText_;                   // read by OnGoogleError
    std::string statusText_;                  // read by OnStatus
    std::string passStatus_;                  // the last status this pass reported; the same one is not told twice
    int failures_ = 0;                        // passing failures in a row, across passes: the rung of the retry ladder
    std::chrono::milliseconds retryAfter_{0}; // the wait the last failed pass's server asked for
    ProviderCache cache_;                     // read by OnGoogleEvent
};

} // namespace pellmara
