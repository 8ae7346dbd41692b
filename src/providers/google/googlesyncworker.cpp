#include "providers/google/googlesyncworker.h"

#include "core/calendarprovider.h"
#include "model/jsonevent.h"
#include "platform/freememory.h"
#include "platform/httpclient.h"
#include "platform/jsondepth.h"
#include "platform/log.h"
#include "providers/google/credentials.h"
#include "providers/google/googlecalendar.h"
#include "providers/google/googlecalendarapi.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <nlohmann/json.hpp>
#include <random>
#include <utility>

namespace pellmara {
namespace {

// A word of the server's answer as the status may carry it: letters, digits and underscores only, and short, so that
// no other text of the answer can ride along.
std::string StatusWord(const std::string& word) {
    constexpr std::size_t kMaxLength = 40;
    std::string kept;
    for (const char c : word.substr(0, kMaxLength)) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_') {
            kept += c;
        }
    }
    return kept;
}

// The reason word of an answer that came but could not be used (no JSON object, too deep, a member of the wrong type).
constexpr const char* kBadAnswerWord = "badAnswer";

std::string FailureStatus(const GoogleApiError& error) {
    if (error.Status == 0) {
        return std::string(kOfflineStatus);
    }
    const std::string reason = StatusWord(error.Reason);
    return std::string(kServerErrorStatus) + std::to_string(error.Status) + (reason.empty() ? "" : " " + reason);
}

// The cache of a calendar and its events.
ProviderCache CacheOf(std::unique_ptr<GoogleCalendar> calendar, std::unique_ptr<CalendarEventList> events,
                      const WallClock& clock, const ReminderPolicy& reminders) {
    ProviderCache cache;
    cache.Calendar = std::move(calendar);
    cache.Events = std::move(events);
    cache.Calendar->Events = cache.Events.get();
    reminders.Apply(*cache.Calendar);
    cache.Alarms = std::make_unique<AlarmScheduler>(*cache.Calendar, clock);
    return cache;
}

} // namespace

ProviderCache BuildGoogleCache(const std::string& eventsText, const WallClock& clock, const ReminderPolicy& reminders) {
    using Json = nlohmann::json;
    // The calendar is the document's top level: its events are skipped while parsing instead of being built twice.
    const auto withoutEvents = [](int depth, Json::parse_event_t event, const Json& parsed) {
        return !(depth == 1 && event == Json::parse_event_t::key && parsed == "items");
    };
    RequireJsonNesting(eventsText, "the events of the calendar");
    const Json topLevel = Json::parse(eventsText, withoutEvents);
    // The list's own type: a JsonEventList adds only its reading to it.
    return CacheOf(std::make_unique<GoogleCalendar>(&topLevel),
                   std::make_unique<CalendarEventList>(JsonEventList(eventsText)), clock, reminders);
}

ProviderCache BuildGoogleCache(const GoogleEventStore& store, const WallClock& clock, const ReminderPolicy& reminders) {
    return CacheOf(store.Calendar(), std::make_unique<CalendarEventList>(std::move(*store.Events())), clock, reminders);
}

OAuthClient BuildWorkerAuthInformation() {
    return BuildAuthInformation({});
}

std::int64_t NextRefreshAfter(std::int64_t nowUtc, const std::string& expiresIn) {
    constexpr int kUnknownLifetime = 180;
    constexpr int kRefreshAhead = 120;
    int seconds = 0;
    const char* const end = expiresIn.data() + expiresIn.size();
    const auto [stop, error] = std::from_chars(expiresIn.data(), end, seconds);
    if (expiresIn.empty() || error != std::errc() || stop != end) {
        seconds = kUnknownLifetime;
    }
    return nowUtc + seconds - kRefreshAhead;
}

GoogleSyncWorker::GoogleSyncWorker(Passkey, MainLoop& loop, ReceiverToken receiver, GoogleSyncSettings settings,
                                   HandOverHandler onEvent, SyncErrorHandler onError,
                                   std::shared_ptr<WorkerControl> control)
    : loop_(loop)
    , receiver_(std::move(receiver))
    , control_(std::move(control))
    , eventHandler_(std::move(onEvent))
    , errorHandler_(std::move(onError))
    , calendarId_(std::move(settings.CalendarId))
    , updateInterval_(settings.UpdateInterval)
    , authorization_(std::move(settings.Authorization))
    , statusHandler_(std::move(settings.StatusHandler))
    , refreshTokenHandler_(std::move(settings.RefreshTokenHandler))
    , refreshCode_(std::move(settings.RefreshCode))
    , reminders_(settings.Reminders)
    , storedEvents_(std::move(settings.CacheFolder)) {}

