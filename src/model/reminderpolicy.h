#pragma once
// What a calendar's own reminder choice makes of its events' popup reminders: a muted calendar raises none, and a
// default reminder goes to every event that has no popup reminder of its own (iCalendar subscriptions mostly carry
// none). The worker applies it to the events it hands over, so the alarms, and the details, follow the choice.

#include "model/calendarinfo.h"

#include <memory>
#include <optional>

namespace pellmara {

class ReminderPolicy {
public:
    // Leaves every event's reminders as they are.
    ReminderPolicy() = default;
    // defaultMinutes: the lead time of the popup reminder for events without one (0: at the start; none when absent).
    ReminderPolicy(std::optional<int> defaultMinutes, bool muted);

    std::optional<int> DefaultMinutes() const { return defaultMinutes_; }
    bool Muted() const { return muted_; }

    // Gives every event of the calendar whose popup reminders the choice changes the ones that apply to it: an
    // empty list when muted, else the default one to an event without a popup reminder (none named, none among its
    // own, or none among the calendar's defaults it keeps). The others keep theirs as they are.
    void Apply(const CalendarInfo& calendar) const;

private:
    // The reminders the choice puts in place of an event's: none when muted, else the default one.
    std::shared_ptr<const ReminderList> Replacement() const;
    bool Replaces(const ReminderList* own, const ReminderList* calendarDefaults) const;

    std::optional<int> defaultMinutes_;
    bool muted_ = false;
};

} // namespace pellmara
