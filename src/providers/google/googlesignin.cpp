/*
 * Carries one interactive sign-in from the consent page to the list of calendars. The session's
 * thread sleeps until an authorization arrives, then exchanges the code and fetches the list.
 * Redirect, time-out and pasted code all go through Take, where the first one wins. Results are
 * posted to the main loop. A browser that did not open and a state mismatch are reported while the
 * session keeps waiting, so the done handler can run before the final result as well as for it.
 */
#include "providers/google/googlesignin.h"

#include "platform/httpclient.h"
#include "platform/log.h"
#include "platform/text.h"
#include "providers/google/googlecalendar.h"
#include "providers/google/googlecalendarapi.h"
#include "providers/google/loopbackreceiver.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <utility>

namespace pellmara {
namespace {

// "  4/abc\n" gives "4/abc": first is 2, the last kept position 6, so 5 characters. A text of
// nothing but white space gives the empty text.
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
    // Parsing without exceptions: the input is an exception's message and may be plain text, which
    // gives a discarded value that is no object.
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
    const auto errors = error.find("errors");
    if (errors != error.end() && errors->is_array() && !errors->empty() && errors->front().is_object()) {
        const auto reason = errors->front().find("reason");
        if (reason != errors->front().end() && reason->is_string()) {
            return reason->get<std::string>();
        }
    }
    // Reached when no reason was found: {"error":{"code":403}} gives "403".
    const auto code = error.find("code");
    return code != error.end() && code->is_number_integer() ? std::to_string(code->get<long long>()) : std::string();
}

SignInResult Failed(SignInFailure failure, std::string serverError = {}) {
    SignInResult result;
    result.Failure = failure;
    result.ServerError = std::move(serverError);
    return result;
}

} // namespace

// Shared between the main thread and the session's own thread. mutex_ guards the authorization and
// the two flags beside it; cancelled_ is atomic because running requests poll it without the lock.
// oauth_ is set up before the thread starts and not changed afterwards.
class GoogleSignIn::Session {
public:
    Session(MainLoop& loop, OAuthClient client, DoneHandler done, std::chrono::milliseconds timeout);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void Start(const UrlOpener& openUrl);
    void SubmitCode(const std::string& pastedCode);

private:
    void Run();
    // The redirect, the pasted code or the time-out; nothing when cancelled first.
    std::optional<AuthorizationRedirect> AwaitAuthorization();
    // Takes the first of redirect and pasted code; false when one was taken before.
    bool Take(const AuthorizationRedirect& authorization);
    void ReportStateMismatch();
    SignInResult SignIn(const std::string& code);
    SignInResult FetchCalendars(TokenGrant access);
    // Runs done on the main thread unless the session has gone by then.
    void Report(SignInResult result);

    MainLoop& loop_;
    const DoneHandler done_;
    GoogleOAuth oauth_;
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<AuthorizationRedirect> authorization_; // guarded by mutex_
    bool finished_ = false;                              // guarded by mutex_: the final result is on its way
    bool mismatchReported_ = false;                      // guarded by mutex_
    // Must stay declared before token_, whose initializer calls it: members are initialized in
    // declaration order.
    ReceiverLifetime lifetime_;
    const ReceiverToken token_ = lifetime_.Token();
    std::unique_ptr<LoopbackReceiver> receiver_; // its handlers use the members above, so it goes first
    std::thread thread_;
};

// The steps depend on each other: oauth_ supplies the state the receiver checks for, and the
// receiver supplies the redirect URI that both the consent URL and the code exchange send.
GoogleSignIn::Session::Session(MainLoop& loop, OAuthClient client, DoneHandler done, std::chrono::milliseconds timeout)
    : loop_(loop)
    , done_(std::move(done))
    , oauth_(std::move(client)) {
    receiver_ = std::make_unique<LoopbackReceiver>(
        oauth_.Pkce().State, timeout, [this](const AuthorizationRedirect& redirect) { Take(redirect); },
        [this] { ReportStateMismatch(); });
    oauth_.Auth.RedirectUri = receiver_->RedirectUri();
    const auto cancelled = [this] { return cancelled_.load(std::memory_order_acquire); };
    oauth_.Limits.ShouldAbort = cancelled;
    // Started last, since Run uses oauth_ without a lock and needs its redirect URI and abort
    // check in place.
    thread_ = std::thread(&Session::Run, this);
}

