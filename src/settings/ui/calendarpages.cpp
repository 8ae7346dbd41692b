/*
 * Keeps the registered calendar kinds in order and looks up the one whose page handles a given
 * type.
 */
#include "settings/ui/calendarpages.h"

#include <algorithm>
#include <stdexcept>

namespace pellmara {

void CalendarPage::RenewEntry(CalendarEntry& entry) const {
    throw std::logic_error("calendar " + entry.calendarid + " is of a kind that never signs in again");
}

void CalendarPages::Add(Kind kind) {
    kinds_.push_back(std::move(kind));
}

void CalendarPages::Announce(std::string name) {
    // Local only fills the field: Find skips kinds without a page maker, so an announced kind
    // never answers for local calendars.
    kinds_.push_back({std::move(name), CalendarType::Local, {}, {}});
}

const CalendarPages::Kind* CalendarPages::Find(CalendarType type) const {
    const auto kind = std::find_if(kinds_.begin(), kinds_.end(), [type](const Kind& candidate) {
        return candidate.makePage && candidate.type == type;
    });
    return kind != kinds_.end() ? &*kind : nullptr;
}

} // namespace pellmara
