// The recurrence lines of one event (RRULE, RDATE, EXDATE), any text one line per input line, expanded over a year:
// occurrences or RecurrenceError, never a crash or a hang; the occurrences are ascending, distinct and inside the
// window. The first input byte picks a timed or an all-day start and the start's zone.
#include "model/calendarevent.h"
#include "model/recurrenceexpander.h"
#include "model/recurrencevalues.h"
#include "platform/datetime.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace pellmara;

constexpr const char* kZones[] = {"", "Europe/Berlin", "America/New_York", "Australia/Lord_Howe"};

std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t choice = data[0];
    const TDateTime start = EncodeDateTime(2024, 3, 5, 10, 0, 0);
    CalendarEvent event;
    event.Start = std::make_unique<EventTime>();
    event.Start->AllDay = (choice & 1) != 0;
    event.Start->Date = event.Start->AllDay ? EncodeDate(2024, 3, 5) : start;
    event.Start->DateTime = event.Start->Date;
    event.Start->TimeZone = kZones[(choice >> 1) % std::size(kZones)];
    event.Recurrence.Lines = Lines(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

    const TDateTime from = EncodeDate(2024, 1, 1);
    const TDateTime to = EncodeDate(2025, 1, 1);
    DateArray dates;
    try {
        // Bounded as every caller bounds it: a secondly rule has 31 million occurrences a year.
        RecurrenceExpander().GetDates(dates, RecurrenceWindow(from, to, kOccurrenceBound), event);
    } catch (const RecurrenceError&) {
        return 0;
    }
    if (dates.size() > kOccurrenceBound) {
        __builtin_trap();
    }
    for (std::size_t index = 0; index < dates.size(); ++index) {
        if (dates[index] < from || dates[index] >= to || (index > 0 && dates[index] <= dates[index - 1])) {
            __builtin_trap();
        }
    }
    return 0;
}
