/*
 * Drives GoogleCalendarApi against a fake Google server and checks both what it returns and which
 * requests it sent. A test calls GetEvents, GetEventPages or GetCalendarList, then takes the
 * fake's recorded requests to compare targets, headers and their number. The fake is one shared
 * instance and taking its record empties it, so the fixture drains it before each test. Failures
 * are picked by calendar id, such as loop@fake, and are read as the text of the raised error. The
 * last test joins GoogleOAuth, LoopbackReceiver and the calendar list into one sign-in.
 */
#include "fakes/google/fakegoogle.h"
#include "fakes/tablerows.h"
#include "platform/httpclient.h"
#include "providers/google/googlecalendarapi.h"
#include "providers/google/googleoauth.h"
#include "providers/google/loopbackreceiver.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>

namespace pellmara {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using nlohmann::ordered_json;
using test::FakeGoogle;

class GoogleInquirerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fake outlives the single test, so requests left by an earlier one are thrown away
        // here; otherwise the counts below would include them.
        google_.TakeRequests();
        inquirer_.TokenType = "Bearer";
        inquirer_.AccessToken = test::kFixtureAccessToken;
    }

    // The message of the error GetEvents raises.
    std::string EventsError(const std::string& calendarId) {
        // Only the text survives, so callers search it for a fragment. An error not derived from
        // std::runtime_error passes through and fails the test by itself.
        try {
            inquirer_.GetEvents(calendarId);
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        // Reached when GetEvents returned normally. The failure is recorded without ending the
        // test, and the empty text then fails the caller's search as well.
        ADD_FAILURE() << "no error for " << calendarId;
        return {};
    }

    // Empties the fake's record as it reads it: a second call lists just the requests made since
    // the first. It can be const because google_ is a reference, whose target stays mutable.
    std::vector<std::string> RequestedTargets() const {
        std::vector<std::string> targets;
        for (const json& request : google_.TakeRequests()) {
            targets.push_back(request.at("target"));
        }
        return targets;
    }

    FakeGoogle& google_ = FakeGoogle::Shared();
    GoogleCalendarApi inquirer_;
};

TEST_F(GoogleInquirerTest, SinglePageComesBackReserializedWithTwoSpaceIndent) {
    const std::string events = inquirer_.GetEvents("user@example.com");

    // ordered_json keeps members in the order they were read, so the comparison covers member
    // order and indentation. Plain json would sort the keys and hide a reordering.
    EXPECT_EQ(events, ordered_json::parse(test::GoogleDataFile("events_primary.json")).dump(2));
    const json requests = google_.TakeRequests();
    // An assertion that ends the test, because indexing an empty record below would be invalid.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].at("method"), "GET");
    EXPECT_EQ(requests[0].at("target"), "/calendar/v3/calendars/user%40example.com/events?maxResults=1000"
                                        "&singleEvents=false");
    EXPECT_EQ(requests[0].at("authorization"), "Bearer ya29.fixture");
    EXPECT_EQ(requests[0].at("contentType"), "application/x-www-form-urlencoded");
}

// A raw # would start the URL's fragment and cut off the rest of the path, so it has to arrive as
// %23, and @ as %40.
TEST_F(GoogleInquirerTest, CalendarIdIsOnePercentEncodedPathSegment) {
    const json events = json::parse(inquirer_.GetEvents("en.german#holiday@group.v.calendar.google.com"));

    EXPECT_EQ(events.at("summary"), "Holidays in Germany");
    EXPECT_EQ(RequestedTargets(), std::vector<std::string>{"/calendar/v3/calendars/"
                                                           "en.german%23holiday%40group.v.calendar.google.com/events"
                                                           "?maxResults=1000&singleEvents=false"});
}

