/*
 * Turns an event text into a JSON object or one std::invalid_argument, so that callers have a
 * single exception type to catch for every refusal made here.
 */
#include "notify/eventtext.h"

#include <stdexcept>

namespace pellmara {

nlohmann::json ParseEventText(const std::string& eventText) {
    if (eventText.empty()) {
        throw std::invalid_argument("the event text is empty");
    }
    // With exceptions off, malformed text gives a discarded value, which is no object and so fails
    // the next check too.
    nlohmann::json event = nlohmann::json::parse(eventText, nullptr, false);
    if (!event.is_object()) {
        throw std::invalid_argument("the event text is not a JSON object (" + std::to_string(eventText.size()) +
                                    " bytes)");
    }
    return event;
}

} // namespace pellmara
