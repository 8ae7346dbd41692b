/*
 * Finds the next timed event of today or tomorrow in a month grid and words it as a countdown or a
 * clock time; both steps take now from the caller, who should pass the same moment to each.
 */
#include "core/upcomingevent.h"

#include "platform/formatsettings.h"

#include <algorithm>
#include <cmath>

namespace pellmara {

namespace {

constexpr std::int64_t kMinutesWithinWhichToCount = 60;
constexpr double kMinutesPerDay = 24 * 60;

} // namespace

std::optional<UpcomingEvent> FindUpcomingEvent(const MonthGrid& grid, TDateTime now) {
    const TDateTime today = DateOf(now);
    for (const TDateTime day : {today, today + 1}) {
        const DayCell* cell = grid.CellAt(day);
        if (cell == nullptr) {
            continue;
        }
        // A day lists its timed occurrences by start, so the first still to come is the next one.
        for (const Occurrence* occurrence : cell->Events) {
            const TDateTime start = occurrence->eventdate + occurrence->starttime;
            // An occurrence listed on this day but dated on another is passed over here.
            if (!occurrence->allday && occurrence->eventdate == day && start > now) {
                return UpcomingEvent{occurrence->description, start};
            }
        }
    }
    return std::nullopt;
}

std::string UpcomingEventText(const Translations& localization, const UpcomingEvent& event, TDateTime now) {
    const LocaleTexts& texts = localization.Texts();
    // The difference is in days. 11.5 minutes become 12, while a rounding error such as 12.0000001
    // stays 12, because 1e-6 is taken off before rounding up.
    const auto minutes = static_cast<std::int64_t>(std::ceil((event.Start - now) * kMinutesPerDay - 1e-6));
    std::string when;
    if (minutes <= kMinutesWithinWhichToCount) {
        // A start only a moment ahead can come out as 0 and is told as 1 minute.
        when = localization.CountText(texts.Plurals.nextEventInMinutes, std::max<std::int64_t>(minutes, 1));
    } else {
        const std::string time = FormatDateTime(HourMinutePattern(), event.Start);
        when = FormatText(DateOf(event.Start) == DateOf(now) ? texts.nextEventAt : texts.nextEventTomorrow, time);
    }
    return event.Title.empty() ? when : event.Title + " " + when;
}

} // namespace pellmara
