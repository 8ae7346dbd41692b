#include "core/providermessages.h"
#include "fakes/tablerows.h"
#include "platform/formatsettings.h"
#include "platform/urlencoding.h"
#include "provider/provider_fixture.h"
#include "providers/google/googleprovider.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace pellmara {
namespace {

using nlohmann::json;
using test::FakeGoogle;
using test::ManualMainLoop;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::Not;

using namespace std::chrono_literals;

// A Tuesday; the fake's generated event n falls on day 1 + n % 28 of March 2024 at 10:00 with the calendar's default
// reminder, a popup 10 minutes ahead.
const TDateTime kStart = EncodeDateTime(2024, 3, 5, 9, 0, 0);

std::string SettingsMessage(const std::string& calendarId, const std::string& refreshCode,
                            std::optional<int> updateInterval) {
    json message = {{"tokentype", "Bearer"}, {"refreshcode", refreshCode}, {"calendarid", calendarId}};
    if (updateInterval) {
        message["updateinterval"] = *updateInterval;
    }
    return message.dump();
}

// "eventid start description" of each occurrence of an answer, in its order.
std::vector<std::string> Rows(const OccurrenceList& answer) {
    std::vector<std::string> rows;
    for (const Occurrence& occurrence : answer) {
        rows.push_back(occurrence.eventid + " " + DateTimeToStr(occurrence.eventdate + occurrence.starttime) + " " +
                       occurrence.description);
    }
    return rows;
}

// What the fake received since the last call, one "METHOD what" text per request.
std::vector<std::string> TakeRequests(const FakeGoogle& google) {
    std::vector<std::string> requests;
    for (const json& request : google.TakeRequests()) {
        const std::string target = request["target"];
        const bool events = target.find("/events?") != std::string::npos;
        requests.push_back(request["method"].get<std::string>() + (events ? " events" : " " + target));
    }
    return requests;
}

class ProviderTest : public ::testing::Test {
protected:
    explicit ProviderTest(TDateTime start = kStart)
        : manualLoop_(start) {}
    // A worker still waiting for a hand-over is released, so that the threads can be joined.
    ~ProviderTest() override { manualLoop_.Stop(); }

    void TearDown() override { Release(); }

    // Starts a provider against the fake Google as the core does: created, then given its settings.
    GoogleProvider& Start(const std::string& settings, FakeGoogle& google = FakeGoogle::Shared()) {
        google_ = &google;
        TakeRequests(google);
        provider_ = std::make_shared<GoogleProvider>(host_, loop_, threads_, test::FakeClientAuthorization,
                                                     cacheFolder_.Path() / "pellmara");
        provider_->ApplySettings(settings);
        return *provider_;
    }
    // Releases the provider and waits until its worker has ended, so that nothing outlives the test.
    void Release() {
        if (provider_) {
            provider_.reset();
            EXPECT_TRUE(RunUntilLogged("Terminate thread")) << "the worker did not end";
        }
    }
    bool RunUntilLogged(const std::string& text, int count = 1) {
        return manualLoop_.RunUntil([&] { return log_.Count(text) >= count; });
    }
    // Runs the main loop until the worker has handed over its n-th fetch and sleeps again.
    void AwaitHandOver(int count) {
        ASSERT_TRUE(manualLoop_.RunUntil([&] { return log_.CountHandOvers() >= count; }));
        ASSERT_TRUE(manualLoop_.WaitForSleepers(1));
    }
    // Runs the main loop until the worker has made its n-th pass and sleeps again.
    void AwaitPasses(std::size_t count) {
        ASSERT_TRUE(manualLoop_.RunUntil([&] { return loop_.Waits().size() >= count; }));
        ASSERT_TRUE(manualLoop_.WaitForSleepers(1));
    }
    // Runs the worker's pass to its end, moving the clock over each wait shorter than the interval (a retry's).
    void FinishPass(std::chrono::milliseconds interval) {
        for (std::size_t seen = loop_.Waits().size(), step = 0; step < 20; ++step) {
            ASSERT_TRUE(manualLoop_.RunUntil([&] { return loop_.Waits().size() > seen; }));
            ASSERT_TRUE(manualLoop_.WaitForSleepers(1));
            const auto waits = loop_.Waits();
            seen = waits.size();
            if (waits.back() >= interval) {
                return;
            }
            manualLoop_.Advance(waits.back());
        }
        FAIL() << "the pass did not end";
    }
    // Runs the worker through its next sleeps, moving the clock over each, and gives the clock's reading (seconds
    // since the call) at each events request the fake received.
    std::vector<std::chrono::seconds> EventsRequestTimes(std::size_t sleeps) {
        const std::int64_t start = manualLoop_.Clock().UtcMilliseconds();
        std::vector<std::chrono::seconds> times;
        for (std::size_t seen = loop_.Waits().size(), step = 0; step < sleeps; ++step) {
            if (!manualLoop_.RunUntil([&] { return loop_.Waits().size() > seen; }) || !manualLoop_.WaitForSleepers(1)) {
                ADD_FAILURE() << "the worker did not sleep again";
                break;
            }
            const auto waits = loop_.Waits();
            seen = waits.size();
            const auto now = std::chrono::milliseconds(manualLoop_.Clock().UtcMilliseconds() - start);
            for (const std::string& request : Requests()) {
                if (request == "GET events") {
                    times.push_back(std::chrono::duration_cast<std::chrono::seconds>(now));
                }
            }
            manualLoop_.Advance(waits.back());
        }
        return times;
    }
    void AwaitErrors(std::size_t count) {
        ASSERT_TRUE(manualLoop_.RunUntil([&] { return host_->errors_.size() >= count; }));
        ASSERT_TRUE(manualLoop_.WaitForSleepers(1));
    }
    std::vector<std::string> Requests() const { return TakeRequests(*google_); }

