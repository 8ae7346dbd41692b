/*
 * Checks which reminders an event holds after ReminderPolicy::Apply has run over its calendar, and
 * that AlarmScheduler then raises alarms to match. The table-driven test builds one event and one
 * calendar from a row, applies the row's choice and compares the resulting list, including whether
 * there is a list at all. The second test applies a default and then muting to the same calendar,
 * building a new scheduler after each step because the alarms are read from the changed events.
 */
#include "eventfactory.h"
#include "fakes/manual_main_loop.h"
#include "model/alarmscheduler.h"
#include "model/reminderpolicy.h"

#include <gtest/gtest.h>
#include <optional>

namespace pellmara::test {
namespace {

// A list the row names; absent: the event names no reminders (the calendar has no defaults).
struct ListRow {
    // A value-initialised row is a list that exists but has no items, which differs from having no
    // list.
    bool present = true;
    bool useDefault = false;
    std::vector<Reminder> items;
};
// With present false, MakeList returns a null pointer instead of an empty ReminderList. The policy
// treats the two alike when it has a default to give, but without a choice each stays as it was.
const ListRow kNone{false, false, {}};
const ListRow kEmpty{};
const ListRow kCalendarDefaults{true, true, {}};

// The optional separates no choice from a default of 0 minutes, which is a real reminder at the
// start of the event.
struct PolicyRow {
    const char* name;
    ListRow own;
    ListRow calendarDefaults;
    std::optional<int> defaultMinutes;
    bool muted;
    ListRow expected; // what the event holds afterwards
};

class ReminderPolicyTest : public ::testing::TestWithParam<PolicyRow> {};

std::unique_ptr<ReminderList> MakeList(const ListRow& row) {
    return row.present ? Reminders(row.items, row.useDefault) : nullptr;
}

TEST_P(ReminderPolicyTest, GivesTheEventTheRemindersThatApply) {
    const PolicyRow& row = GetParam();
    CalendarEventList events;
    CalendarInfo calendar;
    calendar.Events = &events;
    calendar.DefaultReminders = MakeList(row.calendarDefaults);
    CalendarEvent& event =
        events.Add(TimedEvent("meeting", EncodeDateTime(2020, 1, 15, 10, 0, 0), EncodeDateTime(2020, 1, 15, 11, 0, 0)));
    event.Reminders = MakeList(row.own);
    // The address is kept so that the last check can tell an untouched list from an equal copy.
    const ReminderList* before = event.Reminders.get();

    ReminderPolicy(row.defaultMinutes, row.muted).Apply(calendar);

    // This has to stop the test on a mismatch, since the code below dereferences the list.
    ASSERT_EQ(event.Reminders != nullptr, row.expected.present);
    if (!row.expected.present) {
        return;
    }
    EXPECT_EQ(event.Reminders->UseDefault, row.expected.useDefault);
    std::vector<Reminder> items;
    for (const auto& reminder : *event.Reminders) {
        items.push_back(*reminder);
    }
    EXPECT_EQ(items, row.expected.items);
    // Applies where the row expects its own list back without muting, as in OwnPopupIsKept. Muted
    // rows are left out because an empty list may be replaced by another empty one.
    if (!row.muted && row.own.present && row.expected.items == row.own.items &&
        row.expected.useDefault == row.own.useDefault) {
        EXPECT_EQ(event.Reminders.get(), before) << "reminders the choice does not change stay the event's own";
    }
}

// The default applies where no popup is in force, and it replaces the whole list: an email at 30
// with a default of 15 ends as a popup at 15 alone. For an event on calendar defaults, the
// calendar's own list decides whether there is a popup. Muting gives an empty list even where the
// event had none, and it wins over a default.
const PolicyRow kPolicyRows[] = {
    {"NoChoiceLeavesAnEventWithoutReminders", kEmpty, kNone, std::nullopt, false, kEmpty},
    {"NoChoiceLeavesAnEventThatNamesNone", kNone, kNone, std::nullopt, false, kNone},
    {"DefaultGoesToAnEventWithoutReminders", kEmpty, kNone, 10, false, {true, false, {{"popup", 10}}}},
    {"DefaultAtTheStart", kEmpty, kNone, 0, false, {true, false, {{"popup", 0}}}},
    {"DefaultGoesToAnEventThatNamesNone", kNone, kNone, 60, false, {true, false, {{"popup", 60}}}},
    {"OwnPopupIsKept",
     {true, false, {{"popup", 5}, {"email", 30}}},
     kNone,
     10,
     false,
     {true, false, {{"popup", 5}, {"email", 30}}}},
    {"EmailOnlyTakesTheDefault", {true, false, {{"email", 30}}}, kNone, 15, false, {true, false, {{"popup", 15}}}},
    {"KeptCalendarDefaultsWithAPopupStay",
     kCalendarDefaults,
     {true, false, {{"popup", 30}}},
     10,
     false,
     kCalendarDefaults},
    {"KeptCalendarDefaultsWithoutAPopupTakeTheDefault",
     kCalendarDefaults,
     {true, false, {{"email", 30}}},
     10,
     false,
     {true, false, {{"popup", 10}}}},
    {"KeptButMissingCalendarDefaultsTakeTheDefault", kCalendarDefaults, kNone, 5, false, {true, false, {{"popup", 5}}}},
    {"MutedSilencesTheEventsOwn", {true, false, {{"popup", 5}}}, kNone, std::nullopt, true, kEmpty},
    {"MutedSilencesTheCalendarDefaults", kCalendarDefaults, {true, false, {{"popup", 30}}}, std::nullopt, true, kEmpty},
    {"MutedSilencesAnEventThatNamesNone", kNone, kNone, std::nullopt, true, kEmpty},
    {"MutedWinsOverTheDefault", kEmpty, kNone, 10, true, kEmpty},
};
INSTANTIATE_TEST_SUITE_P(Rows, ReminderPolicyTest, ::testing::ValuesIn(kPolicyRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The scheduler built after the choice was applied raises what the choice says, for single and repeating events.
TEST(ReminderPolicy, TheAlarmsFollowTheAppliedChoice) {
    const TDateTime now = EncodeDateTime(2020, 1, 14, 9, 0, 0);
    const SettableClock clock(now);
    CalendarEventList events;
    CalendarInfo calendar;
    calendar.Events = &events;
    // An empty list lets the policy's 10 minutes apply here, while the event named own keeps its
    // popup at 5.
    events.Add(TimedEvent("plain", now + kOneHour, now + 2 * kOneHour)).Reminders = Reminders({});
    events.Add(TimedEvent("daily", now + 2 * kOneHour, now + 3 * kOneHour, {"RRULE:FREQ=DAILY"})).Reminders =
        Reminders({});
    events.Add(TimedEvent("own", now + 3 * kOneHour, now + 4 * kOneHour)).Reminders = Reminders({{"popup", 5}});

    ReminderPolicy(10, false).Apply(calendar);
    std::vector<std::pair<std::string, TDateTime>> alarms;
    const AlarmScheduler scheduler(calendar, clock);
    for (const DueAlarm& alarm : scheduler.AlarmList()) {
        alarms.emplace_back(alarm.EventId, alarm.AlarmTime);
    }
    EXPECT_NE(std::find_if(alarms.begin(), alarms.end(),
                           [&](const auto& alarm) {
                               // The event starts at 10:00, so its alarm is due at 09:50; both
                               // sides are compared as Unix milliseconds rather than as raw
                               // TDateTime sums.
                               return alarm.first == "plain" &&
                                      ToUnixMilliseconds(alarm.second) ==
                                          ToUnixMilliseconds(now + kOneHour - 10 * kOneMinute);
                           }),
              alarms.end());
    // A lower bound, because the number of occurrences listed depends on how far ahead the
    // scheduler looks.
    EXPECT_GE(std::count_if(alarms.begin(), alarms.end(), [](const auto& alarm) { return alarm.first == "daily"; }), 2)
        << "today's and tomorrow's occurrences";
    EXPECT_EQ(std::count_if(alarms.begin(), alarms.end(), [](const auto& alarm) { return alarm.first == "own"; }), 1);

    // The lists now hold the popups from the first call, so this also shows that muting removes
    // reminders the policy gave earlier.
    ReminderPolicy(10, true).Apply(calendar);
    EXPECT_TRUE(AlarmScheduler(calendar, clock).AlarmList().empty()) << "a muted calendar raises nothing";
}

} // namespace
} // namespace pellmara::test
