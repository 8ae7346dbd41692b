/*
 * Runs two tables of rows through the functions that classify calendar settings. One table builds
 * pairs of entries and asks whether both mean the same calendar; the other hands over a source
 * string and asks whether it is fetched as a subscription or refused as an address. The rows share
 * no state, so a new case is one more row.
 */
#include "fakes/tablerows.h"
#include "settings/calendarentry.h"

#include <gtest/gtest.h>
#include <string>

namespace pellmara {
namespace {

// A calendar id, the account (empty in files of older versions) and the user's own OAuth client (empty: the build's).
struct Calendar {
    std::string id;
    std::string account;
    std::string client;

    CalendarEntry Entry() const {
        CalendarEntry entry;
        entry.calendarid = id;
        entry.account = account;
        entry.clientid = client;
        return entry;
    }
};

// The configured entry goes first into the comparison; in these rows it is the only side that ever
// lacks an account.
struct SameCalendarRow {
    const char* name;
    Calendar configured;
    Calendar added;
    bool same;
};

class SameCalendarTest : public testing::TestWithParam<SameCalendarRow> {};

TEST_P(SameCalendarTest, IsTheCalendarOfTheAccountOrOfTheClientForOlderEntries) {
    EXPECT_EQ(IsSameCalendar(GetParam().configured.Entry(), GetParam().added.Entry()), GetParam().same);
}

// In "OlderEntryOfAnotherClient" the ids agree and the configured account is empty, so the clients
// are compared: "own.apps" against the empty one differs, and the answer is false.
const SameCalendarRow kSameCalendarRows[] = {
    {"SameAccount", {"me@x", "me@x", ""}, {"me@x", "me@x", ""}, true},
    {"OtherAccount", {"family@group", "me@x", ""}, {"family@group", "you@y", ""}, false},
    {"OtherCalendar", {"me@x", "me@x", ""}, {"holidays@group", "me@x", ""}, false},
    // A file of an older version names no account: the calendar and the client that signed it in decide.
    {"OlderEntryOfTheBuildClient", {"me@x", "", ""}, {"me@x", "me@x", ""}, true},
    {"OlderEntryOfTheSameOwnClient", {"me@x", "", "own.apps"}, {"me@x", "me@x", "own.apps"}, true},
    {"OlderEntryOfAnotherClient", {"me@x", "", "own.apps"}, {"me@x", "me@x", ""}, false},
    {"OlderEntryOfAnotherCalendar", {"me@x", "", ""}, {"family@group", "me@x", ""}, false},
};

// gtest wants these names unique within the table and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, SameCalendarTest, testing::ValuesIn(kSameCalendarRows),
                         [](const auto& info) { return std::string(info.param.name); });

struct SourceRow {
    const char* name;
    const char* source;
    bool subscription; // fetched as an address
    bool unsupported;  // refused: an address of another scheme
};

class SourceKindTest : public testing::TestWithParam<SourceRow> {};

TEST_P(SourceKindTest, AddressesOfAnyCaseAreFetchedAndOtherSchemesRefused) {
    EXPECT_EQ(IsSubscriptionSource(GetParam().source), GetParam().subscription);
    EXPECT_EQ(IsUnsupportedAddress(GetParam().source), GetParam().unsupported);
}

const SourceRow kSourceRows[] = {
    {"Https", "https://example.org/team.ics", true, false},
    {"HttpsUpperCase", "HTTPS://example.org/team.ics", true, false},
    {"Webcal", "webcal://example.org/team.ics", true, false},
    {"WebcalMixedCase", "WebCal://example.org/team.ics", true, false},
    {"Http", "http://example.org/team.ics", false, true},
    {"HttpUpperCase", "HTTP://example.org/team.ics", false, true},
    {"Ftp", "ftp://example.org/team.ics", false, true},
    {"AbsolutePath", "/home/me/team.ics", false, false},
    {"RelativePath", "team.ics", false, false},
    {"PathWithSchemeLikePart", "/home/me/a://b.ics", false, false},
    {"SchemeStartingWithADigit", "1http://example.org", false, false},
    {"HttpsWithoutSlashes", "https:example.org", false, false},
};

INSTANTIATE_TEST_SUITE_P(Rows, SourceKindTest, testing::ValuesIn(kSourceRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pellmara
