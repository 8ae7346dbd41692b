#pragma once
// Makes the calendar window's self-drawn days and list known to screen readers (CalendarGridAccessible,
// EventListAccessible). Every CalendarWindow calls it; it installs its factory once.

namespace pellmara {

void InstallCalendarAccessibility();

} // namespace pellmara
