#pragma once
// The key that tells one occurrence of an event from the others of its series: its original start, the start the
// rule gives it (what Google names a changed instance by, beside recurringEventId). A day for all-day events, a local
// time otherwise, both in the iCalendar value form: "20261101", "20261101T013000". Provider and core share the
// process's zone, and the expansion gives each local time once, so a local time names one occurrence.

#include "model/calendarevent.h"
#include "platform/datetime.h"

#include <optional>
#include <string>

namespace pellmara {

std::string OccurrenceKey(TDateTime localStart, bool allDay);
// The key of a changed instance: its OriginalStartTime.
std::string OriginalStartKey(const EventTime& originalStart);
// The local start a key names; nothing for a text that is no key.
std::optional<TDateTime> OccurrenceStartOfKey(const std::string& key);

} // namespace pellmara
