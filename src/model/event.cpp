/*
 * Joins recurrence lines into one text and gives the base event an empty JSON text, which
 * OccurrenceJson reaches through the virtual ToJson.
 */
#include "model/event.h"

namespace pellmara {

std::string TRecurrence::Text() const {
    std::string text;
    for (const auto& line : Lines) {
        if (!text.empty()) {
            text += '\n';
        }
        text += line;
    }
    return text;
}

TEvent::~TEvent() = default;

std::string TEvent::ToJson() const {
    return {};
}

std::string TEvent::OccurrenceJson(TDateTime /*occurrenceStart*/) const {
    return ToJson();
}

} // namespace pellmara
