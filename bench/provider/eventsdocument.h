#pragma once
// The events document a Google calendar's sync merges, made up for benchmarks.

#include <string>

namespace pellmara {

// API-shaped events over the coming two months, one in ten repeating weekly, each with the calendar's default popup
// reminder or one of its own.
std::string EventsDocument(int count);

} // namespace pellmara
