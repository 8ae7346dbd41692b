#include "eventfactory.h"
#include "fakes/manual_main_loop.h"
#include "model/alarmscheduler.h"

#include <gtest/gtest.h>

namespace pellmara::test {
namespace {

// Now is Tuesday 14 January 2020, 09:00 local time.
class AlarmEventsTest : public testing::Test {
protected:
    using Pair = std::pair<std::int64_t, std::int64_t>;

    AlarmEventsTest() { calendar_.Events = &events_; }

    CalendarEvent& Add(std::unique_ptr<CalendarEvent> event, std::vector<Reminder> reminders, bool useDefault = false) {
        event->Reminders = Reminders(std::move(reminders), useDefault);
        return events_.Add(std::move(event));
    }

    // Alarm time and occurrence start of each record, to the millisecond.
    static std::vector<Pair> Times(const std::vector<DueAlarm>& records) {
        std::vector<Pair> times;
        for (const auto& record : records) {
            times.emplace_back(ToUnixMilliseconds(record.AlarmTime), ToUnixMilliseconds(record.EventStart));
        }
        return times;
    }

    static Pair Expected(TDateTime alarmTime, TDateTime eventStart) {
        return {ToUnixMilliseconds(alarmTime), ToUnixMilliseconds(eventStart)};
    }

    static TDateTime At(int day, int hour, int minute = 0, int second = 0) {
        return EncodeDateTime(2020, 1, day, hour, minute, second);
    }

