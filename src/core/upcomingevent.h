#pragma once
// What comes next, for the tray's tip: the first timed occurrence of today or tomorrow that has not begun.

#include "core/monthgrid.h"
#include "settings/translations.h"

#include <optional>
#include <string>

namespace pellmara {

struct UpcomingEvent {
    std::string Title;
    TDateTime Start = 0; // local date and time
};

// The earliest timed occurrence the grid holds that starts after now, today or tomorrow; none when the grid does
// not show those days or they hold nothing still to come (all-day events do not count).
std::optional<UpcomingEvent> FindUpcomingEvent(const MonthGrid& grid, TDateTime now);

// "Stand-up in 12 min" within the hour, "Review at 14:00" later today, "Review tomorrow at 09:00", in the current
// language; minutes round up, so an event is never told as sooner than it is.
std::string UpcomingEventText(const Translations& localization, const UpcomingEvent& event, TDateTime now);

} // namespace pellmara
