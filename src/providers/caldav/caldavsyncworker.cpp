/*
 * Runs one calendar's worker thread: stored members are handed over first, then passes follow each
 * other with a wait that Pass chooses. collection_, cache_ and failures_ belong to the worker
 * thread; the main thread reaches cache_ just while the worker waits in a hand-over. Ending is
 * cooperative: Terminated is asked after a pass, after a wait and before a hand-over, so the
 * thread stops at one of these points.
 */
#include "providers/caldav/caldavsyncworker.h"

#include "core/calendarprovider.h"
#include "platform/log.h"
#include "providers/caldav/caldavcache.h"
#include "providers/caldav/caldavstore.h"
#include "providers/caldav/caldavsync.h"
#include "providers/caldav/davaddress.h"

#include <random>
#include <utility>

namespace pellmara {

// A failure with status 503 becomes the source-error text followed by "503"; one with status 0
// gets the text alone.
std::string CalDavStatus(const CalDavFailure& failure) {
    switch (failure.Problem) {
    case CalDavProblem::WrongPassword:
        return std::string(kSignInNeededStatus);
    case CalDavProblem::Unreachable:
        return std::string(kOfflineStatus);
    default:
        return std::string(kSourceErrorStatus) + (failure.Status == 0 ? "" : std::to_string(failure.Status));
    }
}

CalDavSyncWorker::CalDavSyncWorker(Passkey, MainLoop& loop, ReceiverToken receiver, CalDavSyncSettings settings,
                                   std::shared_ptr<WorkerControl> control)
    : loop_(loop)
    , receiver_(std::move(receiver))
    , control_(std::move(control))
    , settings_(std::move(settings)) {}

void CalDavSyncWorker::Start(WorkerThreads& threads, MainLoop& loop, ReceiverToken receiver,
                             CalDavSyncSettings settings, std::shared_ptr<WorkerControl> control) {
    // Passkey is private, so make_shared can call the public constructor while other code cannot
    // name the key. The thread's closure holds the worker after Start returns and so decides how
    // long it lives.
    auto worker = std::make_shared<CalDavSyncWorker>(Passkey{}, loop, std::move(receiver), std::move(settings),
                                                     std::move(control));
    threads.Start([worker] { worker->Execute(); });
}

void CalDavSyncWorker::Execute() {
    LoadStored();
    DavSession session(settings_.Credentials, [control = control_] { return control->Terminated(); });
    CalDavSync sync(session, settings_.CollectionUrl);
    while (!Terminated()) {
        const std::optional<std::chrono::milliseconds> wait = Pass(sync);
        if (Terminated()) {
            break;
        }
        if (wait) {
            // However this wait ends, by time or by a wake-up, the next pass starts unless the
            // worker is to end.
            control_->WakeEvent->WaitFor(*wait);
        } else {
            // Nothing more to ask with a refused password: the provider is replaced after a new sign-in.
            while (!Terminated()) {
                // The hour is just an upper bound for one wait; a wake-up makes the loop ask
                // Terminated again and starts no pass.
                control_->WakeEvent->WaitFor(std::chrono::hours(1));
            }
        }
    }
    ReleaseThreadNetworkState();
    GetLog().Debug("Exit Thread " + settings_.CalendarId);
}

std::optional<std::chrono::milliseconds> CalDavSyncWorker::Pass(CalDavSync& sync) {
    const auto interval = std::chrono::milliseconds(std::chrono::minutes(settings_.UpdateInterval));
    // Copied now, because the pass changes collection_ in place.
    const std::string syncToken = collection_.SyncToken;
    const std::string ctag = collection_.CTag;
    // A failed pass leaves the collection as it was.
    const CalDavPass pass = sync.Pass(collection_);
    if (Terminated()) {
        return interval;
    }
    if (pass.Failure) {
        Report(CalDavStatus(*pass.Failure), settings_.CalendarId + ": " + pass.Failure->Detail);
        if (pass.Failure->Problem == CalDavProblem::WrongPassword) {
            return std::nullopt;
        }
        static thread_local std::mt19937 random(std::random_device{}());
        // failures_ is raised before the call, so the first failure in a row counts as 1; a
        // successful pass sets it back to 0.
        return RetryDelay(++failures_, interval, pass.Failure->RetryAfter, loop_.Clock().UtcMilliseconds() / 1000,
                          std::uniform_real_distribution<double>(0.0, 1.0)(random));
    }
    // The token can move while no member differs, as when the listed ETags are the held ones. It
    // is saved then too, so that the next run starts from the newer token.
    const bool tokensMoved = collection_.SyncToken != syncToken || collection_.CTag != ctag;
    // Members that cannot be built into a cache were reported by HandOverCollection; this pass
    // neither stores them nor sends a synced status after the error.
    if (pass.Changed && !HandOverCollection()) {
        return interval;
    }
    if (pass.Changed || tokensMoved) {
        try {
            CalDavStore(settings_.StoreFolder).Save(settings_.CalendarId, settings_.CollectionUrl, collection_);
        } catch (const std::exception& error) {
            // Only the next start is slower: it waits for the network and lists every member again.
            GetLog().Warning("cannot store the events of " + settings_.CalendarId + ": " + error.what());
        }
    }
    failures_ = 0;
    HandOver([this] {
        if (settings_.StatusHandler) {
            settings_.StatusHandler(settings_.CalendarId, std::string(kSyncedStatus));
        }
    });
    return interval;
}

void CalDavSyncWorker::LoadStored() {
    std::optional<CalDavCollection> stored =
        CalDavStore(settings_.StoreFolder).Load(settings_.CalendarId, settings_.CollectionUrl);
    if (!stored) {
        return;
    }
    collection_ = std::move(*stored);
    if (!HandOverCollection()) {
        collection_ = {}; // listed again whole by the first pass
    }
}

bool CalDavSyncWorker::HandOverCollection() {
    try {
        cache_ = BuildCalDavCache(collection_, loop_.Clock());
    } catch (const std::exception& error) {
        Report(std::string(kSourceErrorStatus), "cannot read the events of " + settings_.CalendarId + " from " +
                                                    DavOrigin(settings_.CollectionUrl) + ": " + error.what());
        return false;
    }
    HandOver([this] {
        // The handler gets cache_ itself, not a copy, so HandOver must not return before the
        // handler has run: cache_ is emptied right after.
        if (settings_.HandOverHandler) {
            settings_.HandOverHandler(settings_.CalendarId, cache_);
        }
    });
    // Whatever the provider left here (its previous cache) is freed on this thread, not the main one.
    cache_ = {};
    return true;
}

void CalDavSyncWorker::Report(const std::string& status, const std::string& error) {
    HandOver([this, status, error] {
        if (settings_.StatusHandler) {
            settings_.StatusHandler(settings_.CalendarId, status);
        }
        if (settings_.ErrorHandler) {
            settings_.ErrorHandler(settings_.CalendarId, error);
        }
    });
}

void CalDavSyncWorker::HandOver(const std::function<void()>& handover) {
    // A hand-over that is not run is logged and nothing more; the callers carry on, and the loop
    // in Execute ends once Terminated is true.
    if (Terminated() || !loop_.RunAndWait(receiver_, handover)) {
        GetLog().Debug("Received Signal of End Thread");
    }
}

} // namespace pellmara
