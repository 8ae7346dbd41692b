#include "model/reminderpolicy.h"

#include "model/calendarevent.h"
#include "model/calendareventlist.h"

#include <algorithm>

namespace pellmara {

namespace {

constexpr const char* kPopup = "popup";

// Whether the event names a popup reminder, or the calendar's defaults hold one when it says it keeps those.
bool HasPopupReminder(const ReminderList* own, const ReminderList* calendarDefaults) {
    const ReminderList* source = own != nullptr && own->UseDefault ? calendarDefaults : own;
    if (source == nullptr) {
        return false;
    }
    return std::any_of(source->begin(), source->end(), [](const auto& reminder) { return reminder->Method == kPopup; });
}

} // namespace

ReminderPolicy::ReminderPolicy(std::optional<int> defaultMinutes, bool muted)
    : defaultMinutes_(defaultMinutes)
    , muted_(muted) {}

bool ReminderPolicy::Replaces(const ReminderList* own, const ReminderList* calendarDefaults) const {
    return muted_ || (defaultMinutes_ && !HasPopupReminder(own, calendarDefaults));
}

std::shared_ptr<const ReminderList> ReminderPolicy::Replacement() const {
    auto replacement = std::make_shared<ReminderList>();
    if (!muted_ && defaultMinutes_) {
        auto reminder = std::make_unique<Reminder>();
        reminder->Method = kPopup;
        reminder->Minutes = *defaultMinutes_;
        replacement->Add(std::move(reminder));
    }
    return replacement;
}

void ReminderPolicy::Apply(const CalendarInfo& calendar) const {
    if ((!muted_ && !defaultMinutes_) || calendar.Events == nullptr) {
        return;
    }
    // One list shared by every event that takes it, as the events share equal parts.
    const std::shared_ptr<const ReminderList> replacement = Replacement();
    for (const auto& event : *calendar.Events) {
        if (Replaces(event->Reminders.get(), calendar.DefaultReminders.get())) {
            event->Reminders = replacement;
        }
    }
}

} // namespace pellmara
