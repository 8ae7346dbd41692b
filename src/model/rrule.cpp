/*
 * Lists the start moments of an event inside a window, in local time. GetDates reads the
 * recurrence lines and hands the set to a TSeriesExpansion, which gathers the start, the rules'
 * occurrences and the added dates, then takes out the exceptions, sorts and drops duplicates.
 * Timed events are expanded on their zone's wall clock but compared as UTC instants; all-day
 * events use wall values throughout.
 */
#include "model/rrule.h"

#include "model/recurrenceset.h"
#include "model/ruleexpansion.h"
#include "model/zonerules.h"

#include <algorithm>

namespace pellmara {

namespace {

// Zone offsets stay well inside a day either way, so this margin around a UTC window covers its wall times.
constexpr std::int64_t kWallMargin = 2 * kSecondsInDay;

// Both clocks are kept because an exception by date is matched on the wall day, while the window,
// the sorting and exceptions by moment use Utc.
struct TOccurrence {
    std::int64_t Wall = 0;
    std::int64_t Utc = 0; // all-day occurrences: the wall value again
};

TZoneRules EventZone(const TStart& start) {
    if (start.AllDay) {
        return TZoneRules::Utc(); // dates float: no zone moves them
    }
    return start.TimeZone.empty() ? TZoneRules::ProcessLocal() : TZoneRules::Named(start.TimeZone);
}

class TSeriesExpansion {
public:
    TSeriesExpansion(const TStart& start, const TRecurrenceWindow& window)
        : allDay_(start.AllDay)
        , zone_(EventZone(start))
        , window_(window) {
        if (allDay_) {
            range_.StartWall = ToSeconds(DateOf(start.Date));
            range_.FirstWall = window.FromLocalSeconds();
            // LastWall is inclusive while the window's end is exclusive, hence the second less.
            range_.LastWall = window.ToLocalSeconds() - 1;
        } else {
            // The start is held in local time, so it passes through UTC: with local time at UTC+1
            // and the event's zone at UTC-5, 16:00 becomes 15:00 UTC and then 10:00 on the wall.
            range_.StartWall = zone_.UtcToWall(ToSeconds(LocalToUtc(start.DateTime)));
            // A deliberately wide range for the rules; AddUtc makes the exact cut once the instant
            // is known.
            range_.FirstWall = window.FromUtcSeconds() - kWallMargin;
            range_.LastWall = window.ToUtcSeconds() + kWallMargin;
        }
        range_.AllDay = allDay_;
    }

    // Does not empty occurrences_ first, so a second call on the same object would carry over the
    // first one's finds.
    TDateArray Dates(const TRecurrenceSet& set) {
        // The start counts even if no rule matches it, though an exception can still remove it.
        Add(range_.StartWall);
        for (const auto& rule : set.Rules) {
            for (const std::int64_t wall : ExpandRule(rule, range_, zone_)) {
                Add(wall);
            }
        }
        for (const auto& date : set.Dates) {
            AddDate(date);
        }
        RemoveExceptions(set.Exceptions);
        // Sorted by instant, not wall time, as the wall clock runs back when daylight saving ends.
        std::sort(occurrences_.begin(), occurrences_.end(),
                  [](const TOccurrence& a, const TOccurrence& b) { return a.Utc < b.Utc; });
        TDateArray dates;
        for (const auto& occurrence : occurrences_) {
            const TDateTime local = allDay_ ? FromSeconds(occurrence.Wall) : UtcToLocal(FromSeconds(occurrence.Utc));
            // A rule may yield the start again, or an RDATE repeat a rule's moment; after sorting,
            // equal ones are neighbours.
            if (dates.empty() || dates.back() != local) {
                dates.push_back(local);
            }
        }
        return dates;
    }

private:
    bool InWindow(std::int64_t utc) const {
        return allDay_ ? utc >= window_.FromLocalSeconds() && utc < window_.ToLocalSeconds()
                       : utc >= window_.FromUtcSeconds() && utc < window_.ToUtcSeconds();
    }