    test::ThreadSafeLogCapture log_;
    test::TempDir cacheFolder_;
    ManualMainLoop manualLoop_;
    test::WaitRecordingLoop loop_{manualLoop_};
    std::shared_ptr<test::RecordingHost> host_ = std::make_shared<test::RecordingHost>();
    std::shared_ptr<GoogleProvider> provider_;
    FakeGoogle* google_ = nullptr;
    WorkerThreads threads_; // joined before the loop goes
};

TEST_F(ProviderTest, AnswersTheDaysLastAskedForAtEveryHandOverAndRequestsFromTheCache) {
    GoogleProvider& provider = Start(SettingsMessage("generated-3@fake", "lifetime-3600", 15));
    const std::string march1 = MessageDateText(EncodeDate(2024, 2, 26));
    const std::string april7 = MessageDateText(EncodeDate(2024, 4, 7));

    // The core asks right after ApplySettings: nothing is held yet, so nothing is sent until the fetch arrives.
    provider.Request(march1, april7);
    EXPECT_TRUE(host_->events_.empty());
    EXPECT_EQ(provider.GetEvent("generated1", ""), std::nullopt);
    EXPECT_EQ(provider.GetId(), "generated-3@fake");

    AwaitHandOver(1);
    ASSERT_EQ(host_->events_.size(), 1u) << "the shown days did not get the fetched events";

    provider.Request(march1, april7);
    ASSERT_EQ(host_->events_.size(), 2u);
    EXPECT_EQ(Rows(host_->events_[1].second), Rows(host_->events_[0].second));
    const auto& [calendarId, events] = host_->events_[0];
    EXPECT_EQ(calendarId, "generated-3@fake");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].eventid, "generated1");
    EXPECT_EQ(events[1].calendarid, "generated-3@fake");
    EXPECT_EQ(events[1].eventdate, EncodeDate(2024, 3, 2));
    EXPECT_EQ(events[1].description, "Generated event 1");
    const std::optional<EventDetails> details = provider.GetEvent("generated1", "");
    ASSERT_TRUE(details);
    EXPECT_EQ(details->Title, "Generated event 1");
    // Older messages name events by their UID.
    EXPECT_EQ(provider.GetEvent("generated1@google.com", "").value_or(EventDetails()).Title, "Generated event 1");
    EXPECT_EQ(details->Reminders, std::nullopt) << "it keeps the calendar's";
    EXPECT_EQ(details->CalendarReminders, std::vector<int>{10})
        << "the calendar's reminders travel with the event for its details";

    provider.Request(MessageDateText(EncodeDate(2023, 1, 1)), MessageDateText(EncodeDate(2023, 1, 31)));
    ASSERT_EQ(host_->events_.size(), 3u);
    EXPECT_EQ(host_->events_[2].first, "generated-3@fake");
    EXPECT_TRUE(host_->events_[2].second.empty());
}

struct IntervalRow {
    const char* name;
    std::optional<int> updateInterval;
    std::chrono::milliseconds expectedWait;
};

class UpdateIntervalTest : public ProviderTest, public ::testing::WithParamInterface<IntervalRow> {};

// The worker sleeps the interval between passes; each pass here is one failed refresh, the cheapest whole pass.
TEST_P(UpdateIntervalTest, PassesAreTheIntervalApart) {
    Start(SettingsMessage("generated-1@fake", "html", GetParam().updateInterval));
    AwaitErrors(1);
    manualLoop_.Advance(GetParam().expectedWait);
    AwaitErrors(2);
    EXPECT_THAT(loop_.Waits(), ElementsAre(GetParam().expectedWait, GetParam().expectedWait));
}

