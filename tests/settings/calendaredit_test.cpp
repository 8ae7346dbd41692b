#include "fakes/tablerows.h"
#include "settings/calendaredit.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace pellmara {
namespace {

std::unique_ptr<CalendarEntry> Calendar(const std::string& name) {
    auto calendar = std::make_unique<CalendarEntry>();
    calendar->calendarname = name;
    calendar->calendarid = name + "@x";
    return calendar;
}

CalendarEntries Live(std::initializer_list<const char*> names) {
    CalendarEntries live;
    for (const char* name : names) {
        live.push_back(Calendar(name));
    }
    return live;
}

std::vector<std::string> Names(const CalendarEntries& calendars) {
    std::vector<std::string> names;
    for (const auto& calendar : calendars) {
        names.push_back(calendar->calendarname);
    }
    return names;
}

// The core finds its calendars by their record: those that stay keep it, whatever the window did around them.
TEST(CalendarEdit, KeptCalendarsKeepTheirRecordsAndTheWindowsChanges) {
    CalendarEntries live = Live({"Work", "Gone", "Home"});
    CalendarEntry* work = live[0].get();
    CalendarEntry* home = live[2].get();
    CalendarEdit edit(live);
    EXPECT_EQ(edit.Origin(*edit.Entries()[2]), home);
    edit.Entries().erase(edit.Entries().begin() + 1);
    edit.Entries()[0]->mutereminders = true;
    edit.Entries()[1]->defaultreminder = 10;
    edit.Entries().push_back(Calendar("New"));
    EXPECT_EQ(edit.Origin(*edit.Entries()[2]), nullptr);

    edit.Apply(live);

    EXPECT_EQ(Names(live), (std::vector<std::string>{"Work", "Home", "New"}));
    EXPECT_EQ(live[0].get(), work);
    EXPECT_EQ(live[1].get(), home);
    EXPECT_TRUE(work->mutereminders);
    EXPECT_EQ(home->defaultreminder, 10);
    EXPECT_EQ(Names(edit.Entries()), Names(live)) << "the working list stays for a retry";
    EXPECT_NE(live[2].get(), edit.Entries()[2].get());
}

// A save that fails puts every record back as it was, in its place.
TEST(CalendarEdit, RevertRestoresTheLiveListAndItsValues) {
    CalendarEntries live = Live({"Work", "Home"});
    const std::vector<const CalendarEntry*> records{live[0].get(), live[1].get()};
    CalendarEdit edit(live);
    edit.Entries().erase(edit.Entries().begin());
    edit.Entries()[0]->mutereminders = true;
    edit.Entries().push_back(Calendar("New"));

    edit.Apply(live);
    edit.Revert(live);

    ASSERT_EQ(Names(live), (std::vector<std::string>{"Work", "Home"}));
    EXPECT_EQ(live[0].get(), records[0]);
    EXPECT_EQ(live[1].get(), records[1]);
    EXPECT_FALSE(live[1]->mutereminders);

    edit.Apply(live); // OK again, once the file can be written
    EXPECT_EQ(Names(live), (std::vector<std::string>{"Home", "New"}));
    EXPECT_EQ(live[0].get(), records[1]);
    EXPECT_TRUE(live[0]->mutereminders);
}

struct SignInRow {
    const char* name;
    // What the core did to the live record while the window was open (empty: nothing).
    std::string coreToken;
    bool coreSignInNeeded;
    // What the window did to its copy: a new sign-in gives a token and clears the mark.
    std::string windowToken;
    // The record after OK.
    std::string token;
    bool signInNeeded;
};

class CalendarEditSignInTest : public testing::TestWithParam<SignInRow> {};

TEST_P(CalendarEditSignInTest, TheSignInIsTheCoresUnlessTheWindowSignedInAgain) {
    const SignInRow& row = GetParam();
    CalendarEntries live = Live({"Work"});
    live[0]->refreshcode = "1//old";
    live[0]->signinneeded = !row.windowToken.empty();
    CalendarEdit edit(live);
    if (!row.coreToken.empty()) {
        live[0]->refreshcode = row.coreToken;
    }
    live[0]->signinneeded = live[0]->signinneeded || row.coreSignInNeeded;
    if (!row.windowToken.empty()) {
        edit.Entries()[0]->refreshcode = row.windowToken;
        edit.Entries()[0]->signinneeded = false;
    }
    edit.Entries()[0]->mutereminders = true;

    edit.Apply(live);

    EXPECT_EQ(live[0]->refreshcode, row.token);
    EXPECT_EQ(live[0]->signinneeded, row.signInNeeded);
    EXPECT_TRUE(live[0]->mutereminders);
}

const SignInRow kSignInRows[] = {
    {"NothingChanged", "", false, "", "1//old", false},
    {"TokenRotatedMeanwhile", "1//rotated", false, "", "1//rotated", false},
    {"SignInRefusedMeanwhile", "", true, "", "1//old", true},
    {"SignedInAgainInTheWindow", "", false, "1//renewed", "1//renewed", false},
};

INSTANTIATE_TEST_SUITE_P(Rows, CalendarEditSignInTest, testing::ValuesIn(kSignInRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pellmara
