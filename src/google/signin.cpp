/*
 * Carries out one Google sign-in, from the consent page to the list of the account's calendars.
 * The session listens on a loopback address, opens the browser and keeps a worker thread waiting
 * for the first of a redirect, a pasted code or a time-out; a code is then exchanged for tokens,
 * and these fetch the calendars. The worker gets its input through authorization_, guarded by
 * mutex_, and outcomes go back through the main loop. Destroying the sign-in cancels the wait and
 * joins the worker.
 */
#include "google/signin.h"

#include "google/googlecalendar.h"
#include "google/inquirer.h"
#include "google/loopbackreceiver.h"
#include "platform/httpclient.h"
#include "platform/log.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <utility>

namespace pellmara {
namespace {

// Strips what copying a code may add at either end; text of nothing but white space becomes empty,
// which SubmitCode ignores.
std::string WithoutSurroundingSpace(const std::string& text) {
    constexpr const char* kSpace = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// The code of a Calendar API error answer: its first error's reason, else the HTTP status it carries; empty for
// anything else (no answer, not JSON).
std::string ApiErrorCode(const std::string& answer) {
    // Parsing without exceptions yields a discarded value for bad JSON, which is no object and so
    // ends in the empty code.
    const nlohmann::json document = nlohmann::json::parse(answer, nullptr, false);
    if (!document.is_object() || !document.contains("error")) {
        return {};
    }
    const nlohmann::json& error = document["error"];
    if (error.is_string()) {
        return error.get<std::string>();
    }
    if (!error.is_object()) {
        return {};
    }
    // An answer with code 403 and a first error whose reason is "rateLimitExceeded" gives that
    // reason; without a usable errors list it gives "403".
    const auto errors = error.find("errors");
    if (errors != error.end() && errors->is_array() && !errors->empty() && errors->front().is_object()) {
        const auto reason = errors->front().find("reason");
        if (reason != errors->front().end() && reason->is_string()) {
            return reason->get<std::string>();
        }
    }
    const auto code = error.find("code");
    return code != error.end() && code->is_number_integer() ? std::to_string(code->get<long long>()) : std::string();
}

TSignInResult Failed(TSignInFailure failure, std::string serverError = {}) {
    TSignInResult result;
    result.Failure = failure;
    result.ServerError = std::move(serverError);
    return result;
}

} // namespace

class TGoogleSignIn::Session {
public:
    Session(IMainLoop& loop, TAuthInformation client, DoneHandler done, std::chrono::milliseconds timeout);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void Start(const TUrlOpener& openUrl);
    void SubmitCode(const std::string& pastedCode);

private:
    void Run();
    // The redirect, the pasted code or the time-out; nothing when cancelled first.
    std::optional<TAuthorizationRedirect> AwaitAuthorization();
    // Takes the first of redirect and pasted code; false when one was taken before.
    bool Take(const TAuthorizationRedirect& authorization);
    void ReportStateMismatch();
    TSignInResult SignIn(const std::string& code);
    TSignInResult FetchCalendars(TAccessRecord access);
    // Runs done on the main thread unless the session has gone by then.
    void Report(TSignInResult result);