    void Add(std::int64_t wall) { AddUtc(wall, allDay_ ? wall : zone_.WallToUtc(wall)); }

    void AddUtc(std::int64_t wall, std::int64_t utc) {
        if (InWindow(utc)) {
            occurrences_.push_back({wall, utc});
        }
    }

    // The UTC moment of an RDATE or EXDATE date-time value.
    std::int64_t UtcOf(const TZonedDate& date) const {
        // A value in UTC ignores any TZID; a floating one is read in its TZID zone, else in the
        // series' own. Callers deal with plain dates beforehand.
        if (date.Value.ValueKind == TDateValue::Kind::Utc) {
            return date.Value.Seconds;
        }
        return date.Zone ? date.Zone->WallToUtc(date.Value.Seconds) : zone_.WallToUtc(date.Value.Seconds);
    }

    void AddDate(const TZonedDate& date) {
        if (allDay_) {
            Add(date.Value.Day() * kSecondsInDay);
        } else if (date.Value.ValueKind == TDateValue::Kind::Date) {
            // A date alone on a timed event: that day at the series' time of day.
            Add(date.Value.Seconds + FloorMod(range_.StartWall, kSecondsInDay));
        } else {
            // The instant is kept as given, since converting back from the wall time could not
            // tell apart the two passes of a repeated hour.
            const std::int64_t utc = UtcOf(date);
            AddUtc(zone_.UtcToWall(utc), utc);
        }
    }

    void RemoveExceptions(const std::vector<TZonedDate>& exceptions) {
        std::vector<std::int64_t> days;
        std::vector<std::int64_t> moments;
        for (const auto& exception : exceptions) {
            if (allDay_ || exception.Value.ValueKind == TDateValue::Kind::Date) {
                days.push_back(exception.Value.Day());
            } else {
                moments.push_back(UtcOf(exception));
            }
        }
        const auto excluded = [&](const TOccurrence& occurrence) {
            // The day is that of the event's zone: 23:00 on 9 March at UTC-5 is already 10 March
            // in UTC, yet an exception for 9 March removes it. A date removes every occurrence of
            // its day, a moment only those at that exact second.
            const std::int64_t day = FloorDiv(occurrence.Wall, kSecondsInDay);
            return std::find(days.begin(), days.end(), day) != days.end() ||
                   std::find(moments.begin(), moments.end(), occurrence.Utc) != moments.end();
        };
        occurrences_.erase(std::remove_if(occurrences_.begin(), occurrences_.end(), excluded), occurrences_.end());
    }

    const bool allDay_;
    const TZoneRules zone_;
    // Held by reference, so the window must outlive the expansion; GetDates builds and uses it in
    // one expression.
    const TRecurrenceWindow& window_;
    TExpansionRange range_;
    std::vector<TOccurrence> occurrences_;
};

} // namespace

TRecurrenceWindow::TRecurrenceWindow(TDateTime from, TDateTime to)
    : from_(from)
    , to_(to)
    , fromLocal_(ToSeconds(from))
    , toLocal_(ToSeconds(to))
    , fromUtc_(ToSeconds(LocalToUtc(from)))
    , toUtc_(ToSeconds(LocalToUtc(to))) {}

void TRrule::GetDates(TDateArray& Dates, TDateTime FromDate, TDateTime ToDate, const TEvent& Event) const {
    GetDates(Dates, TRecurrenceWindow(FromDate, ToDate), Event);
}

void TRrule::GetDates(TDateArray& Dates, const TRecurrenceWindow& Window, const TEvent& Event) const {
    // Cleared before anything can return or throw, so the caller never sees the dates of an
    // earlier call.
    Dates.clear();
    if (!Event.Start || Event.Recurrence->Empty()) {
        return;
    }
    const TRecurrenceSet set = ReadRecurrenceLines(Event.Recurrence->Lines);
    // Needed because the expansion adds the start unasked; exceptions alone would otherwise yield
    // it.
    if (!set.HasOccurrences()) {
        return;
    }
    Dates = TSeriesExpansion(*Event.Start, Window).Dates(set);
}

} // namespace pellmara