GoogleSignIn::Session::~Session() {
    {
        // The lock is needed although the flag is atomic: without it the flag could change between
        // the waiter's check and its sleep, the notification would be lost and join would hang.
        const std::lock_guard lock(mutex_);
        cancelled_.store(true, std::memory_order_release);
    }
    changed_.notify_all();
    // Joined without holding the mutex, which the woken thread has to take again. A request under
    // way is given up through ShouldAbort.
    thread_.join();
    // The receiver's handlers use the mutex and the condition variable, so it goes while those
    // still exist.
    receiver_.reset();
}

// An empty opener, one that returns false and one that throws all count as not opened. The session
// goes on waiting after that report, so a pasted code can still complete the sign-in.
void GoogleSignIn::Session::Start(const UrlOpener& openUrl) {
    bool opened = false;
    try {
        opened = openUrl && openUrl(oauth_.GetConsentUrl());
    } catch (const std::exception& error) {
        GetLog().Warning(std::string("cannot open the Google consent page: ") + error.what());
    }
    if (!opened) {
        Report(Failed(SignInFailure::BrowserNotOpened));
    }
}

void GoogleSignIn::Session::SubmitCode(const std::string& pastedCode) {
    const std::string code = WithoutSurroundingSpace(pastedCode);
    // A blank text leaves the session waiting for another; a code that comes after a redirect, a
    // time-out or an earlier code is ignored.
    if (code.empty() || !Take({AuthorizationRedirect::Outcome::Code, code, {}})) {
        return;
    }
    // A redirect coming now would only be refused; the browser is told so instead of being left waiting.
    receiver_.reset();
}

bool GoogleSignIn::Session::Take(const AuthorizationRedirect& authorization) {
    {
        const std::lock_guard lock(mutex_);
        // The slot is never emptied, so the first outcome is final, even an error or a time-out.
        if (authorization_) {
            return false;
        }
        authorization_ = authorization;
    }
    // Notified after unlocking, so the woken thread does not run straight into a held mutex.
    changed_.notify_all();
    return true;
}

void GoogleSignIn::Session::ReportStateMismatch() {
    {
        const std::lock_guard lock(mutex_);
        // Reported at most once, and not after an authorization was taken, so that it cannot
        // follow the final result. It leaves authorization_ empty, and the thread keeps waiting.
        if (finished_ || mismatchReported_ || authorization_) {
            return;
        }
        mismatchReported_ = true;
    }
    GetLog().Warning("a Google authorization redirect for another sign-in was refused");
    Report(Failed(SignInFailure::StateMismatch));
}

std::optional<AuthorizationRedirect> GoogleSignIn::Session::AwaitAuthorization() {
    std::unique_lock lock(mutex_);
    // The condition also covers a spurious wake-up and an authorization taken before the wait
    // began.
    changed_.wait(lock, [this] { return authorization_.has_value() || cancelled_.load(std::memory_order_acquire); });
    // Cancelling wins over an authorization that has already arrived: the session is being
    // destroyed and nobody waits for the result.
    if (cancelled_.load(std::memory_order_acquire)) {
        return std::nullopt;
    }
    finished_ = true;
    return authorization_;
}

// Runs on the session's thread and posts exactly one final result, or none when cancelled while
// waiting.
void GoogleSignIn::Session::Run() {
    const std::optional<AuthorizationRedirect> authorization = AwaitAuthorization();
    if (!authorization) {
        return;
    }
    switch (authorization->Result) {
    case AuthorizationRedirect::Outcome::TimedOut:
        Report(Failed(SignInFailure::TimedOut));
        break;
    case AuthorizationRedirect::Outcome::Error:
        Report(Failed(SignInFailure::ConsentDenied, authorization->Error));
        break;
    case AuthorizationRedirect::Outcome::Code:
        Report(SignIn(authorization->Code));
        // Needed for this outcome only, as the others send no request from this thread.
        ReleaseThreadNetworkState();
        break;
    }
}