INSTANTIATE_TEST_SUITE_P(Settings, UpdateIntervalTest,
                         ::testing::Values(IntervalRow{"Absent", std::nullopt, 17min},
                                           IntervalRow{"ThirtyMinutes", 30, 30min},
                                           IntervalRow{"ZeroIsOneMinute", 0, 1min},
                                           IntervalRow{"NegativeIsOneMinute", -5, 1min},
                                           IntervalRow{"MoreThanADayIsADay", 65535, 1440min}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProviderTest, AccessTokenIsRefreshedTwoMinutesBeforeItRunsOut) {
    Start(SettingsMessage("generated-1@fake", "lifetime-3600", 29));
    AwaitHandOver(1);
    EXPECT_THAT(Requests(), ElementsAre("POST /token", "GET events"));

    manualLoop_.Advance(29min); // 09:29: the token of 09:00 is good until 09:58
    AwaitPasses(2);
    EXPECT_THAT(Requests(), ElementsAre("GET events"));

    manualLoop_.Advance(29min); // 09:58
    AwaitPasses(3);
    EXPECT_THAT(Requests(), ElementsAre("POST /token", "GET events"));
}

struct NextRefreshRow {
    const char* name;
    const char* expiresIn;
    int secondsLater;
};

class NextRefreshTest : public ::testing::TestWithParam<NextRefreshRow> {};

TEST_P(NextRefreshTest, TwoMinutesBeforeTheLifetimeEnds) {
    const std::int64_t tenOClock = 1709629200; // 2024-03-05 10:00 CET
    EXPECT_EQ(NextRefreshAfter(tenOClock, GetParam().expiresIn), tenOClock + GetParam().secondsLater);
}

INSTANTIATE_TEST_SUITE_P(
    Lifetimes, NextRefreshTest,
    ::testing::Values(NextRefreshRow{"OneHour", "3600", 3480}, NextRefreshRow{"AsGoogleSends", "3599", 3479},
                      NextRefreshRow{"AbsentCountsAs180Seconds", "", 60}, NextRefreshRow{"NoNumber", "soon", 60},
                      NextRefreshRow{"Fraction", "3600.5", 60}, NextRefreshRow{"TooLarge", "99999999999", 60}),
    [](const auto& info) { return std::string(info.param.name); });

// Summer time ends at 03:00 on 25 October 2026 and the hour from 02:00 comes twice. Each token of the fake lives an
// hour; the loop's clock runs from 01:30 summer time to 04:15 winter time, a pass every quarter of an hour.
class AutumnClockChangeTest : public ProviderTest {
protected:
    AutumnClockChangeTest()
        : ProviderTest(EncodeDateTime(2026, 10, 25, 1, 30, 0)) {}
};

TEST_F(AutumnClockChangeTest, NoPassUsesAnExpiredTokenAndNoneIsSkipped) {
    constexpr auto kInterval = 15min;
    constexpr int kPasses = 16;
    Start(SettingsMessage("generated-1@fake", "lifetime-3600", 15));
    std::map<std::string, std::chrono::milliseconds> issuedAt; // each access token: the pass that fetched it
    for (int pass = 1; pass <= kPasses; ++pass) {
        if (pass > 1) {
            manualLoop_.Advance(kInterval);
        }
        AwaitPasses(static_cast<std::size_t>(pass));
        const std::chrono::milliseconds elapsed = (pass - 1) * kInterval;
        const std::string localTime = DateTimeToStr(manualLoop_.Clock().Now());
        bool refreshed = false;
        int fetches = 0;
        for (const json& request : google_->TakeRequests()) {
            if (request["target"] == "/token") {
                refreshed = true;
                continue;
            }
            const std::string token = request["authorization"];
            if (refreshed) {
                issuedAt.try_emplace(token, elapsed);
            }
            ASSERT_TRUE(issuedAt.contains(token)) << localTime << ": a token never issued";
            EXPECT_LT(elapsed - issuedAt[token], 1h) << localTime << ": the token has expired";
            ++fetches;
        }
        EXPECT_EQ(fetches, 1) << localTime << ": the pass fetched nothing";
    }
    EXPECT_NEAR(manualLoop_.Clock().Now(), EncodeDateTime(2026, 10, 25, 4, 15, 0), kOneSecond)
        << "the clock did not go back";
    EXPECT_THAT(loop_.Waits(), ::testing::Each(kInterval));
}

// Asking again with a revoked token cannot succeed: it is reported once, with the token endpoint's whole answer,
// the calendar waits for a new sign-in and its worker ends.
TEST_F(ProviderTest, RevokedTokenIsReportedOnceAndTheWorkerStopsForANewSignIn) {
    Start(SettingsMessage("generated-1@fake", "revoked", 15));
    ASSERT_TRUE(manualLoop_.RunUntil([&] { return !host_->statuses_.empty(); }));
    ASSERT_TRUE(RunUntilLogged("Terminate thread"));
    manualLoop_.Advance(60min);
    manualLoop_.RunPending();

    EXPECT_THAT(host_->statuses_, ElementsAre("generated-1@fake signin-needed"));
    const json answer = {{"error", "invalid_grant"}, {"error_description", "Token has been expired or revoked."}};
    ASSERT_EQ(host_->errors_.size(), 1u);
    EXPECT_EQ(host_->errors_[0].first, "generated-1@fake");
    EXPECT_EQ(json::parse(host_->errors_[0].second), answer) << host_->errors_[0].second;
    EXPECT_THAT(Requests(), ElementsAre("POST /token"));
    EXPECT_TRUE(host_->events_.empty());
}

// Other refusals may pass: the worker keeps trying every pass and never asks for a new sign-in.
TEST_F(ProviderTest, AFailedRefreshThatIsNoRefusalIsTriedAgainEveryPass) {
    Start(SettingsMessage("generated-1@fake", "html", 15));
    AwaitErrors(1);
    manualLoop_.Advance(15min);
    AwaitErrors(2);

    EXPECT_THAT(Requests(), ElementsAre("POST /token", "POST /token"));
    EXPECT_EQ(log_.Count("GENERATE ERROR TO CLIENT"), 2);
    EXPECT_THAT(host_->statuses_, ElementsAre("generated-1@fake server-error ", "generated-1@fake server-error "));
}

TEST_F(ProviderTest, ARotatedRefreshTokenReachesTheHostAndIsUsedFromThenOn) {
    Start(SettingsMessage("generated-1@fake", "rotate", 15));
    AwaitHandOver(1);
    ASSERT_EQ(host_->refreshTokens_.size(), 1u);
    const std::string prefix = "generated-1@fake ";
    ASSERT_THAT(host_->refreshTokens_[0], ::testing::StartsWith(prefix + "1//fake-refresh-"));
    const std::string rotated = host_->refreshTokens_[0].substr(prefix.size());
    google_->TakeRequests();

    // Pass by pass until the access token runs out (after an hour) and is refreshed.
    json refresh;
    for (int pass = 2; pass <= 6 && refresh.is_null(); ++pass) {
        manualLoop_.Advance(15min);
        AwaitPasses(pass);
        for (const json& request : google_->TakeRequests()) {
            if (request["target"] == "/token") {
                refresh = request;
            }
        }
    }

    ASSERT_FALSE(refresh.is_null()) << "no refresh within the token's lifetime";
    EXPECT_THAT(refresh["body"].get<std::string>(), HasSubstr("refresh_token=" + EncodeQueryValue(rotated) + "&"));
    EXPECT_EQ(host_->refreshTokens_.size(), 1u) << "a token that did not change was reported";
    for (const std::string& text : log_.TextsAt("debug")) {
        EXPECT_THAT(text, Not(HasSubstr(rotated)));
    }
}

TEST_F(ProviderTest, SettingsAreLoggedWithoutTheRefreshToken) {
    Start(SettingsMessage("generated-1@fake", "revoked", 15));
    const auto debug = log_.TextsAt("debug");
    const auto settings = std::find_if(debug.begin(), debug.end(),
                                       [](const std::string& text) { return text.starts_with("Settings: "); });
    ASSERT_NE(settings, debug.end());
    EXPECT_THAT(*settings, HasSubstr("generated-1@fake"));
    EXPECT_THAT(*settings, Not(HasSubstr("revoked")));
}

TEST_F(ProviderTest, ACalendarWithItsOwnClientRefreshesWithItAndKeepsItsSecretOutOfTheLog) {
    // The fake knows this client besides the build's; its secret is the same.
    const std::string ownClient = std::string("list-fails.") + test::kFakeClientId;
    json settings = json::parse(SettingsMessage("generated-1@fake", "lifetime-3600", 15));
    settings["clientid"] = ownClient;
    settings["clientsecret"] = test::kFakeClientSecret;
    Start(settings.dump());
    AwaitHandOver(1);

    const json requests = google_->TakeRequests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0]["target"], "/token");
    EXPECT_THAT(requests[0]["body"].get<std::string>(), HasSubstr("client_id=" + ownClient + "&"));
    for (const std::string& text : log_.TextsAt("debug")) {
        EXPECT_THAT(text, Not(HasSubstr(test::kFakeClientSecret)));
    }
}

TEST_F(ProviderTest, FailedFetchIsReportedAndKeepsThePreviousEvents) {
    GoogleProvider& provider = Start(SettingsMessage("once@fake", "lifetime-3600", 15));
    AwaitHandOver(1);
    manualLoop_.Advance(15min);
    FinishPass(15min);
    ASSERT_EQ(host_->errors_.size(), 1u);

    const auto& [calendarId, message] = host_->errors_[0];
    EXPECT_EQ(calendarId, "once@fake");
    EXPECT_THAT(message, HasSubstr("once@fake"));
    EXPECT_THAT(message, HasSubstr("Backend Error"));

    provider.Request(MessageDateText(EncodeDate(2024, 3, 1)), MessageDateText(EncodeDate(2024, 3, 31)));
    ASSERT_EQ(host_->events_.size(), 1u);
    EXPECT_EQ(host_->events_[0].first, "once@fake");
    EXPECT_EQ(host_->events_[0].second.size(), 2u);
    EXPECT_EQ(provider.GetEvent("generated0", "").value_or(EventDetails()).Title, "Generated event 0");

    // The worker lives on and tries again at the next pass.
    manualLoop_.Advance(15min);
    FinishPass(15min);
    EXPECT_EQ(host_->errors_.size(), 2u);
}

