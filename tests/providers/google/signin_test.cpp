/*
 * Runs whole GoogleSignIn sessions against the fake Google server, with a callback standing in for
 * the browser. That callback receives the consent URL, fetches it and, depending on the Browser
 * value, visits the session's loopback address with the resulting redirect. Reports are collected
 * in results_ while the test runs the main loop by hand, and AwaitFinal keeps running it until a
 * report that ends the session arrives. The last test starts a slow fake of its own to destroy a
 * session in the middle of its exchange.
 */
#include "fakes/google/fakegoogle.h"
#include "fakes/manual_main_loop.h"
#include "platform/httpclient.h"
#include "platform/urlencoding.h"
#include "providers/google/googlesignin.h"

#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <regex>

namespace pellmara {
namespace {

using namespace std::chrono_literals;
using test::FakeGoogle;
using test::ManualMainLoop;

// The prefix changes the client id the fake sees, which lets a row such as "list-fails." choose a
// different answer.
OAuthClient FakeClient(const std::string& clientIdPrefix = {}) {
    // The redirect URI is the session's own; whatever the caller gives is replaced.
    return {clientIdPrefix + test::kFakeClientId, test::kFakeClientSecret, "urn:ietf:wg:oauth:2.0:oob",
            kCalendarReadOnlyScope};
}

std::string QueryValue(const std::string& url, const std::string& name) {
    std::smatch found;
    // The name goes into the pattern as it is, so it must not contain regex characters. The
    // leading [?&] makes it match a whole parameter name.
    const std::regex field("[?&]" + name + "=([^&]*)");
    return std::regex_search(url, found, field) ? DecodeQueryValue(found[1].str()) : std::string();
}

HttpResponse Fetch(const std::string& url) {
    HttpRequest request;
    request.url = url;
    request.timeout = 10s;
    return HttpClient().Send(request);
}

// What the consent page redirects the browser to: the loopback address with state and code.
std::string ConsentRedirect(const std::string& consentUrl) {
    const HttpResponse consent = Fetch(consentUrl);
    EXPECT_EQ(consent.status, 302) << consent.body;
    return consent.Header("Location").value_or("");
}

std::string WithQueryValue(const std::string& url, const std::string& name, const std::string& value) {
    // The first group puts the separator and name back, so with the value x "&state=abc" becomes
    // "&state=x".
    return std::regex_replace(url, std::regex("([?&]" + name + "=)[^&]*"), "$1" + EncodeQueryValue(value));
}

// What the test "browser" does with the consent page.
enum class Browser {
    Follows,        // follows the redirect to the loopback address
    Denies,         // the user refuses: the redirect carries error=access_denied instead of the code
    StrayFirst,     // a redirect of another sign-in (another state) comes first, then the real one
    StaysOnThePage, // opens the page but never comes back (the user may paste the code)
    CannotOpen,     // there is no browser
};

class SignInTest : public ::testing::Test {
protected:
    void SetUp() override { FakeGoogle::Shared().TakeRequests(); }

    void Start(Browser browser, const std::string& clientIdPrefix = {}, std::chrono::milliseconds timeout = 30s) {
        const auto open = [this, browser](const std::string& url) {
            // Stored before any early return, because the test without a browser still needs the
            // URL to obtain a code.
            consentUrl_ = url;
            if (browser == Browser::CannotOpen) {
                return false;
            }
            const std::string redirect = ConsentRedirect(url);
            if (browser == Browser::StrayFirst) {
                // The stray redirect must be refused with 400 while the session goes on listening,
                // or the real redirect fetched below would fail.
                EXPECT_EQ(Fetch(WithQueryValue(redirect, "state", "another-sign-in")).status, 400);
            }
            if (browser == Browser::Denies) {
                // Everything from the question mark on is replaced, which drops the code.
                // QueryValue decodes the state, so it is encoded again to reach the session
                // unchanged.
                const std::string denied = redirect.substr(0, redirect.find('?')) + "?error=access_denied&state=" +
                                           EncodeQueryValue(QueryValue(redirect, "state"));
                EXPECT_EQ(Fetch(denied).status, 200);
            } else if (browser != Browser::StaysOnThePage) {
                // This waits for the answer, so the session has to serve its loopback address
                // while the open callback is still running.
                EXPECT_EQ(Fetch(redirect).status, 200);
            }
            return true;
        };
        // Neither callback touches signIn_, so they may run before this assignment is complete.
        signIn_ = std::make_unique<GoogleSignIn>(
            loop_, FakeClient(clientIdPrefix), open, [this](const SignInResult& result) { results_.push_back(result); },
            timeout);
    }