// AuthError is a std::runtime_error, so it has to be caught first; its text is the server's error
// code and goes into the result. Other failures are only logged, and their result carries no
// server error.
SignInResult GoogleSignIn::Session::SignIn(const std::string& code) {
    TokenGrant access;
    try {
        oauth_.ExchangeCode(access, code);
    } catch (const AuthError& error) {
        return Failed(SignInFailure::ExchangeFailed, error.what());
    } catch (const std::exception& error) {
        GetLog().Warning(std::string("the Google code exchange failed: ") + error.what());
        return Failed(SignInFailure::ExchangeFailed);
    }
    // Without a refresh token the calendar could not be fetched later; without an access token not even now.
    if (access.AccessToken.empty() || access.RefreshToken.empty()) {
        // An exchange that got no answer ends here too: ExchangeCode does not throw then but
        // leaves the tokens empty.
        GetLog().Warning("the Google code exchange brought no tokens");
        return Failed(SignInFailure::ExchangeFailed);
    }
    return FetchCalendars(std::move(access));
}

SignInResult GoogleSignIn::Session::FetchCalendars(TokenGrant access) {
    GoogleCalendarApi inquirer;
    inquirer.TokenType = access.TokenType;
    inquirer.AccessToken = access.AccessToken;
    // Shares the session's abort check, so destroying the session does not have to wait for the
    // whole listing.
    inquirer.Limits.ShouldAbort = oauth_.Limits.ShouldAbort;
    SignInResult result;
    try {
        const GoogleCalendarList calendars(inquirer.GetCalendarList());
        for (const auto& calendar : calendars) {
            result.Calendars.push_back(
                {calendar->Id, calendar->Summary, calendar->Primary, RgbColor(calendar->BackgroundColor)});
            // The id of the first primary calendar serves as the account; without a primary one it
            // stays empty.
            if (calendar->Primary && result.Account.empty()) {
                result.Account = calendar->Id;
            }
        }
    } catch (const std::exception& error) {
        // An API error answer is the exception's whole message.
        GetLog().Warning(std::string("cannot fetch the Google calendar list: ") + error.what());
        // Calendars collected before the failure are dropped with result. A message that is no
        // JSON error answer gives an empty server error.
        return Failed(SignInFailure::ListFailed, ApiErrorCode(error.what()));
    }
    // The tokens are handed over only with a complete list; a failed listing returns none.
    result.Access = std::move(access);
    return result;
}

void GoogleSignIn::Session::Report(SignInResult result) {
    // Called from the main thread and from the session's own. The lambda owns the result but holds
    // a plain this, so it relies on token_ to keep it from running after the session has gone.
    loop_.Post(token_, [this, result = std::move(result)] {
        // done may destroy the sign-in, and with it done_, while it runs.
        const DoneHandler done = done_;
        if (done) {
            done(result);
        }
    });
}

// The Session constructor has already set the redirect URI when Start builds the consent URL from
// it.
GoogleSignIn::GoogleSignIn(MainLoop& loop, OAuthClient client, UrlOpener openUrl, DoneHandler done,
                           std::chrono::milliseconds timeout)
    : session_(std::make_unique<Session>(loop, std::move(client), std::move(done), timeout)) {
    session_->Start(openUrl);
}

// Defined here, where Session is a complete type, as its unique_ptr needs for deletion.
// Destruction cancels the sign-in and blocks until its thread has ended.
GoogleSignIn::~GoogleSignIn() = default;

void GoogleSignIn::SubmitCode(const std::string& pastedCode) {
    session_->SubmitCode(pastedCode);
}

} // namespace pellmara
