/*
 * Counts reminders per event in a map that is emptied when now falls on another day.
 */
#include "core/dailyreminderbound.h"

namespace pellmara {

bool DailyReminderBound::Take(const std::string& calendarId, const std::string& eventId, TDateTime now) {
    if (DateOf(now) != day_) {
        day_ = DateOf(now);
        counts_.clear();
    }
    // The separator keeps ids "a", "bc" apart from "ab", "c".
    int& count = counts_[calendarId + '\n' + eventId];
    if (count >= kPerEventAndDay) {
        return false;
    }
    ++count;
    return true;
}

} // namespace pellmara
