#include "model/calendarevent.h"

namespace pellmara {

std::string RecurrenceLines::Text() const {
    std::string text;
    for (const auto& line : Lines) {
        if (!text.empty()) {
            text += '\n';
        }
        text += line;
    }
    return text;
}

CalendarEvent::~CalendarEvent() = default;

std::string CalendarEvent::ToJson() const {
    return {};
}

std::string CalendarEvent::OccurrenceJson(TDateTime /*occurrenceStart*/) const {
    return ToJson();
}

} // namespace pellmara