void GoogleSyncWorker::Start(WorkerThreads& threads, MainLoop& loop, ReceiverToken receiver,
                             GoogleSyncSettings settings, HandOverHandler onEvent, SyncErrorHandler onError,
                             std::shared_ptr<WorkerControl> control) {
    auto worker = std::make_unique<GoogleSyncWorker>(Passkey{}, loop, std::move(receiver), std::move(settings),
                                                     std::move(onEvent), std::move(onError), std::move(control));
    threads.Start([worker = std::shared_ptr<GoogleSyncWorker>(std::move(worker))] { worker->Execute(); });
}

void GoogleSyncWorker::Execute() {
    try {
        Passes();
    } catch (const std::exception& error) {
        // Only setting up the clients can get here (the build's credentials do not decipher): report and end.
        ReportError("the worker of " + calendarId_ + " cannot start: " + error.what());
    }
    ReleaseThreadNetworkState();
    GetLog().Debug("Exit Thread " + calendarId_);
    // Addressed to a receiver of its own: the notice touches no provider, which may be gone.
    const auto notice = std::make_shared<char>();
    loop_.Post(notice, [notice] { GetLog().Info("Terminate thread"); });
}

void GoogleSyncWorker::Passes() {
    GoogleOAuth oauth(authorization_());
    GoogleCalendarApi inquirer;
    const std::shared_ptr<WorkerControl> control = control_;
    oauth.Limits.ShouldAbort = [control] { return control->Terminated(); };
    inquirer.Limits.ShouldAbort = oauth.Limits.ShouldAbort;
    const std::chrono::milliseconds interval = std::chrono::minutes(updateInterval_);
    // A token refused before its time is renewed once for the page that met the refusal.
    inquirer.RenewToken = [this, &oauth, &inquirer] {
        nextRefresh_ = UtcSeconds();
        RefreshStep(oauth, inquirer);
        return !inquirer.AccessToken.empty() && !Terminated();
    };
    // Rate limits and passing faults are waited out politely, and only the failed page is asked for again. The ladder
    // climbs on over the passes while the failures go on; past its last rung a pass asks once.
    std::mt19937 random(std::random_device{}());
    inquirer.RetryPage = [this, interval, &random](const GoogleApiError& error, int /*attempt*/) {
        constexpr int kMaxRetries = 5;
        ++failures_;
        // The trouble shows while it is waited out, not only once the pass gives up.
        ReportStatus(FailureStatus(error));
        if (failures_ > kMaxRetries || Terminated()) {
            return false;
        }
        const auto delay = RetryDelay(failures_, interval, error.RetryAfter, UtcSeconds(),
                                      std::uniform_real_distribution<double>(0.0, 1.0)(random));
        GetLog().Info("page of " + calendarId_ + " asked again in " + std::to_string(delay.count()) + " ms: HTTP " +
                      std::to_string(error.Status));
        return !control_->WakeEvent->WaitFor(delay) && !Terminated();
    };

    LoadStoredEvents();
    nextRefresh_ = UtcSeconds();
    while (!Terminated() && !signInNeeded_) {
        passStatus_.clear();
        retryAfter_ = {};
        RefreshStep(oauth, inquirer);
        if (!inquirer.AccessToken.empty() && !Terminated()) {
            SyncStep(inquirer);
        }
        if (!Terminated() && !signInNeeded_) {
            control_->WakeEvent->WaitFor(std::max<std::chrono::milliseconds>(interval, retryAfter_));
        }
    }
}

