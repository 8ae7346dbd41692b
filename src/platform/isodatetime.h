#pragma once
// The date-time texts of the Google APIs and the program's local TDateTime values.

#include "platform/datetime.h"

#include <cstdint>
#include <optional>
#include <string>

namespace pellmara {

// Reads "2020-01-15" (that day at 00:00 local time), "2020-01-15T10:00:00" (local time as it stands),
// "2020-01-15T10:00:00+03:00" and "2020-01-15T07:00:00.000Z" (converted to local time with the offset in force at
// that moment). The empty text gives 0. Throws std::invalid_argument naming the text when it is none of these forms
// or holds no valid date and time.
TDateTime IsoTextToDateTime(const std::string& text);

// The instant of a date-time text with an offset ("Z" or "+hh:mm"), as UTC seconds since 1970 (milliseconds cut);
// nothing for a date, a date-time without an offset or the empty text. Throws like IsoTextToDateTime.
std::optional<std::int64_t> IsoTextToUtcSeconds(const std::string& text);

// "YYYY-MM-DDThh:mm:ss.zzzZ" of a local moment, converted to UTC with the offset in force at that moment;
// IsoTextToDateTime reads it back to the same moment.
std::string DateTimeToIsoText(TDateTime local);

} // namespace pellmara