struct FaultRow {
    const char* name;
    std::string calendarId;
    json faults;
    bool recovers;                     // the events arrive in the same pass, no error reported
    std::vector<std::string> statuses; // the calendar statuses the pass reports, each once
    std::vector<std::string> requests;
    std::chrono::milliseconds shortestRetry{0};
};

class FaultTest : public ProviderTest, public ::testing::WithParamInterface<FaultRow> {};

// Each row: what the calendar's events requests meet, whether the pass still brings the events without an error,
// and what was asked for. A passing fault asks again for the failed page only.
TEST_P(FaultTest, PassingFaultsAreWaitedOutAndOthersReported) {
    const FaultRow& row = GetParam();
    FakeGoogle::Shared().Drive("faults", {{"calendar", row.calendarId}, {"faults", row.faults}});
    GoogleProvider& provider = Start(SettingsMessage(row.calendarId, "lifetime-3600", 15));
    FinishPass(15min);

    EXPECT_EQ(host_->errors_.empty(), row.recovers);
    for (const auto& [calendarId, message] : host_->errors_) {
        EXPECT_THAT(message, Not(HasSubstr("ya29."))) << "a token reached the error";
    }
    std::vector<std::string> statuses;
    for (const std::string& status : row.statuses) {
        statuses.push_back(row.calendarId + " " + status);
    }
    EXPECT_EQ(host_->statuses_, statuses);
    host_->events_.clear();
    provider.Request(MessageDateText(EncodeDate(2024, 3, 1)), MessageDateText(EncodeDate(2024, 3, 31)));
    EXPECT_EQ(host_->events_.size(), row.recovers ? 1u : 0u);
    EXPECT_EQ(Requests(), row.requests);
    const auto waits = loop_.Waits();
    if (row.shortestRetry.count() > 0) {
        ASSERT_GE(waits.size(), 2u);
        EXPECT_GE(waits.front(), row.shortestRetry) << "Retry-After was not honoured";
    }
    for (const auto wait : waits) {
        EXPECT_LE(wait, 15min);
    }
}