void GoogleSyncWorker::RefreshStep(GoogleOAuth& oauth, GoogleCalendarApi& inquirer) {
    const std::int64_t now = UtcSeconds();
    if (now < nextRefresh_) {
        return;
    }
    try {
        oauth.RefreshAccessToken(access_, refreshCode_);
        if (!access_.RefreshToken.empty() && access_.RefreshToken != refreshCode_) {
            // The old token may stop working: the new one must reach the settings before the program could end.
            refreshCode_ = access_.RefreshToken;
            HandOver(&GoogleSyncWorker::OnRefreshToken);
        }
        inquirer.AccessToken = access_.AccessToken;
        inquirer.TokenType = access_.TokenType;
        // Without an answer there is no token: the next pass refreshes again.
        if (!access_.AccessToken.empty()) {
            nextRefresh_ = NextRefreshAfter(now, access_.ExpiresIn);
        } else {
            ReportStatus(std::string(access_.Response.empty() ? kOfflineStatus : kServerErrorStatus));
        }
    } catch (const AuthError& error) {
        inquirer.AccessToken.clear();
        // Asking again with a revoked or expired token can never succeed; only a new sign-in helps.
        signInNeeded_ = access_.Error == "invalid_grant";
        // The status goes first, so that the error is the last word of the failed step.
        ReportStatus(signInNeeded_ ? std::string(kSignInNeededStatus)
                                   : std::string(kServerErrorStatus) + StatusWord(access_.Error));
        ReportError(error.what());
    } catch (const std::exception& error) {
        // An answer that is no token answer at all.
        inquirer.AccessToken.clear();
        ReportStatus(std::string(kServerErrorStatus));
        ReportError(error.what());
    }
}

void GoogleSyncWorker::LoadStoredEvents() {
    // The events are built as the file is read; the store keeps none of their texts, the file holds them.
    JsonEventList events;
    std::optional<GoogleEventStore> stored = storedEvents_.Load(calendarId_, &events);
    if (!stored) {
        return;
    }
    try {
        cache_ = CacheOf(stored->Calendar(), std::make_unique<CalendarEventList>(std::move(events)), loop_.Clock(),
                         reminders_);
    } catch (const std::exception& error) {
        GetLog().Warning("the stored events of " + calendarId_ + " are ignored: " + error.what());
        return;
    }
    store_ = std::move(*stored);
    HandOver(&GoogleSyncWorker::OnGoogleEvent);
    cache_ = {};
    ReturnFreeMemoryToSystem();
}

void GoogleSyncWorker::SyncStep(GoogleCalendarApi& inquirer) {
    try {
        const bool changed = Sync(inquirer);
        failures_ = 0;
        ReportStatus(std::string(kSyncedStatus));
        if (!changed) {
            if (storeUnsaved_) {
                SaveStore();
            }
            // The pages' buffers.
            ReturnFreeMemoryToSystem();
            return;
        }
        if (!store_.HoldsAllTexts() && !RestoreTexts()) {
            GetLog().Warning("the stored events of " + calendarId_ +
                             " are gone or changed: all events are fetched again");
            store_ = {};
            Sync(inquirer); // a full sync: the store holds no sync token
        }
        cache_ = BuildGoogleCache(store_, loop_.Clock(), reminders_);
    } catch (const std::exception& error) {
        // The previous events stay with the provider; the next pass tries again, not before the server asked.
        if (const auto* answer = dynamic_cast<const GoogleApiError*>(&error)) {
            ReportStatus(FailureStatus(*answer));
            retryAfter_ = RetryAfterWait(answer->RetryAfter, UtcSeconds()).value_or(std::chrono::seconds(0));
        } else {
            ReportStatus(std::string(kServerErrorStatus) + kBadAnswerWord);
        }
        ReportError("cannot fetch the events of " + calendarId_ + ": " + error.what());
        ReturnFreeMemoryToSystem(); // the pages that came before the failure
        return;
    }
    HandOver(&GoogleSyncWorker::OnGoogleEvent);
    // Whatever the provider left here (its previous cache) is freed on this thread, not the main one.
    cache_ = {};
    SaveStore();
    // What the pass built and dropped would otherwise stay in this thread's arena until the next pass.
    ReturnFreeMemoryToSystem();
}

