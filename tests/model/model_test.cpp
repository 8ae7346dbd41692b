#include "model/calendarevent.h"
#include "model/calendareventlist.h"
#include "model/calendarinfo.h"
#include "model/occurrencekey.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace pellmara {
namespace {

// A provider's event whose JSON text names it, so a lookup shows which event answered.
class NamedEvent : public CalendarEvent {
public:
    NamedEvent(std::string uid, std::string id) {
        ICalUID = std::move(uid);
        Id = std::move(id);
    }
    std::string ToJson() const override { return "{\"id\":\"" + Id + "\"}"; }
    std::string OccurrenceJson(TDateTime start) const override {
        return "{\"id\":\"" + Id + "\",\"at\":\"" + OccurrenceKey(start, false) + "\"}";
    }
};

// A series and its changed instance, each named by its JSON text.
std::unique_ptr<NamedEvent> Series(const std::string& uid, const std::string& id) {
    auto series = std::make_unique<NamedEvent>(uid, id);
    series->Start = std::make_unique<EventTime>();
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

TEST(EventList, GetEventTextReturnsTheFirstEventWithTheUid) {
    CalendarEventList events;
    EXPECT_EQ(events.GetEventText("shared"), "");
    events.Add(std::make_unique<NamedEvent>("other", "x"));
    events.Add(std::make_unique<NamedEvent>("shared", "series"));
    events.Add(std::make_unique<NamedEvent>("shared", "instance"));
    EXPECT_EQ(events.GetEventText("shared"), "{\"id\":\"series\"}");
    EXPECT_EQ(events.GetEventText("Shared"), ""); // exact comparison
    EXPECT_EQ(events.GetEventText("unknown"), "");
}

// How the core asks for one occurrence: the message's event id and original start.
TEST(EventList, GetEventTextResolvesTheOccurrence) {
    const TDateTime second = EncodeDateTime(2020, 1, 2, 9, 0, 0);
    const TDateTime third = EncodeDateTime(2020, 1, 3, 9, 0, 0);
    CalendarEventList events;
    events.Add(Series("uid", "series"));
    events.Add(Instance("uid", "series_20200102T090000", "series", second));
    const std::string secondKey = OccurrenceKey(second, false);
    const std::string thirdKey = OccurrenceKey(third, false);
    ASSERT_EQ(secondKey, "20200102T090000");
    // A changed instance answers for itself, by its own id or by its series and original start.
    EXPECT_EQ(events.GetEventText("series_20200102T090000", secondKey), R"({"id":"series_20200102T090000"})");
    EXPECT_EQ(events.GetEventText("series", secondKey), R"({"id":"series_20200102T090000"})");
    // Any other occurrence is the series at that occurrence's start.
    EXPECT_EQ(events.GetEventText("series", thirdKey), R"({"id":"series","at":"20200103T090000"})");
    // The series itself, for a message without an original start or one that is no key.
    EXPECT_EQ(events.GetEventText("series"), R"({"id":"series"})");
    EXPECT_EQ(events.GetEventText("series", "tomorrow"), R"({"id":"series"})");
    // Older messages carry the UID.
    EXPECT_EQ(events.GetEventText("uid", thirdKey), R"({"id":"series","at":"20200103T090000"})");
    EXPECT_EQ(events.GetEventText("series_other", thirdKey), "");
}

TEST(OccurrenceKey, NamesADayOrALocalTimeAndReadsBack) {
    const TDateTime summer = EncodeDateTime(2020, 7, 1, 9, 30, 5);
    EXPECT_EQ(OccurrenceKey(summer, false), "20200701T093005");
    EXPECT_EQ(OccurrenceKey(summer, true), "20200701");
    EXPECT_EQ(OccurrenceKey(EncodeDateTime(987, 1, 2, 23, 0, 0), false), "09870102T230000");
    EXPECT_EQ(OccurrenceStartOfKey("20200701T093005"), summer);
    EXPECT_EQ(OccurrenceStartOfKey("20200701"), EncodeDate(2020, 7, 1));
    EXPECT_EQ(OccurrenceStartOfKey("20200701T073000Z"), std::nullopt); // keys are local
    EXPECT_EQ(OccurrenceStartOfKey("July"), std::nullopt);
    EXPECT_EQ(OccurrenceStartOfKey(""), std::nullopt);
}

TEST(Event, BaseClassHasNoJsonAndRepeatsOnlyWithRecurrenceLines) {
    CalendarEvent event;
    EXPECT_EQ(event.ToJson(), "");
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
    EXPECT_EQ(events.GetEventText("uid"), "{\"id\":\"a\"}");
}

} // namespace
} // namespace pellmara
