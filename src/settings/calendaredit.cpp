/*
 * Lets calendars be edited as copies and then carries the result into the live list, with a way
 * back. The constructor pairs each copy with its live record and opening values; Apply finds the
 * live records through these pairs, and Revert uses what Apply set aside. The pairs hold plain
 * pointers, so the live records must not be freed or replaced while the edit is in use.
 */
#include "settings/calendaredit.h"

#include <algorithm>

namespace pellmara {

CalendarEdit::CalendarEdit(const CalendarEntries& live) {
    working_.reserve(live.size());
    for (const auto& calendar : live) {
        working_.push_back(std::make_unique<CalendarEntry>(*calendar));
        copied_.emplace(working_.back().get(), Copied{calendar.get(), *calendar});
    }
}

const CalendarEntry* CalendarEdit::Origin(const CalendarEntry& working) const {
    const auto copied = copied_.find(&working);
    return copied == copied_.end() ? nullptr : copied->second.live;
}

CalendarEntry CalendarEdit::Merged(const CalendarEntry& live, const CalendarEntry& opened,
                                   const CalendarEntry& edited) {
    CalendarEntry merged = edited;
    // If the window opened with token A and the core has since renewed it to B, an untouched A
    // gives way to B; a C set in the window wins.
    const bool signedInAgain = edited.refreshcode != opened.refreshcode || edited.signinneeded != opened.signinneeded;
    if (!signedInAgain) {
        merged.refreshcode = live.refreshcode;
        merged.unreadablerefreshcode = live.unreadablerefreshcode;
        merged.signinneeded = live.signinneeded;
    }
    return merged;
}

void CalendarEdit::Apply(CalendarEntries& live) {
    // Moving the list moves the pointers, not the records, so the search by address below still
    // finds them.
    replaced_ = std::move(live);
    live.clear();
    kept_.clear();
    for (const auto& record : working_) {
        const auto copied = copied_.find(record.get());
        const auto slot = copied == copied_.end()
                              ? replaced_.end()
                              : std::find_if(replaced_.begin(), replaced_.end(),
                                             [&](const auto& entry) { return entry.get() == copied->second.live; });
        if (slot == replaced_.end()) {
            live.push_back(std::make_unique<CalendarEntry>(*record));
            kept_.emplace_back();
            continue;
        }
        // The former values are copied before Merged overwrites them. Moving the record out leaves
        // its slot in replaced_ null until Revert refills it.
        kept_.push_back(Kept{static_cast<std::size_t>(slot - replaced_.begin()), **slot});
        **slot = Merged(**slot, copied->second.opened, *record);
        live.push_back(std::move(*slot));
    }
}

// Needs an Apply before it, and live still in the order Apply gave it, since kept_ is matched by
// position. Added records are freed when the old list moves back.
void CalendarEdit::Revert(CalendarEntries& live) {
    for (std::size_t i = 0; i < live.size() && i < kept_.size(); ++i) {
        if (kept_[i]) {
            *live[i] = kept_[i]->before;
            replaced_[kept_[i]->slot] = std::move(live[i]);
        }
    }
    live = std::move(replaced_);
    replaced_.clear();
    kept_.clear();
}

} // namespace pellmara
