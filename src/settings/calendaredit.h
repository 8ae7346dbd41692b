#pragma once
// The options window's working copy of the configured calendars. Apply makes the live list the working one but keeps
// the records of the calendars that stayed, since the core knows its calendars by their record (their sync troubles,
// the sign-ins it has announced), and keeps in them what the core changed while the window was open unless the
// window changed it too: a refresh token the provider renewed, a sign-in the server refused.

#include "settings/calendarentry.h"

#include <cstddef>
#include <map>
#include <optional>
#include <vector>

namespace pellmara {

class CalendarEdit {
public:
    // Copies the live list.
    explicit CalendarEdit(const CalendarEntries& live);

    // The working list; the window removes from it and the wizard appends to it or renews its records.
    CalendarEntries& Entries() { return working_; }
    const CalendarEntries& Entries() const { return working_; }
    // The live record a working record was copied from; nullptr for one added in the window.
    const CalendarEntry* Origin(const CalendarEntry& working) const;

    // Makes live hold the working list's calendars in its order: the records of live that stayed, updated, and
    // copies of the added ones. The working list stays as it is, so a failed save can be undone by Revert.
    void Apply(CalendarEntries& live);
    // Puts live back as it was before the last Apply.
    void Revert(CalendarEntries& live);

private:
    struct Copied {
        CalendarEntry* live;
        CalendarEntry opened; // the record as the window got it
    };
    // The record after an OK: the window's, except for the sign-in the window left alone, which is the core's.
    static CalendarEntry Merged(const CalendarEntry& live, const CalendarEntry& opened, const CalendarEntry& edited);

    CalendarEntries working_;
    std::map<const CalendarEntry*, Copied> copied_; // by working record
    // What the last Apply replaced: the live list, and per record of the new list the slot it came from in that
    // list with its former values (none for an added calendar).
    struct Kept {
        std::size_t slot;
        CalendarEntry before;
    };
    CalendarEntries replaced_;
    std::vector<std::optional<Kept>> kept_;
};

} // namespace pellmara