    // These two failures are interim reports: after them the session still accepts a redirect or a
    // pasted code.
    static bool IsFinal(const SignInResult& result) {
        return result.Failure != SignInFailure::BrowserNotOpened && result.Failure != SignInFailure::StateMismatch;
    }

    // Every report up to the final result.
    const std::vector<SignInResult>& AwaitFinal() {
        // The empty check must come first, since back() on an empty vector is undefined.
        EXPECT_TRUE(loop_.RunUntil([this] { return !results_.empty() && IsFinal(results_.back()); }))
            << "no final result";
        return results_;
    }

    ManualMainLoop loop_;
    std::string consentUrl_;
    std::vector<SignInResult> results_;
    // Declared last so that it is destroyed first, while the loop, the URL and the results its
    // callbacks use still exist.
    std::unique_ptr<GoogleSignIn> signIn_;
};

TEST_F(SignInTest, ASignInBringsTheTokensAndTheCalendarsOfTheAccount) {
    Start(Browser::Follows);

    const auto& results = AwaitFinal();

    ASSERT_EQ(results.size(), 1u);
    const SignInResult& result = results.front();
    EXPECT_EQ(result.Failure, SignInFailure::None) << result.ServerError;
    EXPECT_NE(result.Access.RefreshToken, "");
    EXPECT_EQ(result.Access.TokenType, "Bearer");
    EXPECT_EQ(result.Account, "user@example.com");
    ASSERT_GE(result.Calendars.size(), 2u);
    EXPECT_EQ(result.Calendars[0].Id, "user@example.com");
    EXPECT_TRUE(result.Calendars[0].Primary);
    EXPECT_EQ(result.Calendars[0].Color, "#9FE1E7") << "the list entry's backgroundColor";
    EXPECT_EQ(result.Calendars[1].Id, "en.german#holiday@group.v.calendar.google.com");
    EXPECT_EQ(result.Calendars[1].Summary, "Holidays in Germany");
    EXPECT_FALSE(result.Calendars[1].Primary);
    // The port is left open in the pattern because the session supplies its own redirect address.
    EXPECT_TRUE(std::regex_match(QueryValue(consentUrl_, "redirect_uri"), std::regex(R"(http://127\.0\.0\.1:\d+)")))
        << consentUrl_;
    EXPECT_EQ(consentUrl_.find("urn:ietf"), std::string::npos);
}

TEST_F(SignInTest, ACodePastedWithSpacesSignsInWhenNoBrowserOpens) {
    Start(Browser::CannotOpen);
    // Once this report is in, the open callback has run and consentUrl_ is set.
    ASSERT_TRUE(loop_.RunUntil([this] { return !results_.empty(); }));
    EXPECT_EQ(results_.front().Failure, SignInFailure::BrowserNotOpened);

    signIn_->SubmitCode("  " + QueryValue(ConsentRedirect(consentUrl_), "code") + " \r\n");
    // Exactly two results are expected below, so this call must add neither a report nor a second
    // exchange.
    signIn_->SubmitCode("a second code is ignored");

    const auto& results = AwaitFinal();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results.back().Failure, SignInFailure::None) << results.back().ServerError;
    EXPECT_EQ(results.back().Account, "user@example.com");
}

TEST_F(SignInTest, ARedirectOfAnotherSignInIsReportedAndTheRightOneStillCounts) {
    Start(Browser::StrayFirst);

    const auto& results = AwaitFinal();

    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results.front().Failure, SignInFailure::StateMismatch);
    EXPECT_EQ(results.back().Failure, SignInFailure::None) << results.back().ServerError;
}

