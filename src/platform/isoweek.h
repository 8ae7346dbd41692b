#pragma once
// The ISO 8601 week of a day, as panel calendars show beside their rows.

#include "platform/datetime.h"

namespace pellmara {

// The week (1 … 53) of the day: weeks start on Monday, and week 1 is the one holding the year's first Thursday, so the
// first days of January may lie in the last week of the year before and the last of December in week 1.
int IsoWeekNumber(TDateTime value);

} // namespace pellmara
