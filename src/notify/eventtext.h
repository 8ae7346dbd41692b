#pragma once
// The event text a provider gives for one event: the JSON object of that event.

#include <nlohmann/json.hpp>
#include <string>

namespace pellmara {

// Throws std::invalid_argument when the text is empty (the provider no longer holds the event) or is not a JSON
// object.
nlohmann::json ParseEventText(const std::string& eventText);

} // namespace pellmara
