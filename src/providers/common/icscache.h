#pragma once
// The cache a provider answers from, built from an iCalendar text.

#include "model/reminderpolicy.h"
#include "platform/datetime.h"
#include "providers/common/heldevents.h"

#include <string_view>

namespace pellmara {

// The calendar (its Summary the text's X-WR-CALNAME), its events with the calendar's reminder choice applied, and
// their alarms as of the clock's now. Throws IcsError for a text that cannot be read (see ReadICalendar).
ProviderCache BuildICalCache(std::string_view text, const WallClock& clock, const ReminderPolicy& reminders = {});

} // namespace pellmara