TEST_F(GoogleInquirerTest, PagesAreMergedInOrderIntoTheFirstPagesDocument) {
    const ordered_json events = ordered_json::parse(inquirer_.GetEvents("generated-2200@fake"));

    const ordered_json& items = events.at("items");
    ASSERT_EQ(items.size(), 2200u);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Ends the test at the first wrong id, so one lost or swapped page does not print up to
        // 2200 failures. The ids run from generated0 to generated2199 across the page borders.
        ASSERT_EQ(items[i].at("id"), "generated" + std::to_string(i)) << "at " << i;
    }
    // The first page's members, its page token included, in its order.
    std::vector<std::string> members;
    for (const auto& member : events.items()) {
        members.push_back(member.key());
    }
    EXPECT_EQ(members, (std::vector<std::string>{"kind", "etag", "summary", "description", "updated", "timeZone",
                                                 "accessRole", "defaultReminders", "items", "nextPageToken"}));
    // The merged document keeps the first page's token although the later pages are already in it,
    // so a caller must not take its presence as a sign that events are missing.
    EXPECT_EQ(events.at("nextPageToken"), "CkI1000+p/a=g");
    const std::string first = "/calendar/v3/calendars/generated-2200%40fake/events?maxResults=1000&singleEvents=false";
    // The token is encoded before it goes into the query: + becomes %2B, since a bare + is
    // commonly read there as a space, and = becomes %3D, while / stays as it is.
    EXPECT_EQ(RequestedTargets(), (std::vector<std::string>{first, first + "&pageToken=CkI1000%2Bp/a%3Dg",
                                                            first + "&pageToken=CkI2000%2Bp/a%3Dg"}));
}

TEST_F(GoogleInquirerTest, ThePagesOfOneCalendarAndOfTheNextRequestShareOneConnection) {
    inquirer_.GetEvents("generated-2200@fake");
    inquirer_.GetEvents("user@example.com");

    const json requests = google_.TakeRequests();
    // Three pages for the 2200 events and one for the second calendar make four requests.
    ASSERT_EQ(requests.size(), 4u);
    for (const json& request : requests) {
        // Each request is compared with the first one's connection, so a reconnect between pages
        // or between the two calls shows up with its target.
        EXPECT_EQ(request.at("connection"), requests[0].at("connection")) << request.at("target");
    }
}

TEST_F(GoogleInquirerTest, ApiErrorOnTheFirstPageRaisesTheWholeAnswer) {
    const std::string message = EventsError("fail-first@fake");

    // The error text must parse as JSON by itself, so nothing may be put before or after the
    // server's answer.
    const json answer = json::parse(message);
    EXPECT_EQ(answer.at("error").at("code"), 403);
    EXPECT_EQ(message.substr(message.size() - 2), "\r\n") << "the answer is read as lines";
}

struct LaterPageRow {
    const char* name;
    const char* calendarId;
    const char* inMessage;
};

// GoogleInquirerTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would add a second Test base and make the class ambiguous.
class GoogleInquirerLaterPageTest : public GoogleInquirerTest, public ::testing::WithParamInterface<LaterPageRow> {};

