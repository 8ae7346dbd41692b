/*
 * Expands an event's recurrence lines into ascending local start times within a window. GetDates
 * takes the parsed set from SetOf and the zone from ZoneOf, and SeriesExpansion does the work.
 * Rules are expanded on the series' wall clock, so the time of day holds across changes of offset,
 * while window tests and sorting use UTC moments. An all-day series has no such moments and uses
 * its wall seconds for both.
 */
#include "model/recurrenceexpander.h"

#include "model/ruleexpansion.h"
#include "model/zonerules.h"

#include <algorithm>
#include <limits>

namespace pellmara {

namespace {

// A zone's wall clock jumps by at most this much at a change of offset, so this margin around the walls of a UTC
// window's ends covers the walls of every moment in it.
constexpr std::int64_t kWallMargin = 3 * 3600;

// Stays at the largest value instead of wrapping round, which would turn a huge limit into a tiny
// one.
std::size_t SaturatingAdd(std::size_t a, std::size_t b) {
    return a > std::numeric_limits<std::size_t>::max() - b ? std::numeric_limits<std::size_t>::max() : a + b;
}

// One expansion of one series: candidates from DTSTART and the rules gather in walls_, and those
// inside the window go on to occurrences_ as pairs of wall and UTC. It borrows its zone, window
// and buffers, so they must outlive it.
class SeriesExpansion {
public:
    SeriesExpansion(const EventTime& start, const ZoneRules& zone, const RecurrenceWindow& window,
                    ExpansionBuffers& buffers)
        : allDay_(start.AllDay)
        , zone_(zone)
        , window_(window)
        , walls_(buffers.Walls)
        , occurrences_(buffers.Occurrences) {
        walls_.clear();
        occurrences_.clear();
        if (allDay_) {
            range_.StartWall = ToSeconds(DateOf(start.Date));
            range_.FirstWall = window.FromLocalSeconds();
            // LastWall is inclusive while the window's end is not, hence one second less.
            range_.LastWall = window.ToLocalSeconds() - 1;
            range_.LimitFromWall = range_.FirstWall;
        } else {
            startUtc_ = start.UtcSeconds ? *start.UtcSeconds : ToSeconds(LocalToUtc(start.DateTime));
            range_.StartWall = start.ZoneWallSeconds ? *start.ZoneWallSeconds : zone_.UtcToWall(startUtc_);
            const std::int64_t firstWall = zone_.UtcToWall(window.FromUtcSeconds());
            // The widened walls may yield moments outside the window; InWindow drops them once
            // their UTC time is known.
            range_.FirstWall = firstWall - kWallMargin;
            range_.LastWall = zone_.UtcToWall(window.ToUtcSeconds()) + kWallMargin;
            // Only near a change of offset do walls from here on lie before the window, so the bound may then
            // keep a few occurrences less.
            range_.LimitFromWall = firstWall;
        }
        range_.AllDay = allDay_;
    }

    // Fills dates, which is empty.
    void Dates(const RecurrenceSet& set, DateArray& dates) {
        // Exceptions may take out some of the first occurrences a bounded rule keeps.
        range_.Limit = SaturatingAdd(window_.Limit(), set.Exceptions.size());
        // DTSTART is a candidate even when no rule yields it; if one does, the repeat is dropped
        // in the last loop.
        walls_.push_back(range_.StartWall);
        for (const auto& rule : set.Rules) {
            ExpandRule(rule, range_, zone_, walls_);
        }
        for (const std::int64_t wall : walls_) {
            Add(wall);
        }
        for (const auto& date : set.Dates) {
            AddDate(date);
        }
        // Exceptions also cancel dates from set.Dates, so they wait until those are in; they come
        // before the limit, so that removed occurrences use up none of it.
        RemoveExceptions(set.Exceptions);
        std::sort(occurrences_.begin(), occurrences_.end(),
                  [](const OccurrenceSpan& a, const OccurrenceSpan& b) { return a.Utc < b.Utc; });
        for (const auto& occurrence : occurrences_) {
            if (dates.size() == window_.Limit()) {
                break;
            }
            const TDateTime local = FromSeconds(allDay_ ? occurrence.Wall : UtcSecondsToLocal(occurrence.Utc));
            // Sorting puts a moment given twice side by side, so comparing with the last date
            // drops the repeat, and it does not count towards the limit.
            if (dates.empty() || dates.back() != local) {
                dates.push_back(local);
            }
        }
    }

private:
    // The window's start is inside, its end is not. For an all-day series utc carries wall
    // seconds.
    bool InWindow(std::int64_t utc) const {
        return allDay_ ? utc >= window_.FromLocalSeconds() && utc < window_.ToLocalSeconds()
                       : utc >= window_.FromUtcSeconds() && utc < window_.ToUtcSeconds();
    }

    // DTSTART is the instant the provider gave, also in the second pass of a repeated hour.
    void Add(std::int64_t wall) {
        AddUtc(wall, allDay_ ? wall : wall == range_.StartWall ? startUtc_ : zone_.WallToUtc(wall));
    }

