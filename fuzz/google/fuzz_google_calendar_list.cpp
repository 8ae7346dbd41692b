// The calendar-list mapping on any text, and the calendar mapping on the top level of any document.
#include "platform/jsondepth.h"
#include "providers/google/googlecalendar.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const pellmara::GoogleCalendarList calendars(text);
        const nlohmann::json document = nlohmann::json::parse(text);
        const pellmara::GoogleCalendar calendar(&document);
        if (calendars.Count() > 0 && calendar.BackgroundColor.empty()) {
            __builtin_trap(); // a colour always has a value
        }
    } catch (const nlohmann::json::exception&) {
    } catch (const pellmara::JsonTooDeep&) {
        // Nesting beyond the bound is refused before anything walks it.
    }
    return 0;
}