const std::vector<std::string> kOnePage = {"POST /token", "GET events"};
const std::vector<std::string> kOnePageTwice = {"POST /token", "GET events", "GET events"};

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultTest,
    ::testing::Values(FaultRow{"TooManyRequestsWithRetryAfter",
                               "generated-11@fake",
                               json::array({{{"status", 429}, {"retryAfter", "120"}}}),
                               true,
                               {"server-error 429 backendError", "synced"},
                               kOnePageTwice,
                               120s},
                      FaultRow{"RateLimitExceeded",
                               "generated-12@fake",
                               json::array({{{"status", 403}, {"reason", "rateLimitExceeded"}}}),
                               true,
                               {"server-error 403 rateLimitExceeded", "synced"},
                               kOnePageTwice},
                      FaultRow{"UserRateLimitExceeded",
                               "generated-13@fake",
                               json::array({{{"status", 403}, {"reason", "userRateLimitExceeded"}}}),
                               true,
                               {"server-error 403 userRateLimitExceeded", "synced"},
                               kOnePageTwice},
                      FaultRow{"ServiceUnavailable",
                               "generated-14@fake",
                               json::array({{{"status", 503}}}),
                               true,
                               {"server-error 503 backendError", "synced"},
                               kOnePageTwice},
                      FaultRow{"ConnectionClosed",
                               "generated-15@fake",
                               json::array({{{"close", true}}}),
                               true,
                               {"offline", "synced"},
                               kOnePageTwice},
                      FaultRow{"SecondPageFails",
                               "generated-2100@fake",
                               json::array({{{"status", 500}, {"after", 1}}}),
                               true,
                               {"server-error 500 backendError", "synced"},
                               {"POST /token", "GET events", "GET events", "GET events", "GET events"}},
                      FaultRow{"UnauthorizedOnce",
                               "generated-16@fake",
                               json::array({{{"status", 401}}}),
                               true,
                               {"synced"},
                               {"POST /token", "GET events", "POST /token", "GET events"}},
                      FaultRow{"UnauthorizedTwice",
                               "generated-17@fake",
                               json::array({{{"status", 401}}, {{"status", 401}}}),
                               false,
                               {"server-error 401 backendError"},
                               {"POST /token", "GET events", "POST /token", "GET events"}},
                      FaultRow{"Forbidden",
                               "generated-18@fake",
                               json::array({{{"status", 403}, {"reason", "forbidden"}}}),
                               false,
                               {"server-error 403 forbidden"},
                               kOnePage},
                      FaultRow{"RateLimitedEveryTime",
                               "generated-19@fake",
                               json::array({json{{"status", 429}}, json{{"status", 429}}, json{{"status", 429}},
                                            json{{"status", 429}}, json{{"status", 429}}, json{{"status", 429}}}),
                               false,
                               {"server-error 429 backendError"},
                               {"POST /token", "GET events", "GET events", "GET events", "GET events", "GET events",
                                "GET events"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProviderTest, AlarmsDueInOneTickArriveInReverseListOrder) {
    // Events 4 and 32 both start on 5 March at 10:00; the list holds 4 first, 32 last.
    Start(SettingsMessage("generated-33@fake", "lifetime-3600", 600));
    AwaitHandOver(1);

    manualLoop_.Advance(49min + 40s);
    EXPECT_TRUE(host_->alarms_.empty());
    manualLoop_.Advance(20s); // the tick of 09:50
    ASSERT_EQ(host_->alarms_.size(), 2u);
    EXPECT_EQ(host_->alarms_[0].eventId, "generated32");
    EXPECT_EQ(host_->alarms_[1].eventId, "generated4");
    for (const test::ReceivedAlarm& alarm : host_->alarms_) {
        EXPECT_EQ(alarm.calendarId, "generated-33@fake");
        EXPECT_NEAR(alarm.alarmTime, EncodeDateTime(2024, 3, 5, 9, 50, 0), kOneSecond / 1000);
        EXPECT_NEAR(alarm.occurrenceStart, EncodeDateTime(2024, 3, 5, 10, 0, 0), kOneSecond / 1000);
    }
}

// The new scheduler is built on the worker a moment before the hand-over; what the old one reported meanwhile must
// not come again, and what falls due later must still come.
TEST_F(ProviderTest, AlarmsAreReportedOnceAcrossAHandOver) {
    Start(SettingsMessage("generated-33@fake", "lifetime-3600", 50));
    AwaitHandOver(1);
    // A change long past, so that the second pass hands over a new cache.
    google_->Drive("changes", {{"calendar", "generated-33@fake"},
                               {"items",
                                {{{"id", "past1"},
                                  {"iCalUID", "past1@google.com"},
                                  {"status", "confirmed"},
                                  {"start", {{"dateTime", "2020-01-01T10:00:00+01:00"}}},
                                  {"end", {{"dateTime", "2020-01-01T11:00:00+01:00"}}}}}}});
    manualLoop_.Advance(50min); // 09:50: the tick reports both alarms, and the second pass fetches
    AwaitHandOver(2);
    ASSERT_EQ(host_->alarms_.size(), 2u);

    manualLoop_.Advance(1min);
    EXPECT_EQ(host_->alarms_.size(), 2u) << "an alarm was reported twice";
    manualLoop_.Advance(23h + 59min); // 09:50 on 6 March: event 5
    ASSERT_EQ(host_->alarms_.size(), 3u);
    EXPECT_EQ(host_->alarms_[2].eventId, "generated5");
}

json SeriesEvent(const std::string& id, const std::string& start, const std::string& rule) {
    return {{"id", id},
            {"iCalUID", id + "@google.com"},
            {"status", "confirmed"},
            {"summary", id},
            {"start", {{"dateTime", start}, {"timeZone", "Europe/Berlin"}}},
            {"end", {{"dateTime", start}, {"timeZone", "Europe/Berlin"}}},
            {"recurrence", {rule}},
            {"reminders", {{"useDefault", true}}}};
}

// The alarm times the host received, as local "day hh:mm" texts, in order.
std::vector<std::string> AlarmTimes(const std::vector<test::ReceivedAlarm>& alarms) {
    std::vector<std::string> times;
    for (const auto& alarm : alarms) {
        const DateParts date = DecodeDate(alarm.alarmTime);
        const TimeParts time = DecodeTime(alarm.alarmTime);
        times.push_back(std::to_string(date.day) + " " + std::to_string(time.hour) + ":" + std::to_string(time.minute));
    }
    return times;
}

// A calendar that never changes after its first fetch: the series are rolled forward by the scheduler itself, and
// a daily and an hourly one remind every time for a week (the calendar's default: a popup 10 minutes ahead).
TEST_F(ProviderTest, AnUnchangedCalendarRemindsOfItsSeriesForAWeek) {
    FakeGoogle::Shared().Drive("changes",
                               {{"calendar", "generated-0@fake"},
                                {"items",
                                 {SeriesEvent("daily", "2024-03-01T10:00:00+01:00", "RRULE:FREQ=DAILY"),
                                  SeriesEvent("hourly", "2024-03-01T10:30:00+01:00", "RRULE:FREQ=HOURLY")}}});
    Start(SettingsMessage("generated-0@fake", "lifetime-3600", 1440));
    AwaitHandOver(1);
    manualLoop_.Advance(7 * 24h);

    std::vector<std::string> expected;
    for (int hour = 0; hour < 7 * 24; ++hour) {
        const TDateTime at = kStart + 20 * kOneMinute + hour * kOneHour;
        expected.push_back(std::to_string(DecodeDate(at).day) + " " + std::to_string(DecodeTime(at).hour) + ":20");
        if (hour % 24 == 0) {
            expected.push_back(std::to_string(DecodeDate(at).day) + " 9:50");
        }
    }
    std::vector<std::string> received = AlarmTimes(host_->alarms_);
    std::sort(received.begin(), received.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(received, expected);
    EXPECT_EQ(log_.CountHandOvers(), 1) << "the calendar changed after all";
}

TEST_F(ProviderTest, ProviderReleasedMidRequestAbandonsItAndTouchesNothing) {
    // The fake answers "slow@fake" after a minute: the worker can only end in time by abandoning the request.
    FakeGoogle slowGoogle({"--slow-seconds", "60"});
    Start(SettingsMessage("slow@fake", "lifetime-3600", 15), slowGoogle);
    ASSERT_TRUE(manualLoop_.RunUntil([&] {
        const auto requests = Requests();
        return std::find(requests.begin(), requests.end(), "GET events") != requests.end();
    }));

    provider_.reset();
    ASSERT_TRUE(RunUntilLogged("Terminate thread")) << "the worker waited for the answer";
    const auto debug = log_.TextsAt("debug");
    const auto position = [&debug](const std::string& text) {
        return std::find(debug.begin(), debug.end(), text) - debug.begin();
    };
    EXPECT_LT(position("Plugin Destroy"), position("Received Signal of End Thread"));
    EXPECT_LT(position("Received Signal of End Thread"), position("Exit Thread slow@fake"));
    EXPECT_LT(position("Exit Thread slow@fake"), static_cast<std::ptrdiff_t>(debug.size()));
    EXPECT_TRUE(host_->errors_.empty());
    EXPECT_TRUE(host_->events_.empty());
}

// The ids and titles the provider answers for March 2024, one "id title" per occurrence, "@date" for a series.
std::vector<std::string> MarchEvents(GoogleProvider& provider, test::RecordingHost& host) {
    host.events_.clear();
    provider.Request(MessageDateText(EncodeDate(2024, 3, 1)), MessageDateText(EncodeDate(2024, 3, 31)));
    std::vector<std::string> events;
    for (const auto& [calendarId, answer] : host.events_) {
        for (const Occurrence& occurrence : answer) {
            events.push_back(occurrence.eventid + " " + occurrence.description);
        }
    }
    std::sort(events.begin(), events.end());
    return events;
}

// The events stored by one run are shown by the next before any answer from Google: here the Calendar API cannot be
// reached.
TEST_F(ProviderTest, StoredEventsAreShownAtTheNextStartWithoutTheNetwork) {
    Start(SettingsMessage("generated-3@fake", "lifetime-3600", 15));
    AwaitHandOver(1);
    Release();
    const int handedOver = log_.CountHandOvers();

    test::ScopedEnv noApi("PELLMARA_GOOGLE_API_URL", "https://127.0.0.1:9");
    GoogleProvider& provider = Start(SettingsMessage("generated-3@fake", "lifetime-3600", 15));
    ASSERT_TRUE(manualLoop_.RunUntil([&] { return log_.CountHandOvers() > handedOver; }));
    EXPECT_THAT(
        MarchEvents(provider, *host_),
        ElementsAre("generated0 Generated event 0", "generated1 Generated event 1", "generated2 Generated event 2"));
    FinishPass(15min);
    ASSERT_EQ(host_->errors_.size(), 1u);
    EXPECT_THAT(host_->errors_[0].second, HasSubstr("127.0.0.1:9"));
    EXPECT_EQ(MarchEvents(provider, *host_).size(), 3u) << "a failed pass dropped the stored events";
    EXPECT_THAT(Requests(), ElementsAre("POST /token"));
}

TEST_F(ProviderTest, ADamagedStoreIsIgnoredAndReplacedAfterTheFetch) {
    const StoredGoogleEvents cache(cacheFolder_.Path() / "pellmara");
    cacheFolder_.Write(std::filesystem::relative(cache.FileOf("generated-2@fake"), cacheFolder_.Path()),
                       R"({"version":1,"calendarid":"generated-2@fake","document":{"items":[{"id":)");
    GoogleProvider& provider = Start(SettingsMessage("generated-2@fake", "lifetime-3600", 15));
    AwaitHandOver(1);
    EXPECT_EQ(MarchEvents(provider, *host_).size(), 2u);
    const auto stored = cache.Load("generated-2@fake");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->Count(), 2);
    EXPECT_THAT(stored->SyncToken, ::testing::StartsWith("sync."));
}

// A pass whose events could not be stored stores them at the next pass, though nothing changed in between.
TEST_F(ProviderTest, EventsThatCouldNotBeStoredAreStoredByTheNextPass) {
    const std::filesystem::path blocker = cacheFolder_.Write("pellmara", "a file where the folder belongs");
    const StoredGoogleEvents cache(cacheFolder_.Path() / "pellmara");
    Start(SettingsMessage("generated-2@fake", "lifetime-3600", 15));
    AwaitHandOver(1);
    std::filesystem::remove(blocker);
    EXPECT_FALSE(cache.Load("generated-2@fake").has_value());

    manualLoop_.Advance(15min);
    AwaitPasses(2);
    const auto stored = cache.Load("generated-2@fake");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->Count(), 2);
}

// Between changes the events' texts are left to the stored file; when it is gone, the next change fetches all again.
TEST_F(ProviderTest, AChangeAfterTheStoredEventsWentFetchesAllEventsAgain) {
    const std::string calendarId = "generated-8@fake"; // only this test changes this calendar
    const StoredGoogleEvents cache(cacheFolder_.Path() / "pellmara");
    GoogleProvider& provider = Start(SettingsMessage(calendarId, "lifetime-3600", 15));
    AwaitHandOver(1);
    google_->TakeRequests();
    std::filesystem::remove(cache.FileOf(calendarId));

    google_->Drive("changes", {{"calendar", calendarId},
                               {"items",
                                {{{"id", "generated1"},
                                  {"status", "confirmed"},
                                  {"summary", "Renamed"},
                                  {"start", {{"dateTime", "2024-03-02T12:00:00+01:00"}}},
                                  {"end", {{"dateTime", "2024-03-02T13:00:00+01:00"}}}}}}});
    manualLoop_.Advance(15min);
    AwaitHandOver(2);
    const auto requests = google_->TakeRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_THAT(requests[0]["target"].get<std::string>(), HasSubstr("syncToken"));
    EXPECT_THAT(requests[1]["target"].get<std::string>(), Not(HasSubstr("syncToken")));
    const auto events = MarchEvents(provider, *host_);
    EXPECT_EQ(events.size(), 8u);
    EXPECT_THAT(events, IsSupersetOf({"generated0 Generated event 0", "generated1 Renamed"}));
    const auto stored = cache.Load(calendarId);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->Count(), 8);
}