    void AddUtc(std::int64_t wall, std::int64_t utc) {
        if (InWindow(utc)) {
            occurrences_.push_back({wall, utc});
        }
    }

    // The UTC moment of an RDATE or EXDATE date-time value.
    std::int64_t UtcOf(const ZonedDate& date) const {
        if (date.Value.ValueKind == DateValue::Kind::Utc) {
            return date.Value.Seconds;
        }
        return date.Zone ? date.Zone->WallToUtc(date.Value.Seconds) : zone_.WallToUtc(date.Value.Seconds);
    }

    void AddDate(const ZonedDate& date) {
        if (allDay_) {
            Add(date.Value.Day() * kSecondsInDay);
        } else if (date.Value.ValueKind == DateValue::Kind::Date) {
            // A date alone on a timed event: that day at the series' time of day.
            Add(date.Value.Seconds + FloorMod(range_.StartWall, kSecondsInDay));
        } else {
            const std::int64_t utc = UtcOf(date);
            // The wall is taken in the series' zone, whatever zone the value came in, so that
            // exceptions by day fit: 23:30 UTC in a series two hours ahead falls on the next day
            // at 01:30.
            AddUtc(zone_.UtcToWall(utc), utc);
        }
    }

    // Splits the exceptions into whole days and exact moments. A day removes the occurrences with
    // that wall date, a moment those at the same UTC second, so an exception written in another
    // zone still finds its occurrence.
    void RemoveExceptions(const std::vector<ZonedDate>& exceptions) {
        std::vector<std::int64_t> days;
        std::vector<std::int64_t> moments;
        for (const auto& exception : exceptions) {
            if (allDay_ || exception.Value.ValueKind == DateValue::Kind::Date) {
                days.push_back(exception.Value.Day());
            } else {
                moments.push_back(UtcOf(exception));
            }
        }
        const auto excluded = [&](const OccurrenceSpan& occurrence) {
            const std::int64_t day = FloorDiv(occurrence.Wall, kSecondsInDay);
            return std::find(days.begin(), days.end(), day) != days.end() ||
                   std::find(moments.begin(), moments.end(), occurrence.Utc) != moments.end();
        };
        occurrences_.erase(std::remove_if(occurrences_.begin(), occurrences_.end(), excluded), occurrences_.end());
    }

    const bool allDay_;
    const ZoneRules& zone_;
    const RecurrenceWindow& window_;
    // Stays 0 for an all-day series, where Add passes the wall itself.
    std::int64_t startUtc_ = 0;
    ExpansionRange range_;
    std::vector<std::int64_t>& walls_;
    std::vector<OccurrenceSpan>& occurrences_;
};

} // namespace

RecurrenceWindow::RecurrenceWindow(TDateTime from, TDateTime to, std::size_t limit)
    : from_(from)
    , to_(to)
    , fromLocal_(ToSeconds(from))
    , toLocal_(ToSeconds(to))
    , fromUtc_(ToSeconds(LocalToUtc(from)))
    , toUtc_(ToSeconds(LocalToUtc(to)))
    , limit_(limit) {}

void RecurrenceExpander::GetDates(DateArray& dates, TDateTime fromDate, TDateTime toDate,
                                  const CalendarEvent& event) const {
    GetDates(dates, RecurrenceWindow(fromDate, toDate), event);
}

// Leaves dates empty when the event has no start, no recurrence lines or no occurrences. Though
// const, a call writes to the shared buffers and caches, so calls on one expander must not
// overlap.
void RecurrenceExpander::GetDates(DateArray& dates, const RecurrenceWindow& window, const CalendarEvent& event) const {
    dates.clear();
    if (!event.Start || event.Recurrence.Empty()) {
        return;
    }
    const RecurrenceSet& set = SetOf(event);
    if (!set.HasOccurrences()) {
        return;
    }
    SeriesExpansion(*event.Start, ZoneOf(*event.Start), window, buffers_).Dates(set, dates);
}

const ZoneRules& RecurrenceExpander::ZoneOf(const EventTime& start) const {
    if (start.AllDay) {
        return utc_; // dates float: no zone moves them
    }
    if (start.TimeZone.empty()) {
        return processLocal_;
    }
    const auto found = zones_.find(start.TimeZone);
    if (found != zones_.end()) {
        return found->second;
    }
    return zones_.emplace(start.TimeZone, ZoneRules::Named(start.TimeZone)).first->second;
}

// The cache is keyed by the event's address, which alone proves nothing: an edited event, or
// another one at the same address, may have other lines. The stored lines are therefore compared,
// and a stale entry is replaced.
const RecurrenceSet& RecurrenceExpander::SetOf(const CalendarEvent& event) const {
    const auto found = sets_.find(&event);
    if (found != sets_.end() && found->second.Lines == event.Recurrence.Lines) {
        return found->second.Set;
    }
    ReadSet read{event.Recurrence.Lines, ReadRecurrenceLines(event.Recurrence.Lines)};
    return sets_.insert_or_assign(&event, std::move(read)).first->second.Set;
}

} // namespace pellmara
