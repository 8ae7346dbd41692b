#include "model/calendar.h"
#include "model/event.h"
#include "model/eventlist.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace pellmara {
namespace {

// A provider's event whose JSON text names it, so a lookup shows which event answered.
class NamedEvent : public TEvent {
public:
    NamedEvent(std::string uid, std::string id) {
        ICalUID = std::move(uid);
        Id = std::move(id);
    }
    std::string ToJson() const override { return "{\"id\":\"" + Id + "\"}"; }
};

TEST(EventList, ItemsRaisesOutsideTheList) {
    TEventList events;
    EXPECT_THROW(events.Items(0), std::out_of_range);
    events.Add(std::make_unique<NamedEvent>("uid", "a"));
    EXPECT_EQ(events.Items(0).Id, "a");
    EXPECT_THROW(events.Items(1), std::out_of_range);
    EXPECT_THROW(events.Items(-1), std::out_of_range);
    EXPECT_THROW(events.Add(nullptr), std::invalid_argument);
}

TEST(EventList, DefaultRemindersAndCalendarListsRaiseToo) {
    TDefaultReminders reminders;
    reminders.Add(std::make_unique<TReminder>(TReminder{"popup", 10}));
    EXPECT_EQ(reminders.Items(0).Minutes, 10);
    EXPECT_THROW(reminders.Items(1), std::out_of_range);
    TCalendarList calendars;
    EXPECT_THROW(calendars.Items(0), std::out_of_range);
}

TEST(EventList, GetEventTextReturnsTheFirstEventWithTheUid) {
    TEventList events;
    EXPECT_EQ(events.GetEventText("shared"), "");
    events.Add(std::make_unique<NamedEvent>("other", "x"));
    events.Add(std::make_unique<NamedEvent>("shared", "series"));
    events.Add(std::make_unique<NamedEvent>("shared", "instance"));
    EXPECT_EQ(events.GetEventText("shared"), "{\"id\":\"series\"}");
    EXPECT_EQ(events.GetEventText("Shared"), ""); // exact comparison
    EXPECT_EQ(events.GetEventText("unknown"), "");
}

TEST(Event, BaseClassHasNoJsonAndAlwaysHoldsRecurrenceAndAttendees) {
    TEvent event;
    EXPECT_EQ(event.ToJson(), "");
    ASSERT_NE(event.Recurrence, nullptr);
    ASSERT_NE(event.Attendees, nullptr);
    EXPECT_FALSE(event.IsRepeating());
    event.Recurrence->Lines = {"EXDATE;VALUE=DATE:20200101", "RRULE:FREQ=DAILY"};
    EXPECT_TRUE(event.IsRepeating());
    EXPECT_EQ(event.Recurrence->Text(), "EXDATE;VALUE=DATE:20200101\nRRULE:FREQ=DAILY");
}

TEST(Calendar, DestroyingACalendarLeavesItsEventListAlive) {
    TEventList events;
    events.Add(std::make_unique<NamedEvent>("uid", "a"));
    {
        auto calendar = std::make_unique<TCalendar>();
        calendar->Events = &events;
        calendar->DefaultReminders = std::make_unique<TDefaultReminders>();
        calendar->DefaultReminders->Add(std::make_unique<TReminder>(TReminder{"popup", 30}));
    }
    EXPECT_EQ(events.Count(), 1);
    EXPECT_EQ(events.GetEventText("uid"), "{\"id\":\"a\"}");
}

} // namespace
} // namespace pellmara
