#include "eventfactory.h"
#include "model/recurrenceexpander.h"

#include <gtest/gtest.h>

namespace pellmara::test {
namespace {

DateArray FreshDates(const CalendarEvent& event, const RecurrenceWindow& window) {
    DateArray dates;
    RecurrenceExpander().GetDates(dates, window, event);
    return dates;
}

// An expander keeps what it read and the zones it looked up from one series to the next: series in several zones,
// across a spring-forward gap and a repeated autumn hour, taken in turns through windows on either side of the
// changes, must give what a new expander gives each of them.
TEST(RecurrenceExpander, SeriesInTurnsGiveWhatEachGivesAlone) {
    std::vector<std::unique_ptr<CalendarEvent>> events;
    events.push_back(TimedEvent("gap", EncodeDateTime(2024, 3, 24, 2, 30, 0), EncodeDateTime(2024, 3, 24, 3, 0, 0),
                                {"RRULE:FREQ=WEEKLY;BYDAY=SU"}, "Europe/Berlin"));
    events.push_back(TimedEvent("repeated", EncodeDateTime(2024, 10, 30, 1, 30, 0),
                                EncodeDateTime(2024, 10, 30, 2, 0, 0), {"RRULE:FREQ=DAILY;COUNT=10"},
                                "America/New_York"));
    events.push_back(TimedEvent("same-zone", EncodeDateTime(2024, 1, 1, 9, 0, 0), EncodeDateTime(2024, 1, 1, 10, 0, 0),
                                {"EXDATE;TZID=Europe/Berlin:20240401T090000", "RRULE:FREQ=MONTHLY;BYMONTHDAY=1"},
                                "Europe/Berlin"));
    events.push_back(TimedEvent("local", EncodeDateTime(2024, 3, 1, 8, 0, 0), EncodeDateTime(2024, 3, 1, 9, 0, 0),
                                {"RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,FR"}));
    events.push_back(AllDayEvent("all-day", EncodeDate(2024, 2, 29), {"RRULE:FREQ=YEARLY"}));
    const RecurrenceWindow windows[] = {
        RecurrenceWindow(EncodeDate(2024, 3, 20), EncodeDate(2024, 4, 20)),
        RecurrenceWindow(EncodeDate(2024, 10, 25), EncodeDate(2024, 11, 15), 4),
        RecurrenceWindow(EncodeDate(2027, 1, 1), EncodeDate(2029, 1, 1)),
    };
    const RecurrenceExpander shared;
    DateArray dates;
    for (int round = 0; round < 2; ++round) {
        for (const auto& window : windows) {
            for (const auto& event : events) {
                SCOPED_TRACE(event->Id + " from " + std::to_string(window.From()));
                shared.GetDates(dates, window, *event);
                EXPECT_EQ(dates, FreshDates(*event, window));
            }
        }
    }
}

// The same event object with other lines is read anew (TZ is Europe/Berlin).
TEST(RecurrenceExpander, ReadsTheLinesAgainWhenTheyChange) {
    auto event = TimedEvent("changed", EncodeDateTime(2024, 3, 4, 9, 0, 0), EncodeDateTime(2024, 3, 4, 10, 0, 0),
                            {"RRULE:FREQ=WEEKLY"}, "Europe/Berlin");
    const RecurrenceWindow window(EncodeDate(2024, 3, 1), EncodeDate(2024, 4, 1));
    const RecurrenceExpander expander;
    DateArray weekly;
    expander.GetDates(weekly, window, *event);
    event->Recurrence.Lines = {"RRULE:FREQ=DAILY;COUNT=3"};
    DateArray daily;
    expander.GetDates(daily, window, *event);
    EXPECT_EQ(weekly.size(), 4U);
    EXPECT_EQ(daily, (DateArray{EncodeDateTime(2024, 3, 4, 9, 0, 0), EncodeDateTime(2024, 3, 5, 9, 0, 0),
                                EncodeDateTime(2024, 3, 6, 9, 0, 0)}));
}

} // namespace
} // namespace pellmara::test
