/*
 * Joins recurrence lines for messages, with no trailing line break, and defines the event's
 * virtual destructor.
 */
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

} // namespace pellmara
