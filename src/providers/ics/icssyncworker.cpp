/*
 * Runs one calendar's fetch loop on a worker thread and passes each outcome to the main thread.
 * Execute picks the source, shows a subscription's stored text first and then repeats passes until
 * the control block says stop. In a pass a changed text goes through Take, which builds the cache,
 * hands it over, stores a subscription's text and reports the status; a failure goes through
 * Problem. The provider's callbacks all run inside HandOver while this thread waits, which is what
 * lets them work on cache_ directly.
 */
#include "providers/ics/icssyncworker.h"

#include "core/calendarprovider.h"
#include "platform/freememory.h"
#include "platform/log.h"
#include "providers/common/icscache.h"
#include "providers/common/icstext.h"
#include "providers/ics/icsstore.h"
#include "settings/calendarentry.h"

#include <random>
#include <utility>

namespace pellmara {
namespace {

// The stop question given to a subscription holds the control block by shared pointer, so it can
// be asked for as long as the source exists.
std::unique_ptr<IcsSource> SourceOf(const std::string& source, const std::shared_ptr<WorkerControl>& control) {
    if (IsSubscriptionSource(source)) {
        return std::make_unique<IcsSubscriptionSource>(source, [control] { return control->Terminated(); });
    }
    return std::make_unique<IcsFileSource>(source);
}

// An HttpStatus of 0 means there is no code to show, so the status tells offline from other errors
// instead. Otherwise the code is appended: a 404 gives kSourceErrorStatus followed by "404".
std::string FetchStatus(const IcsFetch& fetch) {
    if (fetch.HttpStatus == 0) {
        return std::string(fetch.Offline ? kOfflineStatus : kSourceErrorStatus);
    }
    return std::string(kSourceErrorStatus) + std::to_string(fetch.HttpStatus);
}

} // namespace

IcsSyncWorker::IcsSyncWorker(Passkey, MainLoop& loop, ReceiverToken receiver, IcsSyncSettings settings,
                             IcsHandOverHandler onEvent, IcsErrorHandler onError,
                             std::shared_ptr<WorkerControl> control)
    : loop_(loop)
    , receiver_(std::move(receiver))
    , control_(std::move(control))
    , onEvent_(std::move(onEvent))
    , onError_(std::move(onError))
    , settings_(std::move(settings)) {}

void IcsSyncWorker::Start(WorkerThreads& threads, MainLoop& loop, ReceiverToken receiver, IcsSyncSettings settings,
                          IcsHandOverHandler onEvent, IcsErrorHandler onError, std::shared_ptr<WorkerControl> control) {
    auto worker = std::make_shared<IcsSyncWorker>(Passkey{}, loop, std::move(receiver), std::move(settings),
                                                  std::move(onEvent), std::move(onError), std::move(control));
    // The thread's function holds the last reference to the worker once Start returns, so nothing
    // else has to keep it alive.
    threads.Start([worker] { worker->Execute(); });
}

void IcsSyncWorker::Execute() {
    try {
        const std::unique_ptr<IcsSource> source = SourceOf(settings_.Source, control_);
        if (auto* subscription = dynamic_cast<IcsSubscriptionSource*>(source.get())) {
            // Has to come before the first pass, so that the first fetch already has the
            // validators of the stored text.
            LoadStored(*subscription);
        }
        Passes(*source);
    } catch (const std::invalid_argument& error) {
        // An address the worker cannot fetch: nothing will change that but new settings.
        ReportStatus(std::string(kSourceErrorStatus));
        ReportError(error.what());
    }
    // The source was destroyed with the try block by now, whether the passes ended or the address
    // was refused.
    ReleaseThreadNetworkState();
    GetLog().Debug("Exit Thread " + settings_.CalendarId);
}

void IcsSyncWorker::Passes(IcsSource& source) {
    while (!Terminated()) {
        const std::chrono::milliseconds wait = Pass(source);
        // Asked again because the stop may have come during the pass; the wait is then skipped.
        if (!Terminated()) {
            control_->WakeEvent->WaitFor(wait);
        }
    }
}

std::chrono::milliseconds IcsSyncWorker::Pass(IcsSource& source) {
    const std::chrono::milliseconds interval =
        source.IsSubscription() ? std::chrono::milliseconds(std::chrono::minutes(settings_.UpdateInterval))
                                : kFilePollInterval;
    const IcsFetch fetch = source.Fetch();
    // What a fetch brings after the stop is dropped: it is neither reported nor counted as a
    // failure.
    if (Terminated()) {
        return interval;
    }
    switch (fetch.Result) {
    case IcsFetch::Outcome::Changed:
        if (!Take(source, fetch.Text)) {
            break;
        }
        return interval;
    case IcsFetch::Outcome::Unchanged:
        if (source.IsSubscription()) {
            Synced();
        }
        failures_ = 0;
        return interval;
    case IcsFetch::Outcome::Failed:
        Problem(source, FetchStatus(fetch), fetch.Error);
        // A stopped worker may outlive the main loop and its clock.
        if (source.IsSubscription() && !Terminated()) {
            static thread_local std::mt19937 random(std::random_device{}());
            // The count is raised before the call, so the first failure in a row passes 1. The
            // clock's milliseconds are cut to whole seconds: 5500 becomes 5.
            return RetryDelay(++failures_, interval, fetch.RetryAfter, loop_.Clock().UtcMilliseconds() / 1000,
                              std::uniform_real_distribution<double>(0.0, 1.0)(random));
        }
        return interval;
    }
    // A text that does not read waits for the next interval: asking again at once would bring the same text.
    return interval;
}

// Returns false only when the text cannot be built into a cache; a text that could not be stored
// still counts as taken.
bool IcsSyncWorker::Take(IcsSource& source, const std::string& text) {
    try {
        cache_ = BuildICalCache(text, loop_.Clock(), settings_.Reminders);
    } catch (const std::exception& error) {
        // An address is named by its host alone: the rest may hold a private key.
        const std::string name = source.IsSubscription() ? AddressForLog(settings_.Source) : settings_.Source;
        Problem(source, std::string(kSourceErrorStatus), "cannot read the calendar " + name + ": " + error.what());
        return false;
    }
    // Reached only by a text that was read: after a failed build the source is not told to accept
    // it.
    source.Accept();
    HandOver([this] {
        if (onEvent_) {
            onEvent_(settings_.CalendarId, cache_);
        }
    });
    // Whatever the provider left here (its previous cache) is freed on this thread, not the main one.
    cache_ = {};
    // Stored after the hand-over, so the events do not wait for the disk. Text and validators go
    // in together because LoadStored resumes from the pair.
    if (auto* subscription = dynamic_cast<IcsSubscriptionSource*>(&source)) {
        try {
            IcsStore(settings_.StoreFolder)
                .Save(settings_.CalendarId, settings_.Source, {text, subscription->Validators()});
        } catch (const std::exception& error) {
            // Only the next start is slower: it waits for the network.
            GetLog().Warning("cannot store the text of " + settings_.CalendarId + ": " + error.what());
        }
    }
    Synced();
    failures_ = 0;
    return true;
}

// Shows the stored events without reporting a status, since nothing has been fetched yet. Without
// a usable text the worker simply starts with a full fetch.
void IcsSyncWorker::LoadStored(IcsSubscriptionSource& source) {
    const std::optional<IcsStored> stored =
        IcsStore(settings_.StoreFolder).Load(settings_.CalendarId, settings_.Source);
    if (!stored) {
        return;
    }
    try {
        cache_ = BuildICalCache(stored->Text, loop_.Clock(), settings_.Reminders);
    } catch (const std::exception& error) {
        GetLog().Warning("the stored text of " + settings_.CalendarId + " is ignored: " + error.what());
        return;
    }
    // Only after the text was built: with the validators of an unreadable text the server could
    // answer "unchanged" and no events would ever show.
    source.Resume(stored->Validators);
    HandOver([this] {
        if (onEvent_) {
            onEvent_(settings_.CalendarId, cache_);
        }
    });
    cache_ = {};
}

// Problems are compared by their message, so a file that starts to fail in another way is told
// again at once. A subscription's failure is told every time.
void IcsSyncWorker::Problem(const IcsSource& source, const std::string& status, const std::string& error) {
    // A file is looked at every few seconds: a problem that stays is told once.
    if (!source.IsSubscription() && error == lastProblem_) {
        return;
    }
    lastProblem_ = error;
    ReportStatus(status);
    ReportError(error);
    // What the failed fetch or reading took would otherwise stay with this thread's arena until a pass succeeds.
    ReturnFreeMemoryToSystem();
}

void IcsSyncWorker::Synced() {
    // Forgetting the last problem lets the same message be told again if it comes back after a
    // good read.
    lastProblem_.clear();
    ReportStatus(std::string(kSyncedStatus));
}

void IcsSyncWorker::ReportStatus(const std::string& status) {
    HandOver([this, status] {
        if (settings_.StatusHandler) {
            settings_.StatusHandler(settings_.CalendarId, status);
        }
    });
}

void IcsSyncWorker::ReportError(const std::string& text) {
    HandOver([this, text] {
        if (onError_) {
            onError_(settings_.CalendarId, text);
        }
    });
}

void IcsSyncWorker::HandOver(const std::function<void()>& handover) {
    // The stop is tested first because a stopped worker must not call a loop it may have outlived.
    // Callers are not told of a dropped hand-over and carry on: Take still stores its text.
    if (Terminated() || !loop_.RunAndWait(receiver_, handover)) {
        GetLog().Debug("Received Signal of End Thread");
    }
}

} // namespace pellmara
