/*
 * Keeps one calendar's events fresh on a worker thread and passes the results to callbacks on the
 * main loop. Start moves the settings into a worker and gives it a thread, whose Execute runs
 * Passes: renew the access token when due, fetch and parse the events, then sleep until the
 * interval ends or the wake event is set. Results travel through member fields, which the worker
 * fills before HandOver and the handler methods read while it waits. The control object is shared
 * with the owner: its flag ends the loop and is also what the clients' ShouldAbort asks.
 */
#include "google/googlethread.h"

#include "google/credentials.h"
#include "google/inquirer.h"
#include "platform/httpclient.h"
#include "platform/jsondepth.h"
#include "platform/log.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <chrono>
#include <utility>

namespace pellmara {

// The flag is set before the event, so a worker woken from its sleep already sees it and leaves
// the loop. In the other order it could wake, find the flag unset and sleep through another
// interval.
void TGoogleThreadControl::Terminate() {
    terminated_.store(true, std::memory_order_release);
    WakeEvent->Set();
}

TGoogleCache BuildGoogleCache(const std::string& eventsText, const IClock& clock) {
    using Json = nlohmann::json;
    // The calendar is the document's top level: its events are skipped while parsing instead of being built twice.
    const auto withoutEvents = [](int depth, Json::parse_event_t event, const Json& parsed) {
        // A key at depth 1 belongs to the outermost object, and returning false drops it with its
        // value. An "items" nested deeper is kept.
        return !(depth == 1 && event == Json::parse_event_t::key && parsed == "items");
    };
    RequireJsonNesting(eventsText, "the events of the calendar");
    const Json topLevel = Json::parse(eventsText, withoutEvents);
    TGoogleCache cache;
    cache.Calendar = std::make_unique<TmoGoogleCalendar>(&topLevel);
    cache.Events = std::make_unique<TmoGoogleEventList>(eventsText);
    // The calendar points at the list that cache.Events owns, so the two must live together. The
    // link is set before the alarms are built from the calendar.
    cache.Calendar->Events = cache.Events.get();
    cache.Alarms = std::make_unique<TmoAlarmEvents>(*cache.Calendar, clock);
    return cache;
}

TAuthInformation BuildWorkerAuthInformation() {
    return BuildAuthInformation({});
}

// "3600" gives now + 3480 seconds, two minutes before the token expires. A text that is empty,
// overflows int or has trailing characters, such as "3600s", counts as 180 and gives now + 60
// seconds. A lifetime below 120 gives a moment already past, so the next pass refreshes again.
TDateTime NextRefreshAfter(TDateTime now, const std::string& expiresIn) {
    constexpr int kUnknownLifetime = 180;
    constexpr int kRefreshAhead = 120;
    int seconds = 0;
    const char* const end = expiresIn.data() + expiresIn.size();
    const auto [stop, error] = std::from_chars(expiresIn.data(), end, seconds);
    if (expiresIn.empty() || error != std::errc() || stop != end) {
        seconds = kUnknownLifetime;
    }
    return now + (static_cast<double>(seconds) - kRefreshAhead) * kOneSecond;
}

TGoogleThread::TGoogleThread(Passkey, IMainLoop& loop, ReceiverToken receiver, TGoogleThreadSettings settings,
                             TGoogleEventHandler onEvent, TGoogleErrorHandler onError,
                             std::shared_ptr<TGoogleThreadControl> control)
    : loop_(loop)
    , receiver_(std::move(receiver))
    , control_(std::move(control))
    , EventHandler(std::move(onEvent))
    , ErrorHandler(std::move(onError))
    , CalendarId(std::move(settings.CalendarId))
    , UpdateInterval(settings.UpdateInterval)
    , Authorization(std::move(settings.Authorization))
    , SignInNeededHandler(std::move(settings.SignInNeededHandler))
    , RefreshTokenHandler(std::move(settings.RefreshTokenHandler))
    , RefreshCode(std::move(settings.RefreshCode)) {}

void TGoogleThread::Start(TWorkerThreads& threads, IMainLoop& loop, ReceiverToken receiver,
                          TGoogleThreadSettings settings, TGoogleEventHandler onEvent, TGoogleErrorHandler onError,
                          std::shared_ptr<TGoogleThreadControl> control) {
    auto worker = std::make_unique<TGoogleThread>(Passkey{}, loop, std::move(receiver), std::move(settings),
                                                  std::move(onEvent), std::move(onError), std::move(control));
    // The lambda owns the worker, which therefore lives as long as the thread's callable. A
    // shared_ptr keeps the lambda copyable; a unique_ptr capture would not.
    threads.Start([worker = std::shared_ptr<TGoogleThread>(std::move(worker))] { worker->Execute(); });
}

void TGoogleThread::Execute() {
    try {
        Passes();
    } catch (const std::exception& error) {
        // Only setting up the clients can get here (the build's credentials do not decipher): report and end.
        ReportError("the worker of " + CalendarId + " cannot start: " + error.what());
    }
    ReleaseThreadNetworkState();
    GetLog().Debug("Exit Thread " + CalendarId);
    // Addressed to a receiver of its own: the notice touches no provider, which may be gone.
    const auto notice = std::make_shared<char>();
    loop_.Post(notice, [notice] { GetLog().Info("Terminate thread"); });
}

void TGoogleThread::Passes() {
    // Authorization is called outside the steps' own try blocks, so what it throws ends the worker
    // through Execute.
    TGoogleOAuth2 oauth(Authorization());
    TGoogleInquirer inquirer;
    const std::shared_ptr<TGoogleThreadControl> control = control_;
    oauth.Limits.ShouldAbort = [control] { return control->Terminated(); };
    inquirer.Limits.ShouldAbort = oauth.Limits.ShouldAbort;
    const std::chrono::milliseconds interval = std::chrono::minutes(UpdateInterval);

    // Due at once, since the inquirer starts without a token.
    NextRefresh = Now();
    while (!Terminated() && !signInNeeded_) {
        RefreshStep(oauth, inquirer);
        if (!inquirer.AccessToken.empty() && !Terminated()) {
            FetchStep(inquirer);
        }
        if (!Terminated() && !signInNeeded_) {
            control_->WakeEvent->WaitFor(interval);
        }
    }
}

// Does nothing before NextRefresh. A failure clears the inquirer's token, which makes Passes skip
// the fetch, and leaves NextRefresh in the past, so the next pass tries again unless a new sign-in
// is needed.
void TGoogleThread::RefreshStep(TGoogleOAuth2& oauth, TGoogleInquirer& inquirer) {
    const TDateTime now = Now();
    if (now < NextRefresh) {
        return;
    }
    try {
        oauth.RefreshAccessToken(Access, RefreshCode);
        if (!Access.RefreshToken.empty() && Access.RefreshToken != RefreshCode) {
            // The old token may stop working: the new one must reach the settings before the program could end.
            RefreshCode = Access.RefreshToken;
            HandOver(&TGoogleThread::OnRefreshToken);
        }
        inquirer.AccessToken = Access.AccessToken;
        inquirer.TokenType = Access.TokenType;
        // Without an answer there is no token: the next pass refreshes again.
        if (!Access.AccessToken.empty()) {
            // Counted from the time before the request, so a slow answer cannot push the refresh
            // past the token's end.
            NextRefresh = NextRefreshAfter(now, Access.ExpiresIn);
        }
    } catch (const EAuthException& error) {
        inquirer.AccessToken.clear();
        ReportError(error.what());
        // Asking again with a revoked or expired token can never succeed; only a new sign-in helps.
        if (Access.Error == "invalid_grant") {
            signInNeeded_ = true;
            HandOver(&TGoogleThread::OnSignInNeeded);
        }
    } catch (const std::exception& error) {
        inquirer.AccessToken.clear();
        ReportError(error.what());
    }
}

void TGoogleThread::FetchStep(TGoogleInquirer& inquirer) {
    try {
        Cache = BuildGoogleCache(inquirer.GetEvents(CalendarId), loop_.Clock());
    } catch (const std::exception& error) {
        // The previous events stay with the provider; the next pass tries again.
        ReportError("cannot fetch the events of " + CalendarId + ": " + error.what());
        return;
    }
    HandOver(&TGoogleThread::OnGoogleEvent);
    // Whatever the provider left here (its previous cache) is freed on this thread, not the main one.
    Cache = {};
}

void TGoogleThread::ReportError(const std::string& text) {
    ErrorText = text;
    HandOver(&TGoogleThread::OnGoogleError);
    GetLog().Error("GENERATE ERROR TO CLIENT");
}

// Runs one of the handler methods through the main loop and waits for it, which is why those
// methods can read the worker's fields without a lock. After Terminate nothing is handed over and
// the result goes unreported.
void TGoogleThread::HandOver(void (TGoogleThread::*handover)()) {
    if (Terminated() || !loop_.RunAndWait(receiver_, [this, handover] { (this->*handover)(); })) {
        GetLog().Debug("Received Signal of End Thread");
    }
}

void TGoogleThread::OnGoogleEvent() {
    GetLog().Debug("googleimplementation - TGoogleThread.OnGoogleEvent: Enter");
    if (EventHandler) {
        EventHandler(CalendarId, Cache);
    }
    GetLog().Debug("googleimplementation - TGoogleThread.OnGoogleEvent: Exit");
}

void TGoogleThread::OnSignInNeeded() {
    if (SignInNeededHandler) {
        SignInNeededHandler(CalendarId);
    }
}

void TGoogleThread::OnRefreshToken() {
    if (RefreshTokenHandler) {
        RefreshTokenHandler(CalendarId, RefreshCode);
    }
}

void TGoogleThread::OnGoogleError() {
    GetLog().Debug("googleimplementation - TGoogleThread.OnGoogleError: Enter");
    if (ErrorHandler) {
        ErrorHandler(CalendarId, ErrorText);
    }
    GetLog().Debug("googleimplementation - TGoogleThread.OnGoogleError: Exit");
}

} // namespace pellmara