    const TDateTime kNow = At(14, 9);
    SettableClock clock_{kNow};
    CalendarInfo calendar_;
    CalendarEventList events_;
};

TEST_F(AlarmEventsTest, PopupRemindersOfASingleEventGiveOneRecordEach) {
    Add(TimedEvent("meeting", At(15, 10), At(15, 11)), {{"popup", 10}, {"email", 30}, {"popup", 60}});
    const AlarmScheduler alarms(calendar_, clock_);
    ASSERT_EQ(alarms.AlarmList().size(), 2U);
    EXPECT_EQ(alarms.AlarmList()[0].EventId, "meeting");
    EXPECT_EQ(Times(alarms.AlarmList()),
              (std::vector<Pair>{Expected(At(15, 9, 50), At(15, 10)), Expected(At(15, 9), At(15, 10))}));
}

TEST_F(AlarmEventsTest, PastAlarmsAndEventsWithoutRemindersGiveNothing) {
    Add(TimedEvent("started", kNow - 5 * kOneMinute, kNow + kOneHour), {{"popup", 0}});
    Add(TimedEvent("soon", kNow + 5 * kOneMinute, kNow + kOneHour), {{"popup", 10}});
    events_.Add(TimedEvent("no-reminders", kNow + kOneHour, kNow + 2 * kOneHour));
    Add(TimedEvent("email-only", kNow + kOneHour, kNow + 2 * kOneHour), {{"email", 10}});
    EXPECT_TRUE(AlarmScheduler(calendar_, clock_).AlarmList().empty());
}

TEST_F(AlarmEventsTest, AnAlarmDueExactlyNowIsStillToCome) {
    Add(TimedEvent("now", kNow + kOneHour, kNow + 2 * kOneHour), {{"popup", 60}});
    EXPECT_EQ(AlarmScheduler(calendar_, clock_).AlarmList().size(), 1U);
}

TEST_F(AlarmEventsTest, UseDefaultTakesTheCalendarsReminders) {
    calendar_.DefaultReminders = Reminders({{"popup", 30}});
    Add(TimedEvent("defaults", At(15, 10), At(15, 11)), {{"popup", 5}}, true);
    const AlarmScheduler alarms(calendar_, clock_);
    EXPECT_EQ(Times(alarms.AlarmList()), (std::vector<Pair>{Expected(At(15, 9, 30), At(15, 10))}));
}

TEST_F(AlarmEventsTest, ADailySeriesGivesTheOccurrencesOfTheNextTwoDays) {
    Add(TimedEvent("daily", At(1, 8), At(1, 8, 30), {"RRULE:FREQ=DAILY"}), {{"popup", 10}});
    const AlarmScheduler alarms(calendar_, clock_);
    EXPECT_EQ(Times(alarms.AlarmList()),
              (std::vector<Pair>{Expected(At(15, 7, 50), At(15, 8)), Expected(At(16, 7, 50), At(16, 8))}));
}

TEST_F(AlarmEventsTest, ASeriesThreeDaysAwayWaitsForALaterBuild) {
    Add(TimedEvent("weekly", At(3, 10), At(3, 11), {"RRULE:FREQ=WEEKLY"}), {{"popup", 10}});
    EXPECT_TRUE(AlarmScheduler(calendar_, clock_).AlarmList().empty());
    clock_.Set(At(15, 12));
    EXPECT_EQ(AlarmScheduler(calendar_, clock_).AlarmList().size(), 1U);
}

TEST_F(AlarmEventsTest, ALongLeadTimeReachesPastTheTwoDays) {
    // A yearly series on 21 January 10:00 with a reminder a week ahead: due today at 10:00.
    Add(TimedEvent("anniversary", EncodeDateTime(2015, 1, 21, 10, 0, 0), EncodeDateTime(2015, 1, 21, 11, 0, 0),
                   {"RRULE:FREQ=YEARLY"}),
        {{"popup", 7 * 24 * 60}});
    const AlarmScheduler alarms(calendar_, clock_);
    EXPECT_EQ(Times(alarms.AlarmList()), (std::vector<Pair>{Expected(At(14, 10), At(21, 10))}));
}

TEST_F(AlarmEventsTest, ChangedCancelledAndExcludedOccurrencesAreReplaced) {
    auto& series = Add(
        TimedEvent("daily", At(1, 8), At(1, 8, 30), {"RRULE:FREQ=DAILY", "EXDATE;TZID=Europe/Berlin:20200116T080000"}),
        {{"popup", 10}});
    events_.Add(CancelledInstance(series, At(15, 8)));
    Add(ChangedInstance(series, At(17, 8), At(16, 12), At(16, 13)), {{"popup", 15}});
    clock_.Set(At(14, 23));
    const AlarmScheduler alarms(calendar_, clock_);
    EXPECT_EQ(Times(alarms.AlarmList()), (std::vector<Pair>{Expected(At(16, 11, 45), At(16, 12))}));
}

TEST_F(AlarmEventsTest, AMalformedRuleIsLoggedAndTheOtherEventsStillCount) {
    CapturedLog log;
    Add(TimedEvent("bad", At(1, 8), At(1, 9), {"RRULE:FREQ=DAILY;UNTIL=20201399"}), {{"popup", 10}});
    Add(TimedEvent("good", At(15, 10), At(15, 11)), {{"popup", 10}});
    const AlarmScheduler alarms(calendar_, clock_);
    ASSERT_EQ(alarms.AlarmList().size(), 1U);
    EXPECT_EQ(alarms.AlarmList()[0].EventId, "good");
    EXPECT_EQ(log.Warnings().size(), 1U);
}

TEST_F(AlarmEventsTest, ACalendarWithoutEventsHasNoAlarms) {
    calendar_.Events = nullptr;
    EXPECT_TRUE(AlarmScheduler(calendar_, clock_).AlarmList().empty());
}

TEST_F(AlarmEventsTest, DueAlarmsAreTakenOnceLastRecordFirst) {
    Add(TimedEvent("a", At(14, 10), At(14, 11)), {{"popup", 0}, {"popup", 30}});
    Add(TimedEvent("b", At(14, 10), At(14, 11)), {{"popup", 0}});
    AlarmScheduler alarms(calendar_, clock_);
    EXPECT_EQ(alarms.TakeDueAlarms(At(14, 9, 59, 55)).size(), 1U); // a 09:30
    const auto due = alarms.TakeDueAlarms(At(14, 10, 0, 15));
    ASSERT_EQ(due.size(), 2U);
    EXPECT_EQ(due[0].EventId, "b");
    EXPECT_EQ(due[1].EventId, "a");
    EXPECT_TRUE(alarms.AlarmList().empty());
    EXPECT_TRUE(alarms.TakeDueAlarms(At(14, 10, 0, 35)).empty());
}

TEST_F(AlarmEventsTest, ARebuildLosesNoAlarmThatFellDueSinceTheLastCheck) {
    Add(TimedEvent("a", At(14, 10), At(14, 11)), {{"popup", 0}});
    Add(TimedEvent("series", At(1, 10), At(1, 11), {"RRULE:FREQ=DAILY"}), {{"popup", 0}});
    AlarmScheduler old(calendar_, clock_);
    EXPECT_TRUE(old.TakeDueAlarms(At(14, 9, 59, 55)).empty());
    clock_.Set(At(14, 10, 0, 5)); // the new event list arrives between two checks
    const AlarmScheduler rebuilt(calendar_, clock_, old.ReportedThrough());
    EXPECT_EQ(Times(rebuilt.AlarmList()),
              (std::vector<Pair>{Expected(At(14, 10), At(14, 10)), Expected(At(14, 10), At(14, 10)),
                                 Expected(At(15, 10), At(15, 10)), Expected(At(16, 10), At(16, 10))}));
}

TEST_F(AlarmEventsTest, AlarmsTakenBeforeARebuildAreNotBuiltAgain) {
    Add(TimedEvent("a", At(14, 10), At(14, 11)), {{"popup", 0}});
    AlarmScheduler old(calendar_, clock_);
    clock_.Set(At(14, 10, 0, 5));
    EXPECT_EQ(old.TakeDueAlarms(clock_.Now()).size(), 1U);
    EXPECT_TRUE(AlarmScheduler(calendar_, clock_, old.ReportedThrough()).AlarmList().empty());
}

} // namespace
} // namespace pellmara::test