TEST_F(ProviderTest, LaterPassesApplyOnlyTheChanges) {
    // A daily series of five from 4 March; only this test changes this calendar.
    const std::string calendarId = "generated-7@fake";
    const json series = {{"id", "series1"},
                         {"iCalUID", "series1@google.com"},
                         {"status", "confirmed"},
                         {"summary", "Daily"},
                         {"start", {{"dateTime", "2024-03-04T08:00:00+01:00"}, {"timeZone", "Europe/Berlin"}}},
                         {"end", {{"dateTime", "2024-03-04T08:15:00+01:00"}, {"timeZone", "Europe/Berlin"}}},
                         {"recurrence", {"RRULE:FREQ=DAILY;COUNT=5"}}};
    google_ = &FakeGoogle::Shared();
    google_->Drive("changes", {{"calendar", calendarId}, {"items", {series}}});
    GoogleProvider& provider = Start(SettingsMessage(calendarId, "lifetime-3600", 15));
    AwaitHandOver(1);
    EXPECT_EQ(MarchEvents(provider, *host_).size(), 7u + 5u);
    EXPECT_THAT(Requests(), ElementsAre("POST /token", "GET events"));

    const auto timed = [](const std::string& id, const std::string& summary, const std::string& day) {
        return json{{"id", id},
                    {"iCalUID", id + "@google.com"},
                    {"status", "confirmed"},
                    {"summary", summary},
                    {"start", {{"dateTime", "2024-03-" + day + "T12:00:00+01:00"}}},
                    {"end", {{"dateTime", "2024-03-" + day + "T13:00:00+01:00"}}}};
    };
    const json cancelledInstance = {
        {"id", "series1_20240306T070000Z"},
        {"status", "cancelled"},
        {"recurringEventId", "series1"},
        {"originalStartTime", {{"dateTime", "2024-03-06T08:00:00+01:00"}, {"timeZone", "Europe/Berlin"}}}};
    google_->Drive("changes", {{"calendar", calendarId},
                               {"items",
                                {timed("added1", "Added", "20"),
                                 timed("generated1", "Renamed", "02"),
                                 {{"id", "generated2"}, {"status", "cancelled"}},
                                 cancelledInstance}}});
    manualLoop_.Advance(15min);
    AwaitHandOver(2);
    const auto requests = google_->TakeRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_THAT(requests[0]["target"].get<std::string>(), HasSubstr("&syncToken=sync.1."));
    const auto events = MarchEvents(provider, *host_);
    EXPECT_THAT(events, IsSupersetOf({"added1 Added", "generated1 Renamed"}));
    EXPECT_EQ(std::count(events.begin(), events.end(), "series1 Daily"), 4) << "the cancelled instance stays";
    EXPECT_EQ(std::count(events.begin(), events.end(), "generated2 Generated event 2"), 0);
    EXPECT_EQ(events.size(), 6u + 1u + 4u);

    // Nothing changed: one small request, nothing handed over, nothing stored anew.
    const int handedOver = log_.CountHandOvers();
    manualLoop_.Advance(15min);
    AwaitPasses(3);
    EXPECT_THAT(Requests(), ElementsAre("GET events"));
    EXPECT_EQ(log_.CountHandOvers(), handedOver);

    // Google forgot the token: one full sync, which lists the same events, so nothing is handed over.
    google_->Drive("expire", {{"calendar", calendarId}});
    manualLoop_.Advance(15min);
    AwaitPasses(4);
    const auto afterExpiry = google_->TakeRequests();
    ASSERT_EQ(afterExpiry.size(), 2u);
    EXPECT_THAT(afterExpiry[0]["target"].get<std::string>(), HasSubstr("syncToken"));
    EXPECT_THAT(afterExpiry[1]["target"].get<std::string>(), Not(HasSubstr("syncToken")));
    EXPECT_EQ(log_.CountHandOvers(), handedOver);
    EXPECT_EQ(MarchEvents(provider, *host_), events);
    EXPECT_TRUE(host_->errors_.empty());

    // A day after the last full sync the next pass is a full one again; what it lists changed is handed over.
    google_->Drive("changes", {{"calendar", calendarId}, {"items", {timed("added1", "Added (moved)", "21")}}});
    manualLoop_.Advance(24h);
    AwaitHandOver(3);
    const auto daily = google_->TakeRequests();
    ASSERT_FALSE(daily.empty());
    EXPECT_THAT(daily.back()["target"].get<std::string>(), Not(HasSubstr("syncToken")));
    EXPECT_THAT(MarchEvents(provider, *host_), IsSupersetOf({"added1 Added (moved)"}));
}

