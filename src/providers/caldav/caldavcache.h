#pragma once
// The cache a CalDAV provider answers from, built from the calendar texts of its collection's members.

#include "model/reminderpolicy.h"
#include "platform/datetime.h"
#include "providers/caldav/caldavcollection.h"
#include "providers/common/heldevents.h"

namespace pellmara {

// Every member's text read by the iCalendar reader, as one calendar; the events and their alarms as of the clock's
// now. Throws IcsError for texts that cannot be read together (see ReadICalendar).
ProviderCache BuildCalDavCache(const CalDavCollection& collection, const WallClock& clock,
                               const ReminderPolicy& reminders = {});

} // namespace pellmara