TEST_P(GoogleInquirerLaterPageTest, FailsTheWholeRequestWithoutAskingAgain) {
    // This has to run before RequestedTargets, since it is the call that sends the requests.
    EXPECT_NE(EventsError(GetParam().calendarId).find(GetParam().inMessage), std::string::npos);
    // One request for the good first page and one for the failing second. A retry would make
    // three, and so would following the repeated token once more.
    EXPECT_EQ(RequestedTargets().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Rows, GoogleInquirerLaterPageTest,
                         ::testing::Values(LaterPageRow{"ApiError", "fail-later@fake", "backendError"},
                                           LaterPageRow{"HtmlPage", "html-later@fake", "other than JSON"},
                                           LaterPageRow{"RepeatedPageToken", "loop@fake", "twice"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GoogleInquirerTest, EndlessPagingStopsAtThePageBound) {
    inquirer_.MaxPages = 5;
    // The listing has no last page, so the bound alone ends it, and it ends in an error instead of
    // a cut-off list. The message names the bound that was set.
    EXPECT_NE(EventsError("endless@fake").find("5 pages"), std::string::npos);
    EXPECT_EQ(RequestedTargets().size(), 5u);
}

// 2200 events come in three pages (1000, 1000 and 200 events); every page alone fits the per-answer bound.
struct TotalBoundRow {
    const char* name;
    double firstPages; // the bound, in sizes of the first page
    std::size_t requests;
};

class GoogleInquirerTotalBoundTest : public GoogleInquirerTest, public ::testing::WithParamInterface<TotalBoundRow> {};

TEST_P(GoogleInquirerTotalBoundTest, PagesTogetherStayWithinTheBound) {
    // Fetches the first page directly to learn its size in bytes, so the bound below follows the
    // fake's data instead of a fixed number. It uses the same target that GetEvents asks for
    // first.
    const std::string firstPage = inquirer_.SendRequest(
        "GET",
        google_.BaseUrl() + "/calendar/v3/calendars/generated-2200%40fake/events?maxResults=1000&singleEvents=false",
        {"Authorization: Bearer " + std::string(test::kFixtureAccessToken)});
    ASSERT_GT(firstPage.size(), 100000u);
    // Called for its side effect: it drops the measuring request from the record, which would
    // otherwise add one to the count.
    RequestedTargets();
    // With 0.5 the first page is already too large, so one request is sent. With 1.5 it fits and
    // leaves room for half a page, which the second page of 1000 events exceeds, so two are sent.
    inquirer_.MaxEventsBytes = static_cast<std::size_t>(GetParam().firstPages * static_cast<double>(firstPage.size()));

    const std::string message = EventsError("generated-2200@fake");

    EXPECT_NE(message.find("larger than"), std::string::npos) << message;
    EXPECT_EQ(RequestedTargets().size(), GetParam().requests);
}

INSTANTIATE_TEST_SUITE_P(Rows, GoogleInquirerTotalBoundTest,
                         ::testing::Values(TotalBoundRow{"FirstPageOverTheBound", 0.5, 1},
                                           TotalBoundRow{"SecondPageOverWhatIsLeft", 1.5, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GoogleInquirerTest, WrongTokenIsAnApiError) {
    inquirer_.AccessToken = "ya29.unknown";
    EXPECT_NE(EventsError("user@example.com").find("Invalid Credentials"), std::string::npos);
}

TEST_F(GoogleInquirerTest, ServerThatDoesNotAnswerInTimeFailsTheRequest) {
    // The limit of 1 s and the fake's delay of 3 s leave a gap, and the 2.5 s checked below lies
    // inside it: a client that waited for the answer would miss it.
    inquirer_.Limits.Timeout = 1s;
    const auto started = std::chrono::steady_clock::now();

    const std::string message = EventsError("slow@fake");

    EXPECT_NE(message.find("no answer"), std::string::npos) << message;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2500ms) << "the fake answers after 3 s";
}

TEST_F(GoogleInquirerTest, AnswerOverTheSizeLimitFailsTheRequest) {
    inquirer_.Limits.MaxAnswerBytes = 1000;
    // An answer cut off by the size limit is reported with the same words as a time-out, so the
    // text does not tell the two apart.
    EXPECT_NE(EventsError("user@example.com").find("no answer"), std::string::npos);
}

// A worker told to stop between two pages of a listing that never ends sends no further request.
TEST_F(GoogleInquirerTest, NoPageIsAskedForOnceTheStopIsMarked) {
    std::atomic<bool> stop{false};
    // Captures the flag by reference, so the client sees the change made while the listing is
    // running.
    inquirer_.Limits.ShouldAbort = [&stop] { return stop.load(); };
    int pages = 0;
    // Assignment binds last: the counter goes up, is compared with 3, and the result is stored.
    // The flag therefore turns true while the third page is handled, before a fourth can be asked
    // for.
    const auto stopAtThirdPage = [&](const std::string& /*page*/) { stop = ++pages == 3; };

    // Stopping is reported as an error and not as a normal end, so a caller cannot mistake the
    // three pages for the whole calendar.
    EXPECT_THROW(inquirer_.GetEventPages("endless@fake", {}, stopAtThirdPage), GoogleApiError);

    EXPECT_EQ(pages, 3);
    EXPECT_EQ(RequestedTargets().size(), 3u) << "a page was asked for after the stop";
}

TEST_F(GoogleInquirerTest, CalendarListIsTheFirstPageAsReceived) {
    const std::string list = inquirer_.GetCalendarList();

    // Compared as parsed values, so layout and member order do not matter here, unlike in the test
    // of the single event page.
    EXPECT_EQ(json::parse(list), json::parse(test::GoogleDataFile("calendar_list.json")));
    const json requests = google_.TakeRequests();
    ASSERT_EQ(requests.size(), 1u) << "the list's nextPageToken is not followed";
    EXPECT_EQ(requests[0].at("target"), "/calendar/v3/users/me/calendarList");
    EXPECT_EQ(requests[0].at("authorization"), "Bearer ya29.fixture");
}

// No server is involved: the check works on the text alone. An "error" member makes the answer a
// failure even when it is a plain string instead of Google's usual object.
TEST(GoogleInquirerCheckTest, EmptyAndNonJsonAnswersFail) {
    const GoogleCalendarApi inquirer;
    EXPECT_THROW(inquirer.CheckApiAnswer(""), std::runtime_error);
    EXPECT_THROW(inquirer.CheckApiAnswer("<html></html>"), std::runtime_error);
    EXPECT_THROW(inquirer.CheckApiAnswer(R"({"error": "x"})"), std::runtime_error);
    EXPECT_NO_THROW(inquirer.CheckApiAnswer(R"({"items": []})"));
}

// The whole road of the add-calendar wizard: consent URL, the browser's redirect to the loopback receiver, the code
// exchange and the calendar list with the new token.
TEST(GoogleAuthorizationTest, ConsentRedirectExchangeAndCalendarList) {
    FakeGoogle& google = FakeGoogle::Shared();
    // Declared before the receiver because the handler refers to it; locals are destroyed in
    // reverse order, so the promise outlives the receiver.
    std::promise<AuthorizationRedirect> redirected;
    GoogleOAuth oauth({test::kFakeClientId, test::kFakeClientSecret, "", kCalendarReadOnlyScope});
    LoopbackReceiver receiver(oauth.Pkce().State, 30s,
                              [&](const AuthorizationRedirect& redirect) { redirected.set_value(redirect); });
    // The receiver needs the state from the OAuth object and the OAuth object needs the receiver's
    // address, so the steps run in this order. GetConsentUrl comes after them, or its URL would
    // lack this address.
    oauth.Auth.RedirectUri = receiver.RedirectUri();

    // The browser: the consent page redirects to the loopback address, which the browser then opens.
    HttpRequest consent;
    consent.url = oauth.GetConsentUrl();
    const HttpResponse consentAnswer = HttpClient().Send(consent);
    // Seeing the 302 itself shows that the client does not follow redirects, which is why the test
    // opens the Location by hand.
    ASSERT_EQ(consentAnswer.status, 302) << consentAnswer.body;
    HttpRequest redirect;
    redirect.url = consentAnswer.Header("Location").value_or("");
    EXPECT_EQ(HttpClient().Send(redirect).status, 200);

    auto result = redirected.get_future();
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    const AuthorizationRedirect received = result.get();
    ASSERT_EQ(received.Result, AuthorizationRedirect::Outcome::Code);
    TokenGrant access;
    oauth.ExchangeCode(access, received.Code);
    GoogleCalendarApi inquirer;
    inquirer.TokenType = access.TokenType;
    inquirer.AccessToken = access.AccessToken;
    const json calendars = json::parse(inquirer.GetCalendarList());

    EXPECT_EQ(calendars.at("items").at(0).at("id"), "user@example.com");
    const json requests = google.TakeRequests();
    // A lower bound, because the shared fake is not drained at the start of this test. Consent,
    // code exchange and calendar list go to the fake; the redirect goes to the receiver.
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests.back().at("authorization"), "Bearer " + access.AccessToken);
}

} // namespace
} // namespace pellmara
