#pragma once
// rrule-expand: prints the local start moments of a repeating event's occurrences inside a window.
//
//   rrule-expand --start YYYY-MM-DDTHH:MM:SS [--zone TZID] [--all-day]
//                --from YYYY-MM-DDTHH:MM:SS --to YYYY-MM-DDTHH:MM:SS LINE...
//
// --start is the series start on the clock of --zone (the local zone when absent); --from (inclusive) and --to
// (exclusive) are local times. Each LINE is a recurrence line as the Google API sends it. Output: one
// YYYY-MM-DDTHH:MM:SS local time per line, ascending. Status 2 with a message on the error stream for a bad
// argument or a recurrence text that cannot be read.

#include <ostream>
#include <string>
#include <vector>

namespace pellmara {

int RunRruleExpand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

} // namespace pellmara
