#pragma once
// Occurrences of a repeating event inside a window of time, after RFC 5545: RRULE ∪ RDATE − EXDATE, computed on
// the wall clock of the event's own zone (its start's TimeZone, else the local zone) and given in local time, so a
// 10:00 meeting stays at 10:00 in its zone across daylight saving. All-day events keep their dates.

#include "model/calendarevent.h"
#include "model/recurrenceset.h"
#include "model/recurrencevalues.h"
#include "model/zonerules.h"
#include "platform/datetime.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace pellmara {

using DateArray = std::vector<TDateTime>;

// At most this many occurrences of one event are taken for one request, so that a rule with a time of day for every
// second cannot stall the program.
inline constexpr std::size_t kOccurrenceBound = 1000;

// An expansion window in local time: From inclusive, To exclusive, with at most Limit occurrences (the first ones).
// Converted once, for the many events of a request.
class RecurrenceWindow {
public:
    RecurrenceWindow(TDateTime from, TDateTime to, std::size_t limit = std::numeric_limits<std::size_t>::max());

    TDateTime From() const { return from_; }
    TDateTime To() const { return to_; }
    std::int64_t FromLocalSeconds() const { return fromLocal_; }
    std::int64_t ToLocalSeconds() const { return toLocal_; }
    std::int64_t FromUtcSeconds() const { return fromUtc_; }
    std::int64_t ToUtcSeconds() const { return toUtc_; }
    std::size_t Limit() const { return limit_; }

private:
    TDateTime from_;
    TDateTime to_;
    std::int64_t fromLocal_;
    std::int64_t toLocal_;
    std::int64_t fromUtc_;
    std::int64_t toUtc_;
    std::size_t limit_;
};

// One occurrence on the event zone's wall clock and as an instant.
struct OccurrenceSpan {
    std::int64_t Wall = 0;
    std::int64_t Utc = 0; // all-day occurrences: the wall value again
};

// The working lists of an expansion, kept from one series to the next so that expanding allocates nothing once
// they have grown.
struct ExpansionBuffers {
    std::vector<std::int64_t> Walls;
    std::vector<OccurrenceSpan> Occurrences;
};

// Keeps each series' recurrence as read, the zones and its working lists between calls, so one object is not used by
// two threads at once.
class RecurrenceExpander {
public:
    // Empties Dates, then fills it with the local start moments of the event's occurrences that begin at FromDate
    // or later and before toDate, ascending. An event without a start or without a supported rule gives none.
    // Throws RecurrenceError, naming the line, for a recurrence text that cannot be read.
    void GetDates(DateArray& dates, TDateTime fromDate, TDateTime toDate, const CalendarEvent& event) const;
    void GetDates(DateArray& dates, const RecurrenceWindow& window, const CalendarEvent& event) const;

private:
    struct ReadSet {
        std::vector<std::string> Lines; // what Set was read from
        RecurrenceSet Set;
    };

    // The event's recurrence, read once while its lines stay the same: a series is expanded for many windows.
    const RecurrenceSet& SetOf(const CalendarEvent& event) const;
    // The zone whose wall clock the series recurs on; a named one is looked up once and keeps the offsets it found.
    const ZoneRules& ZoneOf(const EventTime& start) const;

    mutable std::unordered_map<const CalendarEvent*, ReadSet> sets_;
    mutable std::unordered_map<std::string, ZoneRules> zones_;
    const ZoneRules utc_ = ZoneRules::Utc();
    const ZoneRules processLocal_ = ZoneRules::ProcessLocal();
    mutable ExpansionBuffers buffers_;
};

} // namespace pellmara
