#include "model/eventlist.h"

namespace pellmara {

std::string TEventList::GetEventText(const std::string& uid) const {
    for (const auto& event : *this) {
        if (event->ICalUID == uid) {
            return event->ToJson();
        }
    }
    return {};
}

} // namespace pellmara