struct FailureRow {
    const char* name;
    Browser browser;
    std::string clientIdPrefix;
    std::string pastedCode;
    std::chrono::milliseconds timeout;
    SignInFailure failure;
    std::string serverError;
};

// GoogleTest prints a parameter through this operator; without it a row would appear as raw bytes.
std::ostream& operator<<(std::ostream& out, const FailureRow& row) {
    return out << row.name;
}

class SignInFailureTest : public SignInTest, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(SignInFailureTest, EndsWithTheFailureAndTheServersCode) {
    const FailureRow& row = GetParam();
    Start(row.browser, row.clientIdPrefix, row.timeout);
    // An empty pastedCode means the row submits nothing.
    if (!row.pastedCode.empty()) {
        signIn_->SubmitCode(row.pastedCode);
    }

    const auto& results = AwaitFinal();

    // None of the rows passes through an interim report, so the failure must be the sole result.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results.back().Failure, row.failure);
    EXPECT_EQ(results.back().ServerError, row.serverError);
    EXPECT_EQ(results.back().Access.RefreshToken, "");
    EXPECT_TRUE(results.back().Calendars.empty());
}

// In the listFails row the browser completes the consent, yet the test still expects no refresh
// token, so a failed calendar list withholds the tokens as well. The timeOut row shortens the
// limit to 300ms, as nothing ever comes back.
INSTANTIATE_TEST_SUITE_P(
    Rows, SignInFailureTest,
    ::testing::Values(FailureRow{"denied", Browser::Denies, "", "", 30s, SignInFailure::ConsentDenied, "access_denied"},
                      FailureRow{"unknownCode", Browser::StaysOnThePage, "", "4/0NotIssued", 30s,
                                 SignInFailure::ExchangeFailed, "invalid_grant"},
                      FailureRow{"listFails", Browser::Follows, "list-fails.", "", 30s, SignInFailure::ListFailed,
                                 "backendError"},
                      FailureRow{"timeOut", Browser::StaysOnThePage, "", "", 300ms, SignInFailure::TimedOut, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SignInCancelTest, DestroyingDuringTheExchangeAbandonsItWithoutReporting) {
    // A separate instance keeps the long delay away from the tests that use the shared fake.
    FakeGoogle slowGoogle({"--slow-seconds", "120"});
    ManualMainLoop loop;
    int reports = 0;
    // The browser callback claims success without fetching anything, so the session's code can
    // only come from SubmitCode.
    auto signIn = std::make_unique<GoogleSignIn>(
        loop, FakeClient(), [](const std::string&) { return true; }, [&reports](const SignInResult&) { ++reports; });
    signIn->SubmitCode("slow-code");
    bool exchanging = false;
    // Waits up to 200 times 50ms, about 10 seconds, until the token request reaches the fake.
    // Destroying earlier would not test an exchange in progress.
    for (int poll = 0; poll < 200 && !exchanging; ++poll) {
        for (const auto& request : slowGoogle.TakeRequests()) {
            exchanging = exchanging || request["target"] == "/token";
        }
        if (!exchanging) {
            std::this_thread::sleep_for(50ms);
        }
    }
    ASSERT_TRUE(exchanging) << "the code was never sent";

    // Run on another thread so the destructor can be timed: 30 seconds is well below the 120 the
    // fake takes. The future's own destructor waits for the task, so signIn stays valid for it
    // even if the check fails.
    auto destroyed = std::async(std::launch::async, [&signIn] { signIn.reset(); });

    ASSERT_EQ(destroyed.wait_for(30s), std::future_status::ready) << "the destructor waits for the slow answer";
    // Gives a report that was already queued the chance to arrive, so the zero below also covers
    // late delivery.
    loop.RunPending();
    EXPECT_EQ(reports, 0);
}

} // namespace
} // namespace pellmara