struct OddAnswerRow {
    const char* name;
    std::string body;
    bool fullSync; // met by a full listing (the sync token expired) rather than by the listing of changes
};

class OddAnswerTest : public ProviderTest, public ::testing::WithParamInterface<OddAnswerRow> {};

// A 200 answer that cannot be used is an error of its pass, and the tray tip tells it: the events stay as they were,
// shown and stored.
TEST_P(OddAnswerTest, KeepsTheEventsAndReportsABadAnswer) {
    const OddAnswerRow& row = GetParam();
    const int count = row.fullSync ? 21 : 20; // a calendar of each kind, so that expiring one spares the other
    const std::string calendarId = "generated-" + std::to_string(count) + "@fake";
    const StoredGoogleEvents cache(cacheFolder_.Path() / "pellmara");
    GoogleProvider& provider = Start(SettingsMessage(calendarId, "lifetime-3600", 15));
    AwaitHandOver(1);
    ASSERT_EQ(MarchEvents(provider, *host_).size(), static_cast<std::size_t>(count));
    json fault = {{"status", 200}, {"body", row.body}};
    if (row.fullSync) {
        google_->Drive("expire", {{"calendar", calendarId}});
        fault["after"] = 1; // the listing of changes meets the expiry first
    }
    google_->Drive("faults", {{"calendar", calendarId}, {"faults", json::array({fault})}});
    host_->statuses_.clear();

    manualLoop_.Advance(15min);
    FinishPass(15min);

    EXPECT_EQ(host_->statuses_, std::vector<std::string>{calendarId + " server-error badAnswer"});
    ASSERT_EQ(host_->errors_.size(), 1u);
    EXPECT_THAT(host_->errors_[0].second, HasSubstr(calendarId));
    EXPECT_EQ(MarchEvents(provider, *host_).size(), static_cast<std::size_t>(count));
    const auto stored = cache.Load(calendarId);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->Count(), count);
}

const std::string kNoItems = R"({"kind":"calendar#events","etag":"\"p3\"","summary":"x"})";
const std::string kTooDeep =
    R"({"kind":"calendar#events","items":[],"x":)" + std::string(300, '[') + std::string(300, ']') + "}";

