#include "model/calendarevent.h"
#include "model/calendareventlist.h"
#include "model/calendarinfo.h"
#include "model/occurrencekey.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace pellmara {
namespace {

// A provider's event titled by its id, so a lookup shows which event answered.
class NamedEvent : public CalendarEvent {
public:
    NamedEvent(std::string uid, std::string id) {
        ICalUID = std::move(uid);
        Id = std::move(id);
        Summary = Id;
    }
};

// The event that answered and, where it has one, the start it was given: "<title> at <start key>"; empty for none.
std::string Answer(const std::optional<EventDetails>& details) {
    if (!details) {
        return {};
    }
    return details->Start ? details->Title + " at " + OccurrenceKey(details->Start->DateTime, false) : details->Title;
}

EventTime At(TDateTime moment) {
    EventTime time;
    time.Date = time.DateTime = moment;
    return time;
}

// A daily series from 1 January 2020, 09:00 to 09:30, and its changed instance.
std::unique_ptr<NamedEvent> Series(const std::string& uid, const std::string& id) {
    auto series = std::make_unique<NamedEvent>(uid, id);
    series->Start = std::make_unique<EventTime>(At(EncodeDateTime(2020, 1, 1, 9, 0, 0)));
    series->End = std::make_unique<EventTime>(At(EncodeDateTime(2020, 1, 1, 9, 30, 0)));
    series->Recurrence.Lines = {"RRULE:FREQ=DAILY"};
    return series;
}

std::unique_ptr<NamedEvent> Instance(const std::string& uid, const std::string& id, const std::string& seriesId,
                                     TDateTime originalStart) {
    auto instance = std::make_unique<NamedEvent>(uid, id);
    instance->RecurringEventId = seriesId;
    instance->OriginalStartTime = std::make_unique<EventTime>();
    instance->OriginalStartTime->Date = originalStart;
    instance->OriginalStartTime->DateTime = originalStart;
    return instance;
}

TEST(EventList, ItemsRaisesOutsideTheList) {
    CalendarEventList events;
    EXPECT_THROW(events.Items(0), std::out_of_range);
    events.Add(std::make_unique<NamedEvent>("uid", "a"));
    EXPECT_EQ(events.Items(0).Id, "a");
    EXPECT_THROW(events.Items(1), std::out_of_range);
    EXPECT_THROW(events.Items(-1), std::out_of_range);
    EXPECT_THROW(events.Add(nullptr), std::invalid_argument);
}

TEST(EventList, DefaultRemindersAndCalendarListsRaiseToo) {
    ReminderList reminders;
    reminders.Add(std::make_unique<Reminder>(Reminder{"popup", 10}));
    EXPECT_EQ(reminders.Items(0).Minutes, 10);
    EXPECT_THROW(reminders.Items(1), std::out_of_range);
    CalendarInfoList calendars;
    EXPECT_THROW(calendars.Items(0), std::out_of_range);
}

TEST(EventList, GetEventDetailsReturnsTheFirstEventWithTheUid) {
    CalendarEventList events;
    EXPECT_EQ(events.GetEventDetails("shared"), std::nullopt);
    events.Add(std::make_unique<NamedEvent>("other", "x"));
    events.Add(std::make_unique<NamedEvent>("shared", "series"));
    events.Add(std::make_unique<NamedEvent>("shared", "instance"));
    EXPECT_EQ(Answer(events.GetEventDetails("shared")), "series");
    EXPECT_EQ(events.GetEventDetails("Shared"), std::nullopt); // exact comparison
    EXPECT_EQ(events.GetEventDetails("unknown"), std::nullopt);
}

// How the core asks for one occurrence: the message's event id and original start.
TEST(EventList, GetEventDetailsResolvesTheOccurrence) {
    const TDateTime second = EncodeDateTime(2020, 1, 2, 9, 0, 0);
    const TDateTime third = EncodeDateTime(2020, 1, 3, 9, 0, 0);
    CalendarEventList events;
    events.Add(Series("uid", "series"));
    auto instance = Instance("uid", "series_20200102T090000", "series", second);
    instance->Start = std::make_unique<EventTime>(At(second + kOneHour));
    events.Add(std::move(instance));
    const std::string secondKey = OccurrenceKey(second, false);
    const std::string thirdKey = OccurrenceKey(third, false);
    ASSERT_EQ(secondKey, "20200102T090000");
    // A changed instance answers for itself, by its own id or by its series and original start.
    EXPECT_EQ(Answer(events.GetEventDetails("series_20200102T090000", secondKey)),
              "series_20200102T090000 at 20200102T100000");
    EXPECT_EQ(Answer(events.GetEventDetails("series", secondKey)), "series_20200102T090000 at 20200102T100000");
    // Any other occurrence is the series at that occurrence's start.
    EXPECT_EQ(Answer(events.GetEventDetails("series", thirdKey)), "series at 20200103T090000");
    // The series itself, for a message without an original start or one that is no key.
    EXPECT_EQ(Answer(events.GetEventDetails("series")), "series at 20200101T090000");
    EXPECT_EQ(Answer(events.GetEventDetails("series", "tomorrow")), "series at 20200101T090000");
    // Older messages carry the UID.
    EXPECT_EQ(Answer(events.GetEventDetails("uid", thirdKey)), "series at 20200103T090000");
    EXPECT_EQ(events.GetEventDetails("series_other", thirdKey), std::nullopt);
}

TEST(Event, RepeatsOnlyWithRecurrenceLines) {
    CalendarEvent event;
    EXPECT_TRUE(event.Attendees.Empty());
    EXPECT_FALSE(event.IsRepeating());
    event.Recurrence.Lines = {"EXDATE;VALUE=DATE:20200101", "RRULE:FREQ=DAILY"};
    EXPECT_TRUE(event.IsRepeating());
    EXPECT_EQ(event.Recurrence.Text(), "EXDATE;VALUE=DATE:20200101\nRRULE:FREQ=DAILY");
}

TEST(Calendar, DestroyingACalendarLeavesItsEventListAlive) {
    CalendarEventList events;
    events.Add(std::make_unique<NamedEvent>("uid", "a"));
    {
        auto calendar = std::make_unique<CalendarInfo>();
        calendar->Events = &events;
        calendar->DefaultReminders = std::make_unique<ReminderList>();
        calendar->DefaultReminders->Add(std::make_unique<Reminder>(Reminder{"popup", 30}));
    }
    EXPECT_EQ(events.Count(), 1);
    EXPECT_EQ(Answer(events.GetEventDetails("uid")), "a");
}

} // namespace
} // namespace pellmara
