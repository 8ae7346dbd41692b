// Any text as an iCalendar file: read into events or refused with IcsError, never a crash or a hang; what reads
// gives its occurrences in a month and the details of each event.
#include "core/shownoccurrences.h"
#include "platform/datetime.h"
#include "providers/common/icsreader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pellmara;
    IcsDocument document;
    try {
        document = ReadICalendar(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const IcsError&) {
        return 0;
    }
    ShownOccurrences(EncodeDate(2025, 12, 29), EncodeDate(2026, 2, 8), *document.Events, "fuzz");
    for (const auto& event : *document.Events) {
        document.Events->GetEventDetails(event->MessageId());
    }
    return 0;
}