bool GoogleSyncWorker::Sync(GoogleCalendarApi& inquirer) {
    // Changes Google missed or a store gone astray are mended at least once a day.
    constexpr std::int64_t kFullSyncEvery = 24 * 60 * 60;
    const std::int64_t now = UtcSeconds();
    if (store_.SyncToken.empty() || now - store_.FullSyncAt >= kFullSyncEvery || now < store_.FullSyncAt) {
        FullSync(inquirer);
        return store_.TakeChanged();
    }
    try {
        const std::string next = inquirer.GetEventPages(calendarId_, store_.SyncToken,
                                                        [this](const std::string& page) { store_.ApplyPage(page); });
        store_.SyncToken = next;
        store_.SyncedAt = now;
        return store_.TakeChanged();
    } catch (const GoogleApiError& error) {
        if (!error.SyncTokenGone()) {
            throw;
        }
        GetLog().Info("the sync token of " + calendarId_ + " has expired: all events are fetched again");
    }
    FullSync(inquirer);
    return store_.TakeChanged();
}

void GoogleSyncWorker::FullSync(GoogleCalendarApi& inquirer) {
    // Into the held store rather than a new one: events that come as they are keep their memory, and an unchanged
    // calendar is no change to hand over or store.
    store_.BeginFullSync();
    const int held = store_.Count();
    try {
        store_.SyncToken =
            inquirer.GetEventPages(calendarId_, {}, [this](const std::string& page) { store_.ApplyPage(page); });
        RequireWholeListing(held);
    } catch (...) {
        store_.CancelFullSync();
        throw;
    }
    store_.EndFullSync();
    store_.FullSyncAt = store_.SyncedAt = UtcSeconds();
}

void GoogleSyncWorker::RequireWholeListing(int held) const {
    // A calendar of a few events may well be emptied; one of many emptied at once is more likely an odd answer.
    constexpr int kManyEvents = 10;
    if (held < kManyEvents || store_.ListedCount() > 0) {
        return;
    }
    // Only a listing that ended as Google ends one, with the token for the next sync, may remove them all.
    if (store_.SyncToken.empty()) {
        throw std::runtime_error("the listing of " + calendarId_ + " holds none of its " + std::to_string(held) +
                                 " events and did not end with a sync token: the events are kept");
    }
    GetLog().Warning("the listing of " + calendarId_ + " holds none of its " + std::to_string(held) +
                     " events: all are removed");
}

bool GoogleSyncWorker::RestoreTexts() {
    std::optional<GoogleEventStore> stored = storedEvents_.Load(calendarId_);
    return stored && store_.RestoreTexts(*stored);
}

void GoogleSyncWorker::SaveStore() {
    try {
        storedEvents_.Save(calendarId_, store_);
        storeUnsaved_ = false;
        // The file holds them now; they come back from it when the next change needs them all.
        store_.ReleaseTexts();
    } catch (const std::exception& error) {
        // Only the next start is slower: it waits for the network. The next pass tries again, changed or not.
        storeUnsaved_ = true;
        GetLog().Warning("cannot store the events of " + calendarId_ + ": " + error.what());
    }
}

std::int64_t GoogleSyncWorker::UtcSeconds() const {
    return loop_.Clock().UtcMilliseconds() / 1000;
}

void GoogleSyncWorker::ReportError(const std::string& text) {
    errorText_ = text;
    HandOver(&GoogleSyncWorker::OnGoogleError);
    GetLog().Error("GENERATE ERROR TO CLIENT");
}

void GoogleSyncWorker::ReportStatus(std::string status) {
    if (status == passStatus_) {
        return; // a failure waited out and then given up on is told once
    }
    passStatus_ = status;
    statusText_ = std::move(status);
    HandOver(&GoogleSyncWorker::OnStatus);
}

void GoogleSyncWorker::HandOver(void (GoogleSyncWorker::*handover)()) {
    if (Terminated() || !loop_.RunAndWait(receiver_, [this, handover] { (this->*handover)(); })) {
        GetLog().Debug("Received Signal of End Thread");
    }
}

void GoogleSyncWorker::OnGoogleEvent() {
    if (eventHandler_) {
        eventHandler_(calendarId_, cache_);
    }
}

void GoogleSyncWorker::OnStatus() {
    if (statusHandler_) {
        statusHandler_(calendarId_, statusText_);
    }
}

void GoogleSyncWorker::OnRefreshToken() {
    if (refreshTokenHandler_) {
        refreshTokenHandler_(calendarId_, refreshCode_);
    }
}

void GoogleSyncWorker::OnGoogleError() {
    if (errorHandler_) {
        errorHandler_(calendarId_, errorText_);
    }
}

} // namespace pellmara
