#pragma once
// One sign-in of the add-calendar wizard: the consent page opened in the browser, the authorization code taken from
// the loopback redirect (or pasted by the user), the code exchanged for tokens and the account's calendar list
// fetched. The waiting and the network run on a thread of the session's own; the result reaches the main thread.

#include "platform/mainloop.h"
#include "providers/google/googleoauth.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pellmara {

struct GoogleCalendarChoice {
    std::string Id;
    std::string Summary;
    bool Primary = false;
    std::string Color; // the list entry's backgroundColor as "#RRGGBB"; empty when it names none
};

enum class SignInFailure {
    None,             // signed in: Access and Calendars hold the result
    BrowserNotOpened, // the consent page could not be opened; the user may paste a code instead
    ConsentDenied,    // the user or Google refused on the consent page (ServerError: Google's code)
    StateMismatch,    // a redirect came back for another sign-in (reported once; the session keeps waiting)
    ExchangeFailed,   // the token endpoint refused the code or did not answer (ServerError: its code)
    ListFailed,       // the calendar list could not be fetched (ServerError: the API's code or HTTP status)
    TimedOut,         // no redirect and no pasted code in time
};

struct SignInResult {
    SignInFailure Failure = SignInFailure::None;
    std::string ServerError;                     // the error code the server sent, when one came
    TokenGrant Access;                           // on success: RefreshToken and TokenType of the exchange
    std::string Account;                         // on success: the id of the account's primary calendar (its address)
    std::vector<GoogleCalendarChoice> Calendars; // on success, in the order of the answer
};

// Opens an address in the user's browser; false when it could not.
using UrlOpener = std::function<bool(const std::string& url)>;

class GoogleSignIn {
public:
    using DoneHandler = std::function<void(const SignInResult&)>;
    static constexpr std::chrono::minutes kDefaultTimeout{5};

    // Starts at once: listens on a loopback port, opens the consent URL of client (its RedirectUri is replaced by the
    // receiver's) through openUrl and waits for the redirect or SubmitCode, then exchanges the code and fetches the
    // calendar list. done runs on the loop's main thread, never after the destructor has returned (done may destroy
    // the sign-in). It runs exactly once with the final result; besides, a BrowserNotOpened result is reported at once
    // and a StateMismatch when the first redirect of another sign-in is refused, and the session keeps waiting for
    // the right redirect or a pasted code after either.
    // Throws std::system_error when no loopback socket can be opened.
    GoogleSignIn(MainLoop& loop, OAuthClient client, UrlOpener openUrl, DoneHandler done,
                 std::chrono::milliseconds timeout = kDefaultTimeout);
    // Cancels: abandons a transfer under way, joins the thread; done is not called afterwards.
    ~GoogleSignIn();
    GoogleSignIn(const GoogleSignIn&) = delete;
    GoogleSignIn& operator=(const GoogleSignIn&) = delete;

    // A code pasted by the user (surrounding white space is dropped); ignored once a code is being exchanged.
    void SubmitCode(const std::string& pastedCode);

private:
    class Session;
    std::unique_ptr<Session> session_;
};

} // namespace pellmara