INSTANTIATE_TEST_SUITE_P(
    Answers, OddAnswerTest,
    ::testing::Values(OddAnswerRow{"ChangesWithoutItems", kNoItems, false},
                      OddAnswerRow{"ListingWithoutItems", kNoItems, true},
                      OddAnswerRow{"ItemsAnObject", R"({"kind":"calendar#events","items":{}})", true},
                      OddAnswerRow{"ItemsNull", R"({"kind":"calendar#events","items":null})", false},
                      OddAnswerRow{"Truncated", R"({"kind":"calendar#events","items":[{"id":"generated0")", true},
                      OddAnswerRow{"NoObject", "[]", false}, OddAnswerRow{"TooDeep", kTooDeep, true},
                      OddAnswerRow{"EmptyListingWithoutSyncToken", R"({"kind":"calendar#events","items":[]})", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A listing that ends as Google ends one may empty a calendar of many events; the log says so.
TEST_F(ProviderTest, AWholeListingWithoutEventsEmptiesTheCalendar) {
    const std::string calendarId = "generated-22@fake";
    GoogleProvider& provider = Start(SettingsMessage(calendarId, "lifetime-3600", 15));
    AwaitHandOver(1);
    google_->Drive("expire", {{"calendar", calendarId}});
    const json emptied = {{"kind", "calendar#events"}, {"items", json::array()}, {"nextSyncToken", "sync.0.emptied"}};
    google_->Drive("faults",
                   {{"calendar", calendarId}, {"faults", {{{"status", 200}, {"body", emptied.dump()}, {"after", 1}}}}});

    manualLoop_.Advance(15min);
    AwaitHandOver(2);

    EXPECT_TRUE(MarchEvents(provider, *host_).empty());
    EXPECT_THAT(log_.TextsAt("warning"), Contains(HasSubstr("holds none of its 22 events: all are removed")));
}

struct RetryAfterRow {
    const char* name;
    std::string calendarId;
    json fault;
    std::string status;           // what the tray tip shows while the worker waits
    std::chrono::seconds atLeast; // between the failed request and the next
};

class RetryAfterTest : public ProviderTest, public ::testing::WithParamInterface<RetryAfterRow> {};

// The server's Retry-After holds whatever the update interval, and a rate limit or an overloaded server is no
// network failure, body or not.
TEST_P(RetryAfterTest, TheNextRequestWaitsAsAskedAndTheTipTellsWhy) {
    const RetryAfterRow& row = GetParam();
    FakeGoogle::Shared().Drive("faults", {{"calendar", row.calendarId}, {"faults", json::array({row.fault})}});
    Start(SettingsMessage(row.calendarId, "lifetime-3600", 15));

    const std::vector<std::chrono::seconds> times = EventsRequestTimes(2);

    ASSERT_EQ(times.size(), 2u);
    EXPECT_GE(times[1] - times[0], row.atLeast);
    EXPECT_EQ(host_->statuses_,
              (std::vector<std::string>{row.calendarId + " " + row.status, row.calendarId + " synced"}));
}

// The HTTP date two hours after the fixture's start: the start is 2024-03-05 09:00 in the test's zone.
std::string TwoHoursAfterStart() {
    const test::SettableClock clock(kStart);
    const std::time_t when = clock.UtcMilliseconds() / 1000 + 2 * 60 * 60 + 1;
    std::tm utc{};
    gmtime_r(&when, &utc);
    static constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays.at(utc.tm_wday), utc.tm_mday,
                  kMonths.at(utc.tm_mon), utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text.data();
}

INSTANTIATE_TEST_SUITE_P(Answers, RetryAfterTest,
                         ::testing::Values(RetryAfterRow{"SecondsBeyondTheInterval",
                                                         "generated-23@fake",
                                                         {{"status", 429}, {"retryAfter", "3600"}},
                                                         "server-error 429 backendError",
                                                         3600s},
                                           RetryAfterRow{"HttpDate",
                                                         "generated-24@fake",
                                                         {{"status", 503}, {"retryAfter", TwoHoursAfterStart()}},
                                                         "server-error 503 backendError",
                                                         7200s},
                                           RetryAfterRow{"RateLimitWithoutBody",
                                                         "generated-25@fake",
                                                         {{"status", 429}, {"retryAfter", "1800"}, {"body", ""}},
                                                         "server-error 429",
                                                         1800s},
                                           RetryAfterRow{"UnavailableWithoutBody",
                                                         "generated-26@fake",
                                                         {{"status", 503}, {"body", ""}},
                                                         "server-error 503",
                                                         0s}),
                         [](const auto& info) { return std::string(info.param.name); });

// A fault that goes on is asked about less and less: the ladder climbs over the passes, and once past its last rung a
// pass asks once. A Retry-After beyond the interval delays the next pass too.
TEST_F(ProviderTest, AFaultThatGoesOnIsAskedAboutOncePerPassAfterTheLadder) {
    const std::string calendarId = "generated-27@fake";
    json faults = json::array();
    for (int fault = 0; fault < 7; ++fault) {
        faults.push_back({{"status", 503}, {"body", ""}});
    }
    faults.push_back({{"status", 503}, {"body", ""}, {"retryAfter", "7200"}});
    google_ = &FakeGoogle::Shared();
    google_->Drive("faults", {{"calendar", calendarId}, {"faults", faults}});
    Start(SettingsMessage(calendarId, "lifetime-3600", 15));

    // The first pass: the request and five retries. Then a request per pass, each pass at least the interval apart
    // and the one after the Retry-After two hours.
    const std::vector<std::chrono::seconds> times = EventsRequestTimes(9);

    ASSERT_EQ(times.size(), 9u);
    EXPECT_EQ(times[5] - times[0] < 15min, true) << "the retries of the first pass";
    EXPECT_GE(times[6] - times[5], 15min);
    EXPECT_GE(times[7] - times[6], 15min);
    EXPECT_GE(times[8] - times[7], 2h) << "the next pass came before the Retry-After";
    EXPECT_THAT(host_->statuses_.back(), calendarId + " synced");
}

// Stopping a worker in a listing that never ends: the page under way may finish, no other is asked for.
TEST_F(ProviderTest, ReleasedDuringEndlessPagingAsksForNoFurtherPage) {
    Start(SettingsMessage("endless@fake", "lifetime-3600", 15));
    std::size_t pages = 0;
    ASSERT_TRUE(manualLoop_.RunUntil([&] {
        const auto requests = Requests();
        pages += static_cast<std::size_t>(std::count(requests.begin(), requests.end(), "GET events"));
        return pages >= 5;
    }));

    const auto stopped = std::chrono::steady_clock::now();
    provider_.reset();
    ASSERT_TRUE(RunUntilLogged("Terminate thread"));
    RecordProperty(
        "StopMilliseconds",
        static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopped).count()));

    const auto after = Requests();
    EXPECT_LE(std::count(after.begin(), after.end(), "GET events"), 1);
    EXPECT_TRUE(host_->errors_.empty());
}

TEST(GoogleCacheTest, CalendarEventsAndAlarmsComeFromOneDocument) {
    // "items" comes first: the calendar's members after it must still be read.
    const std::string document = R"({"kind":"calendar#events","items":[
        {"id":"a","iCalUID":"a@google.com","summary":"Standup","reminders":{"useDefault":true},
         "start":{"dateTime":"2024-03-05T10:00:00+01:00"},"end":{"dateTime":"2024-03-05T10:15:00+01:00"}}],
        "summary":"Work","timeZone":"Europe/Berlin","defaultReminders":[{"method":"popup","minutes":10}]})";
    const test::SettableClock clock(kStart);
    const ProviderCache cache = BuildGoogleCache(document, clock);

    EXPECT_EQ(cache.Calendar->Summary, "Work");
    EXPECT_EQ(cache.Calendar->Events, cache.Events.get());
    ASSERT_EQ(cache.Events->Count(), 1);
    EXPECT_EQ(cache.Events->Items(0).ICalUID, "a@google.com");
    ASSERT_EQ(cache.Alarms->AlarmList().size(), 1u);
    EXPECT_NEAR(cache.Alarms->AlarmList()[0].AlarmTime, EncodeDateTime(2024, 3, 5, 9, 50, 0), kOneSecond / 1000);
}

TEST(GoogleCacheTest, AnEventWithAnUnreadableDateIsLeftOutAndTheRestBuilds) {
    const test::SettableClock clock(kStart);
    const ProviderCache cache = BuildGoogleCache(
        R"({"summary":"Work","items":[{"id":"a","iCalUID":"a@google.com","start":{"dateTime":"2024-13-45T99:00"}},)"
        R"({"id":"b","iCalUID":"b@google.com","start":{"dateTime":"2024-03-05T10:00:00+01:00"}}]})",
        clock);
    ASSERT_EQ(cache.Events->Count(), 1);
    EXPECT_EQ(cache.Events->Items(0).ICalUID, "b@google.com");
}

struct BadDocumentRow {
    const char* name;
    std::string document;
};

class BadDocumentTest : public ::testing::TestWithParam<BadDocumentRow> {};

TEST_P(BadDocumentTest, BuildsNothing) {
    const test::SettableClock clock(kStart);
    EXPECT_ANY_THROW(BuildGoogleCache(GetParam().document, clock));
}

INSTANTIATE_TEST_SUITE_P(Documents, BadDocumentTest,
                         ::testing::Values(BadDocumentRow{"HtmlPage", "<html><body>Error 502</body></html>"},
                                           BadDocumentRow{"Truncated", R"({"items":[{"id":"a")"},
                                           BadDocumentRow{"NestedTooDeeply", R"({"items":[],"x":)" +
                                                                                 std::string(100000, '[') +
                                                                                 std::string(100000, ']') + "}"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pellmara