    IMainLoop& loop_;
    const DoneHandler done_;
    TGoogleOAuth2 oauth_;
    // Set under mutex_ for the waiting worker's sake, but atomic because the abort check of
    // network calls reads it without the lock.
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<TAuthorizationRedirect> authorization_; // guarded by mutex_
    bool finished_ = false;                               // guarded by mutex_: the final result is on its way
    bool mismatchReported_ = false;                       // guarded by mutex_
    ReceiverLifetime lifetime_;
    const ReceiverToken token_ = lifetime_.Token();
    std::unique_ptr<TLoopbackReceiver> receiver_; // its handlers use the members above, so it goes first
    std::thread thread_;
};

TGoogleSignIn::Session::Session(IMainLoop& loop, TAuthInformation client, DoneHandler done,
                                std::chrono::milliseconds timeout)
    : loop_(loop)
    , done_(std::move(done))
    , oauth_(std::move(client)) {
    receiver_ = std::make_unique<TLoopbackReceiver>(
        oauth_.Pkce().State, timeout, [this](const TAuthorizationRedirect& redirect) { Take(redirect); },
        [this] { ReportStateMismatch(); });
    // The redirect address is known only once the receiver exists, and it must be in place before
    // the consent address is built and the code exchanged.
    oauth_.Auth.RedirectUri = receiver_->RedirectUri();
    const auto cancelled = [this] { return cancelled_.load(std::memory_order_acquire); };
    oauth_.Limits.ShouldAbort = cancelled;
    thread_ = std::thread(&Session::Run, this);
}

TGoogleSignIn::Session::~Session() {
    {
        // Without the lock, the flag could be set and the notification sent between the worker's
        // check and its falling asleep, and join would then wait for a wake-up that may never
        // come.
        const std::lock_guard lock(mutex_);
        cancelled_.store(true, std::memory_order_release);
    }
    changed_.notify_all();
    thread_.join();
    receiver_.reset();
}

void TGoogleSignIn::Session::Start(const TUrlOpener& openUrl) {
    bool opened = false;
    try {
        // An empty opener, a false return and an exception all count as not opened. The session
        // keeps waiting all the same, so a pasted code can still complete the sign-in after this
        // report.
        opened = openUrl && openUrl(oauth_.GetConsentUrl());
    } catch (const std::exception& error) {
        GetLog().Warning(std::string("cannot open the Google consent page: ") + error.what());
    }
    if (!opened) {
        Report(Failed(TSignInFailure::BrowserNotOpened));
    }
}

void TGoogleSignIn::Session::SubmitCode(const std::string& pastedCode) {
    const std::string code = WithoutSurroundingSpace(pastedCode);
    if (code.empty() || !Take({TAuthorizationRedirect::Outcome::Code, code, {}})) {
        return;
    }
    // A redirect coming now would only be refused; the browser is told so instead of being left waiting.
    receiver_.reset();
}

bool TGoogleSignIn::Session::Take(const TAuthorizationRedirect& authorization) {
    {
        const std::lock_guard lock(mutex_);
        // The first authorization stays for the session's life, so a code pasted after the
        // time-out, or a second one, is refused.
        if (authorization_) {
            return false;
        }
        authorization_ = authorization;
    }
    changed_.notify_all();
    return true;
}

void TGoogleSignIn::Session::ReportStateMismatch() {
    {
        const std::lock_guard lock(mutex_);
        // Told at most once, and only while no authorization has been taken; the wait itself goes
        // on, so this sign-in can still be completed.
        if (finished_ || mismatchReported_ || authorization_) {
            return;
        }
        mismatchReported_ = true;
    }
    GetLog().Warning("a Google authorization redirect for another sign-in was refused");
    Report(Failed(TSignInFailure::StateMismatch));
}

std::optional<TAuthorizationRedirect> TGoogleSignIn::Session::AwaitAuthorization() {
    std::unique_lock lock(mutex_);
    // There is no time limit here: the receiver is given the time-out, and its expiry arrives as
    // an authorization with the outcome TimedOut.
    changed_.wait(lock, [this] { return authorization_.has_value() || cancelled_.load(std::memory_order_acquire); });
    if (cancelled_.load(std::memory_order_acquire)) {
        return std::nullopt;
    }
    finished_ = true;
    return authorization_;
}

void TGoogleSignIn::Session::Run() {
    const std::optional<TAuthorizationRedirect> authorization = AwaitAuthorization();
    if (!authorization) {
        return;
    }
    switch (authorization->Result) {
    case TAuthorizationRedirect::Outcome::TimedOut:
        Report(Failed(TSignInFailure::TimedOut));
        break;
    case TAuthorizationRedirect::Outcome::Error:
        Report(Failed(TSignInFailure::ConsentDenied, authorization->Error));
        break;
    case TAuthorizationRedirect::Outcome::Code:
        Report(SignIn(authorization->Code));
        ReleaseThreadNetworkState();
        break;
    }
}

// An EAuthException's message is passed on as the server's error; that of any other exception is
// only logged, and the caller gets the failure without a text.
TSignInResult TGoogleSignIn::Session::SignIn(const std::string& code) {
    TAccessRecord access;
    try {
        oauth_.ExchangeCode(access, code);
    } catch (const EAuthException& error) {
        return Failed(TSignInFailure::ExchangeFailed, error.what());
    } catch (const std::exception& error) {
        GetLog().Warning(std::string("the Google code exchange failed: ") + error.what());
        return Failed(TSignInFailure::ExchangeFailed);
    }
    // Without a refresh token the calendar could not be fetched later; without an access token not even now.
    if (access.AccessToken.empty() || access.RefreshToken.empty()) {
        GetLog().Warning("the Google code exchange brought no tokens");
        return Failed(TSignInFailure::ExchangeFailed);
    }
    return FetchCalendars(std::move(access));
}

TSignInResult TGoogleSignIn::Session::FetchCalendars(TAccessRecord access) {
    TGoogleInquirer inquirer;
    inquirer.TokenType = access.TokenType;
    inquirer.AccessToken = access.AccessToken;
    // Shares the cancel flag with the list request, so that destroying the session can cut it
    // short instead of waiting in join.
    inquirer.Limits.ShouldAbort = oauth_.Limits.ShouldAbort;
    TSignInResult result;
    try {
        const TmoGoogleCalendarList calendars(inquirer.GetCalendarList());
        for (const auto& calendar : calendars) {
            result.Calendars.push_back({calendar->Id, calendar->Summary, calendar->Primary});
            // The first primary calendar's id names the account; without a primary calendar
            // Account stays empty.
            if (calendar->Primary && result.Account.empty()) {
                result.Account = calendar->Id;
            }
        }
    } catch (const std::exception& error) {
        // An API error answer is the exception's whole message.
        GetLog().Warning(std::string("cannot fetch the Google calendar list: ") + error.what());
        return Failed(TSignInFailure::ListFailed, ApiErrorCode(error.what()));
    }
    // Tokens are added only after the list has been fetched, so a failed result never carries
    // them.
    result.Access = std::move(access);
    return result;
}

void TGoogleSignIn::Session::Report(TSignInResult result) {
    // The lambda holds a bare this; posting under token_ is what keeps it from running once the
    // session is gone.
    loop_.Post(token_, [this, result = std::move(result)] {
        // done may destroy the sign-in, and with it done_, while it runs.
        const DoneHandler done = done_;
        if (done) {
            done(result);
        }
    });
}

TGoogleSignIn::TGoogleSignIn(IMainLoop& loop, TAuthInformation client, TUrlOpener openUrl, DoneHandler done,
                             std::chrono::milliseconds timeout)
    : session_(std::make_unique<Session>(loop, std::move(client), std::move(done), timeout)) {
    session_->Start(openUrl);
}

// Defined here because destroying session_ needs the complete Session; it blocks until the worker
// has ended.
TGoogleSignIn::~TGoogleSignIn() = default;

void TGoogleSignIn::SubmitCode(const std::string& pastedCode) {
    session_->SubmitCode(pastedCode);
}

} // namespace pellmara
