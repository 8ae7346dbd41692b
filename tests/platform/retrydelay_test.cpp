/*
 * Checks how long to wait before a failed request is tried again, and the HTTP date parsing this
 * relies on. The first table turns date texts into UTC seconds or a refusal. The second feeds
 * attempt numbers and Retry-After texts to RetryDelay. The current time and the random share are
 * passed in as arguments, so every row has one exact answer.
 */
#include "fakes/tablerows.h"
#include "platform/httpdate.h"
#include "platform/workercontrol.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace pellmara {
namespace {

using namespace std::chrono_literals;

// 1994-11-06 08:49:37 UTC, the example of the HTTP standard.
constexpr std::int64_t kExample = 784111777;

struct HttpDateRow {
    const char* name;
    std::string text;
    // nullopt means the text must be refused.
    std::optional<std::int64_t> utc;
};

class HttpDateTest : public ::testing::TestWithParam<HttpDateRow> {};

TEST_P(HttpDateTest, ReadsTheThreeFormsAndNothingElse) {
    EXPECT_EQ(HttpDateToUtcSeconds(GetParam().text), GetParam().utc);
}

// Two-digit years are placed in a century: 94 becomes 1994 and 38 becomes 2038. The refused rows
// each spoil one thing, such as 29 February in 2023, which is no leap year.
INSTANTIATE_TEST_SUITE_P(
    Texts, HttpDateTest,
    ::testing::Values(HttpDateRow{"ImfFixdate", "Sun, 06 Nov 1994 08:49:37 GMT", kExample},
                      HttpDateRow{"Rfc850", "Sunday, 06-Nov-94 08:49:37 GMT", kExample},
                      HttpDateRow{"Asctime", "Sun Nov  6 08:49:37 1994", kExample},
                      HttpDateRow{"LeapDay", "Thu, 29 Feb 2024 00:00:00 GMT", 1709164800},
                      HttpDateRow{"Rfc850NewCentury", "Friday, 01-Jan-38 00:00:00 GMT", 2145916800},
                      HttpDateRow{"NoLeapDay", "Thu, 29 Feb 2023 00:00:00 GMT", std::nullopt},
                      HttpDateRow{"LowerCaseMonth", "Sun, 06 nov 1994 08:49:37 GMT", std::nullopt},
                      HttpDateRow{"HourOutOfRange", "Sun, 06 Nov 1994 24:49:37 GMT", std::nullopt},
                      HttpDateRow{"OtherZone", "Sun, 06 Nov 1994 08:49:37 CET", std::nullopt},
                      HttpDateRow{"TrailingText", "Sun, 06 Nov 1994 08:49:37 GMT; x", std::nullopt},
                      HttpDateRow{"Seconds", "120", std::nullopt}, HttpDateRow{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct RetryRow {
    const char* name;
    // Counts from 1, the first rung of the ladder.
    int attempt;
    std::string retryAfter;
    // The share of the rung to wait, from 0.0 for none to 1.0 for all of it.
    double random01;
    std::chrono::milliseconds delay;
};

class RetryDelayTest : public ::testing::TestWithParam<RetryRow> {};

// The update interval is 15 minutes; "now" is the standard's example date.
TEST_P(RetryDelayTest, LadderWithJitterAndTheServersWaitHonouredWhole) {
    const RetryRow& row = GetParam();
    EXPECT_EQ(RetryDelay(row.attempt, 15min, row.retryAfter, kExample, row.random01), row.delay);
}

// The rungs double from 1 s, so attempt 4 has 8 s and a share of 0.5 gives 4 s. Attempt 30 is held
// at the 15 minute interval. The server's wait may exceed that interval, as 3600 s does, but stops
// at 24 h. A date counts from now: 10:49:37 less 08:49:37 is 2 h. Past dates and unusable texts
// leave the ladder's own delay.
INSTANTIATE_TEST_SUITE_P(
    Rows, RetryDelayTest,
    ::testing::Values(RetryRow{"FirstRungWholeShare", 1, "", 1.0, 1s}, RetryRow{"FourthRungHalfShare", 4, "", 0.5, 4s},
                      RetryRow{"LadderStopsAtTheInterval", 30, "", 1.0, 15min},
                      RetryRow{"SecondsLongerThanTheJitter", 1, "120", 0.5, 120s},
                      RetryRow{"SecondsBeyondTheInterval", 1, "3600", 0.0, 3600s},
                      RetryRow{"DateBeyondTheInterval", 1, "Sun, 06 Nov 1994 10:49:37 GMT", 0.0, 2h},
                      RetryRow{"DatePast", 3, "Sun, 06 Nov 1994 08:00:00 GMT", 0.5, 2s},
                      RetryRow{"NoNumberNoDate", 2, "soon", 1.0, 2s}, RetryRow{"NegativeSeconds", 2, "-5", 1.0, 2s},
                      RetryRow{"AtMostADay", 1, "999999999", 0.0, 24h}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pellmara
