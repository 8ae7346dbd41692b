/*
 * Checks which alarms a scheduler builds from a calendar's events and when it hands them out. In
 * the fixture the calendar points at an event list and the clock is set by hand: a test adds
 * events, constructs the scheduler, then looks at AlarmList or passes check times to
 * TakeDueAlarms. RollingTest instead runs one scheduler through a simulated week for each row of a
 * table. Times count in days, so 1 is a day and kOneHour a fraction of it.
 */
#include "eventfactory.h"
#include "fakes/manual_main_loop.h"
#include "model/alarmscheduler.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace pellmara::test {
namespace {

// Now is Tuesday 14 January 2020, 09:00 local time.
class AlarmEventsTest : public testing::Test {
protected:
    using Pair = std::pair<std::int64_t, std::int64_t>;

    AlarmEventsTest() { calendar_.Events = &events_; }

    // Replaces the event's reminders before handing it to the list. The returned reference must
    // survive further adds, since a test builds changed occurrences from a series after adding
    // another event.
    CalendarEvent& Add(std::unique_ptr<CalendarEvent> event, std::vector<Reminder> reminders, bool useDefault = false) {
        event->Reminders = Reminders(std::move(reminders), useDefault);
        return events_.Add(std::move(event));
    }

    // Alarm time and occurrence start of each record, to the millisecond.
    static std::vector<Pair> Times(const std::vector<DueAlarm>& records) {
        // Whole milliseconds compare exactly, where sums of day fractions may differ in their last
        // bits.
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

    // Must stay above clock_, which is initialised from it.
    const TDateTime kNow = At(14, 9);
    SettableClock clock_{kNow};
    CalendarInfo calendar_;
    CalendarEventList events_;
};

TEST_F(AlarmEventsTest, PopupRemindersOfASingleEventGiveOneRecordEach) {
    // The email reminder gives no record. The other two follow the order of the reminders, not of
    // time: 09:50 comes before 09:00.
    Add(TimedEvent("meeting", At(15, 10), At(15, 11)), {{"popup", 10}, {"email", 30}, {"popup", 60}});
    const AlarmScheduler alarms(calendar_, clock_);
    ASSERT_EQ(alarms.AlarmList().size(), 2U);
    EXPECT_EQ(alarms.AlarmList()[0].EventId, "meeting");
    EXPECT_EQ(Times(alarms.AlarmList()),
              (std::vector<Pair>{Expected(At(15, 9, 50), At(15, 10)), Expected(At(15, 9), At(15, 10))}));
}

TEST_F(AlarmEventsTest, PastAlarmsAndEventsWithoutRemindersGiveNothing) {
    // This alarm was due at 07:00 and its event ended at 08:00.
    Add(TimedEvent("ended", kNow - 2 * kOneHour, kNow - kOneHour), {{"popup", 0}});
    // This event runs until 10:00, but its alarm fell due 13 hours ago, further back than the half
    // day the scheduler looks.
    Add(TimedEvent("long-ago", kNow - 13 * kOneHour, kNow + kOneHour), {{"popup", 0}});
    events_.Add(TimedEvent("no-reminders", kNow + kOneHour, kNow + 2 * kOneHour));
    Add(TimedEvent("email-only", kNow + kOneHour, kNow + 2 * kOneHour), {{"email", 10}});
    EXPECT_TRUE(AlarmScheduler(calendar_, clock_).AlarmList().empty());
}

TEST_F(AlarmEventsTest, AnAlarmDueExactlyNowIsStillToCome) {
    // 10:00 less 60 minutes is exactly 09:00, so the limit at the present moment is inclusive.
    Add(TimedEvent("now", kNow + kOneHour, kNow + 2 * kOneHour), {{"popup", 60}});
    EXPECT_EQ(AlarmScheduler(calendar_, clock_).AlarmList().size(), 1U);
}

TEST_F(AlarmEventsTest, UseDefaultTakesTheCalendarsReminders) {
    calendar_.DefaultReminders = Reminders({{"popup", 30}});
    // The event's own 5 minutes must be ignored: the calendar's 30 give 09:30.
    Add(TimedEvent("defaults", At(15, 10), At(15, 11)), {{"popup", 5}}, true);
    const AlarmScheduler alarms(calendar_, clock_);
    EXPECT_EQ(Times(alarms.AlarmList()), (std::vector<Pair>{Expected(At(15, 9, 30), At(15, 10))}));
}

TEST_F(AlarmEventsTest, ADailySeriesGivesTheOccurrencesOfTheNextTwoDays) {
    // Two days from now end on the 16th at 09:00. Today's occurrence is over and the alarm of the
    // 17th at 07:50 lies beyond, which leaves the 15th and the 16th.
    Add(TimedEvent("daily", At(1, 8), At(1, 8, 30), {"RRULE:FREQ=DAILY"}), {{"popup", 10}});
    const AlarmScheduler alarms(calendar_, clock_);
    EXPECT_EQ(Times(alarms.AlarmList()),
              (std::vector<Pair>{Expected(At(15, 7, 50), At(15, 8)), Expected(At(16, 7, 50), At(16, 8))}));
}

TEST_F(AlarmEventsTest, ASeriesThreeDaysAwayWaitsForALaterBuild) {
    // The series falls on the 3rd, 10th and 17th. From the 14th at 09:00 the alarm of the 17th at
    // 09:50 is over three days off; from the 15th at 12:00 it is less than two.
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
    // The occurrence is a week off though its alarm is an hour away, so occurrences must be
    // searched as far ahead as the window plus the lead time.
    const AlarmScheduler alarms(calendar_, clock_);
    EXPECT_EQ(Times(alarms.AlarmList()), (std::vector<Pair>{Expected(At(14, 10), At(21, 10))}));
}

TEST_F(AlarmEventsTest, ChangedCancelledAndExcludedOccurrencesAreReplaced) {
    // The EXDATE removes the 16th at 08:00. It is given in Berlin time, which matches the local
    // times of At because the tests run in that zone.
    auto& series = Add(
        TimedEvent("daily", At(1, 8), At(1, 8, 30), {"RRULE:FREQ=DAILY", "EXDATE;TZID=Europe/Berlin:20200116T080000"}),
        {{"popup", 10}});
    events_.Add(CancelledInstance(series, At(15, 8)));
    // The occurrence of the 17th moves to the 16th at 12:00, inside the window, and brings its own
    // 15 minutes instead of the series' 10: 11:45.
    Add(ChangedInstance(series, At(17, 8), At(16, 12), At(16, 13)), {{"popup", 15}});
    // From 23:00 on the 14th the window ends at 23:00 on the 16th, so the regular alarm of the
    // 17th cannot appear and hide a mistake.
    clock_.Set(At(14, 23));
    const AlarmScheduler alarms(calendar_, clock_);
    EXPECT_EQ(Times(alarms.AlarmList()), (std::vector<Pair>{Expected(At(16, 11, 45), At(16, 12))}));
}

TEST_F(AlarmEventsTest, AMalformedRuleIsLoggedAndTheOtherEventsStillCount) {
    // Must exist before the scheduler, whose construction logs the warning.
    CapturedLog log;
    // The UNTIL names month 13 and day 99, which is no date.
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
    // The list holds a 10:00, a 09:30 and b 10:00. The first check takes the middle one; the
    // second takes the rest from the back, so b comes before a.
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
    // The old scheduler has reported through 09:59:55. Building from there, not from the clock's
    // 10:00:05, keeps both alarms of 10:00. The window reaches the 16th at 10:00:05 and so just
    // includes that day's occurrence.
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
    // The alarm of 10:00 lies before the reported time of 10:00:05. Without that argument the look
    // back of half a day would build it again, as the event runs until 11:00.
    EXPECT_TRUE(AlarmScheduler(calendar_, clock_, old.ReportedThrough()).AlarmList().empty());
}

// The program was off: an alarm that fell due in the last half day is still handed out while its occurrence has not
// ended; one taken late after its occurrence ended is not.
TEST_F(AlarmEventsTest, AFirstSchedulerHandsOutWhatFellDueWhileTheProgramWasOff) {
    // Due at 07:50 and under way until 10:00, so it is handed out. The next was due at 06:00 and
    // runs until 09:10, so it is too; the third ended at 07:00 and is not.
    Add(TimedEvent("running", kNow - kOneHour, kNow + kOneHour), {{"popup", 10}});
    Add(TimedEvent("over-soon", kNow - 3 * kOneHour, kNow + 10 * kOneMinute), {{"popup", 0}});
    Add(TimedEvent("over", kNow - 3 * kOneHour, kNow - 2 * kOneHour), {{"popup", 0}});
    AlarmScheduler alarms(calendar_, clock_);
    const auto due = alarms.TakeDueAlarms(kNow);
    ASSERT_EQ(due.size(), 2U);
    EXPECT_EQ(due[0].EventId, "over-soon");
    EXPECT_EQ(due[1].EventId, "running");
    EXPECT_TRUE(alarms.TakeDueAlarms(kNow + kOneHour).empty());
}

TEST_F(AlarmEventsTest, ALateAlarmIsDroppedOnceItsOccurrenceHasEnded) {
    // The alarm is still ahead when the scheduler is built. At 10:40 the event has been over for
    // ten minutes, so the record is removed from the list without being returned.
    Add(TimedEvent("short", At(14, 10), At(14, 10, 30)), {{"popup", 0}});
    AlarmScheduler alarms(calendar_, clock_);
    // The machine slept from before 10:00 until 10:40.
    EXPECT_TRUE(alarms.TakeDueAlarms(At(14, 10, 40)).empty());
    EXPECT_TRUE(alarms.AlarmList().empty());
}

TEST_F(AlarmEventsTest, AnAlarmOfAnEventWithoutDurationIsHandedOutAtTheNextCheck) {
    // Start and end are both 10:00, so at the check of 10:00:20 the event is already over.
    // Dropping strictly by the end time would lose this reminder.
    Add(TimedEvent("instant", At(14, 10), At(14, 10)), {{"popup", 0}});
    AlarmScheduler alarms(calendar_, clock_);
    EXPECT_EQ(alarms.TakeDueAlarms(At(14, 10, 0, 20)).size(), 1U);
}

// The machine slept from 10:00 to 13:00: the first check after it hands out, once, the reminders that fell due
// meanwhile for occurrences still under way, and none of those that have ended.
TEST_F(AlarmEventsTest, AResumeHandsOutWhatFellDueAsleepOnce) {
    // The alarms of workshop and call were both due at 10:50, but by 13:00 the call is over. Of
    // the hourly series only 12:30 is still running, until 13:15; the occurrence of 11:30 ended at
    // 12:15.
    Add(TimedEvent("workshop", At(14, 11), At(14, 16)), {{"popup", 10}});
    Add(TimedEvent("call", At(14, 11), At(14, 11, 30)), {{"popup", 10}});
    Add(TimedEvent("hourly", At(1, 9, 30), At(1, 10, 15), {"RRULE:FREQ=HOURLY"}), {{"popup", 5}});
    AlarmScheduler alarms(calendar_, clock_);
    // Regular checks up to the sleep take the alarm of 09:25, so it cannot turn up in the result
    // below.
    for (TDateTime now = kNow; now < At(14, 10); now += 20 * kOneSecond) {
        alarms.TakeDueAlarms(now);
    }
    std::vector<std::string> due;
    for (const DueAlarm& alarm : alarms.TakeDueAlarms(At(14, 13))) {
        // The minutes are printed without padding, hence 11:0 in the expected text.
        due.push_back(alarm.EventId + " " + std::to_string(DecodeTime(alarm.EventStart).hour) + ":" +
                      std::to_string(DecodeTime(alarm.EventStart).minute));
    }
    // The order among the records is not what this test is about.
    std::sort(due.begin(), due.end());
    EXPECT_EQ(due, (std::vector<std::string>{"hourly 12:30", "workshop 11:0"}));
    EXPECT_TRUE(alarms.TakeDueAlarms(At(14, 13, 0, 20)).empty());
}

// One series with the alarms expected from a week of checks; the name becomes the test's name.
struct RollingRow {
    const char* name;
    TDateTime seriesStart; // local
    std::vector<std::string> recurrence;
    int leadMinutes;
    TDateTime from; // local; the checks run every 20 seconds from here for seven days
    // The local alarm times, in order.
    std::vector<TDateTime> expected;
};

// The step is in days and is added to local time, so a step of 1 keeps the same time of day across
// a change of summer time. Multiplying by the index avoids piling up rounding errors.
std::vector<TDateTime> Every(TDateTime first, double step, int count) {
    std::vector<TDateTime> times;
    for (int index = 0; index < count; ++index) {
        times.push_back(first + index * step);
    }
    return times;
}

class RollingTest : public testing::TestWithParam<RollingRow> {};

// One scheduler, built once and never rebuilt (the calendar does not change), asked every 20 seconds for a week: each
// alarm comes once, at the check after it falls due. The checks step in elapsed time, as the program's timer does,
// across the changes of summer time (TZ is Europe/Berlin).
TEST_P(RollingTest, AnUnchangedCalendarRemindsEveryTimeForAWeek) {
    const RollingRow& row = GetParam();
    CalendarEventList events;
    // Occurrences last half an hour, which also limits how late an alarm may still be handed out.
    auto event = TimedEvent("series", row.seriesStart, row.seriesStart + kOneHour / 2, row.recurrence);
    event->Reminders = Reminders({{"popup", row.leadMinutes}});
    events.Add(std::move(event));
    CalendarInfo calendar;
    calendar.Events = &events;
    // This clock stays at the start all week; the times passed to TakeDueAlarms alone have to
    // carry the scheduler past its first two days.
    SettableClock clock(row.from);
    AlarmScheduler alarms(calendar, clock);

    constexpr double kCheck = 20 * kOneSecond;
    std::vector<TDateTime> taken;
    // Stepping in UTC gives checks of equal distance, while the local time passed on jumps or
    // repeats an hour when the clocks change.
    for (TDateTime utc = LocalToUtc(row.from); utc < LocalToUtc(row.from) + 7; utc += kCheck) {
        const TDateTime now = UtcToLocal(utc);
        for (const DueAlarm& alarm : alarms.TakeDueAlarms(now)) {
            // Lateness is measured in UTC so that a clock change does not count as an hour. The
            // bound is one check interval, with a second added for rounding.
            EXPECT_LT(utc - LocalToUtc(alarm.AlarmTime), kCheck + kOneSecond) << "late alarm at " << now;
            taken.push_back(alarm.AlarmTime);
        }
    }
    // Must stop the test on a difference, because the loop below indexes both vectors by the size
    // of one.
    ASSERT_EQ(taken.size(), row.expected.size());
    for (std::size_t index = 0; index < taken.size(); ++index) {
        EXPECT_EQ(ToUnixMilliseconds(taken[index]) / 1000, ToUnixMilliseconds(row.expected[index]) / 1000)
            << "alarm " << index;
    }
}

// Late enough that the occurrence of 09:00 has ended: its alarm is not handed out late.
const TDateTime kJanuary = EncodeDateTime(2020, 1, 14, 9, 40, 0);
// Summer time begins on Sunday 29 March 2020 at 02:00 (to 03:00) and ends on 25 October at 03:00 (to 02:00).
const TDateTime kSpring = EncodeDateTime(2020, 3, 26, 0, 0, 0);
// Seven elapsed days from here end on 28 October at 23:00, as the week contains the repeated hour.
// The last alarm, at 08:50 that day, still fits.
const TDateTime kAutumn = EncodeDateTime(2020, 10, 22, 0, 0, 0);

std::vector<TDateTime> SpringLeadAcrossTheGap() {
    // 03:30 less 60 minutes is 02:30 on ordinary days. Index 3 is 29 March, counted from the 26th,
    // when 02:30 does not exist.
    auto times = Every(kSpring + 2.5 * kOneHour, 1, 7);
    times[3] -= kOneHour; // 03:30 summer time less an hour is 01:30 winter time
    return times;
}

// The expected times are the start less the lead: 10:00 less 10 minutes is 09:50. The January week
// runs from the 14th at 09:40 to the 21st at 09:40, which holds 7 daily alarms, 7 * 24 = 168
// hourly ones and a single weekly one, on Friday the 17th. The rows over a clock change keep 08:50
// local time on all seven days.
INSTANTIATE_TEST_SUITE_P(Series, RollingTest,
                         testing::Values(RollingRow{"Daily",
                                                    EncodeDateTime(2020, 1, 1, 10, 0, 0),
                                                    {"RRULE:FREQ=DAILY"},
                                                    10,
                                                    kJanuary,
                                                    Every(EncodeDateTime(2020, 1, 14, 9, 50, 0), 1, 7)},
                                         RollingRow{"Hourly",
                                                    EncodeDateTime(2020, 1, 1, 10, 0, 0),
                                                    {"RRULE:FREQ=HOURLY"},
                                                    10,
                                                    kJanuary,
                                                    Every(EncodeDateTime(2020, 1, 14, 9, 50, 0), kOneHour, 7 * 24)},
                                         RollingRow{"Weekly",
                                                    EncodeDateTime(2020, 1, 3, 10, 0, 0),
                                                    {"RRULE:FREQ=WEEKLY"},
                                                    10,
                                                    kJanuary,
                                                    {EncodeDateTime(2020, 1, 17, 9, 50, 0)}},
                                         RollingRow{"DailyOverSpringForward",
                                                    EncodeDateTime(2020, 3, 1, 9, 0, 0),
                                                    {"RRULE:FREQ=DAILY"},
                                                    10,
                                                    kSpring,
                                                    Every(kSpring + 8 * kOneHour + 50 * kOneMinute, 1, 7)},
                                         RollingRow{"DailyOverFallBack",
                                                    EncodeDateTime(2020, 10, 1, 9, 0, 0),
                                                    {"RRULE:FREQ=DAILY"},
                                                    10,
                                                    kAutumn,
                                                    Every(kAutumn + 8 * kOneHour + 50 * kOneMinute, 1, 7)},
                                         RollingRow{"LeadTimeAcrossTheSpringGap",
                                                    EncodeDateTime(2020, 3, 1, 3, 30, 0),
                                                    {"RRULE:FREQ=DAILY"},
                                                    60,
                                                    kSpring,
                                                    SpringLeadAcrossTheGap()}),
                         [](const auto& info) { return std::string(info.param.name); });

// A rule with an occurrence every second is expanded in bounded steps: the scheduler never holds more than the bound
// and, once it has caught up with the occurrences of the hour before the start, reminds of each as it comes.
TEST_F(AlarmEventsTest, ASeriesOfVeryManyOccurrencesIsExpandedInBoundedSteps) {
    // The occurrences have no length and begin an hour before now, so 3600 of them precede the
    // first check.
    Add(TimedEvent("every-second", At(14, 8), At(14, 8), {"RRULE:FREQ=SECONDLY"}), {{"popup", 0}});
    AlarmScheduler alarms(calendar_, clock_);
    for (TDateTime now = kNow; now < kNow + kOneHour; now += 20 * kOneSecond) {
        const auto due = alarms.TakeDueAlarms(now);
        // Checked after each take, since taking alarms may also expand the series further.
        ASSERT_LE(alarms.AlarmList().size(), kOccurrenceBound);
        // Ten minutes, or thirty checks, are allowed for catching up. After that a check must
        // return exactly the alarms of its 20 seconds, one per second.
        if (now > kNow + 10 * kOneMinute) {
            EXPECT_EQ(due.size(), 20U) << "at " << now;
        }
    }
}

} // namespace
} // namespace pellmara::test
