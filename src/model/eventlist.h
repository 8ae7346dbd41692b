#pragma once

#include "model/event.h"
#include "model/ownedlist.h"

#include <string>

namespace pellmara {

class TEventList : public TOwnedList<TEvent> {
public:
    // The ToJson text of the first event whose ICalUID is uid (exact comparison); empty when there is none.
    std::string GetEventText(const std::string& uid) const;
};

} // namespace pellmara
