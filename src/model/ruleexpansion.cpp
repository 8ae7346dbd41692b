#include "model/ruleexpansion.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>

// How this works
//
// The rule is expanded on the wall clock of the event's zone, period by period: a period is the year, month, week
// (starting on WKST) or day that the frequency steps through, and period 0 is the one holding DTSTART. For each
// period stepped to (every INTERVAL-th), the days of the period are tested against the BYxxx parts, each day is
// combined with the times of day, BYSETPOS picks from that ordered set, and what lies at or after DTSTART is an
// occurrence, until UNTIL, COUNT or the end of the wanted range stops the walk.
//
// HOURLY, MINUTELY and SECONDLY periods are the hour, minute or second of the wall clock itself: the day parts and
// BYHOUR (and BYMINUTE, BYSECOND where they are no finer than the period) filter them, the finer time parts expand
// them, and the rest of the time of day comes from DTSTART.
//
// The BYxxx parts all act as filters on the days of the period; a part that RFC 5545 calls an expansion (BYMONTHDAY
// in a MONTHLY rule, say) selects the same days that way. A rule that names none of BYWEEKNO, BYYEARDAY, BYMONTHDAY
// and BYDAY takes its day from DTSTART: its month and day (YEARLY), its day of the month (MONTHLY) or its weekday
// (WEEKLY). A day that does not exist in a period (31 April) is simply not among its days.
//
// Without COUNT the walk starts at the first period that can reach the wanted range, so a series begun decades ago
// costs what a new one does. With COUNT every occurrence from DTSTART on must be counted, so the walk starts at
// period 0; COUNT bounds it as the range end does. No walk passes the range end or the year 9999.

namespace pellmara {

namespace {

int YearLength(int year) {
    return IsLeapYear(year) ? 366 : 365;
}

struct DayFacts {
    std::int64_t Number = 0;
    int Year = 0;
    int Month = 0;
    int MonthDay = 0;
    int MonthLength = 0;
    int YearDay = 0;
    int YearLength = 0;
    int Weekday = 0;
};

DayFacts FactsOf(std::int64_t dayNumber) {
    const CivilDay date = CivilDate(dayNumber);
    DayFacts facts;
    facts.Number = dayNumber;
    facts.Year = date.Year;
    facts.Month = date.Month;
    facts.MonthDay = date.Day;
    facts.MonthLength = DaysInMonth(date.Year, date.Month);
    facts.YearDay = static_cast<int>(dayNumber - DayNumber(date.Year, 1, 1)) + 1;
    facts.YearLength = YearLength(date.Year);
    facts.Weekday = WeekdayIndex(dayNumber);
    return facts;
}

// The facts of the next day, without a conversion from the day number.
void StepDay(DayFacts& facts) {
    ++facts.Number;
    ++facts.YearDay;
    facts.Weekday = facts.Weekday == 6 ? 0 : facts.Weekday + 1;
    if (++facts.MonthDay <= facts.MonthLength) {
        return;
    }
    facts.MonthDay = 1;
    if (++facts.Month > 12) {
        facts.Month = 1;
        facts.YearDay = 1;
        facts.YearLength = YearLength(++facts.Year);
    }
    facts.MonthLength = DaysInMonth(facts.Year, facts.Month);
}

// Stepping day by day is cheaper than a conversion for up to this many days.
constexpr std::int64_t kStepsBeforeConversion = 31;

// The first day and second the walk never reaches: 10000-01-01 00:00.
constexpr std::int64_t kEndDay = 2932897;
constexpr std::int64_t kEndOfTime = kEndDay * kSecondsInDay;

bool Allows(const std::vector<int>& values, int value) {
    return values.empty() || std::find(values.begin(), values.end(), value) != values.end();
}

std::int64_t PeriodSeconds(int frequency) {
    switch (frequency) {
    case kHourly:
        return 3600;
    case kMinutely:
        return 60;
    default:
        return 1;
    }
}

bool MatchesSigned(std::span<const int> values, int position, int length) {
    const int fromEnd = position - length - 1;
    return std::any_of(values.begin(), values.end(), [&](int value) { return value == position || value == fromEnd; });
}

class RuleExpander {
public:
    RuleExpander(const RecurrenceRule& rule, const ExpansionRange& range, const ZoneRules& zone,
                 std::vector<std::int64_t>& walls)
        : rule_(rule)
        , range_(range)
        , zone_(zone)
        , startDay_(FloorDiv(range.StartWall, kSecondsInDay))
        , startDate_(CivilDate(startDay_))
        , subDaily_(rule.Freq >= kHourly)
        , periodSeconds_(PeriodSeconds(rule.Freq))
        , firstPeriodStart_(FloorDiv(range.StartWall, periodSeconds_) * periodSeconds_)
        , occurrences_(walls) {
        ChooseDays();
        ChooseTimes();
    }

    void Run() {
        const bool counting = rule_.Count > 0;
        startSeen_ = !counting;
        std::int64_t period = 0;
        if (!counting) {
            const std::int64_t wanted = subDaily_ ? FloorDiv(range_.FirstWall - firstPeriodStart_, periodSeconds_)
                                                  : PeriodOfDay(FloorDiv(range_.FirstWall, kSecondsInDay));
            period = std::max<std::int64_t>(0, FloorDiv(wanted, rule_.Interval) * rule_.Interval);
        }
        for (; WalkPeriod(period); period += rule_.Interval) {
        }
        if (!startSeen_ || !counting) {
            Keep(range_.StartWall);
        }
    }

private:
    // The BYxxx parts as day filters, with the defaults taken from DTSTART.
    void ChooseDays() {
        byMonthDay_ = rule_.ByMonthDay;
        std::uint32_t plainWeekdays = 0;
        for (const auto& entry : rule_.ByDayList) {
            // Ordinals mean something only within a month or a year.
            if (entry.Number == 0 || rule_.Freq > kMonthly) {
                plainWeekdays |= 1U << entry.Day;
            } else {
                ordinalWeekdays_.push_back(entry);
            }
        }
        if (rule_.ByWeekNo.empty() && rule_.ByYearDay.empty() && rule_.ByMonthDay.empty() && rule_.ByDayList.empty()) {
            if (rule_.Freq == kYearly || rule_.Freq == kMonthly) {
                startMonthDay_[0] = startDate_.Day;
                byMonthDay_ = startMonthDay_;
            }
            if (rule_.Freq == kYearly && rule_.ByMonth.empty()) {
                monthMask_ = 1U << startDate_.Month;
            } else if (rule_.Freq == kWeekly) {
                plainWeekdays |= 1U << WeekdayIndex(startDay_);
            }
        }
        for (const int month : rule_.ByMonth) {
            monthMask_ |= 1U << month;
        }
        plainWeekdays_ = plainWeekdays;
        filtersWeekdays_ = plainWeekdays != 0 || !ordinalWeekdays_.empty();
        ordinalsInMonth_ = rule_.Freq == kMonthly || (rule_.Freq == kYearly && !rule_.ByMonth.empty());
        weekStart0_ = startDay_ - FloorMod(WeekdayIndex(startDay_) - rule_.WeekStart, 7);
    }

    void ChooseTimes() {
        if (subDaily_) {
            return; // each period makes its own
        }
        if (range_.AllDay) {
            times_.push_back(0);
            return;
        }
        const auto startSecond = static_cast<int>(range_.StartWall - startDay_ * kSecondsInDay);
        const std::array<int, 3> startParts = {startSecond / 3600, startSecond / 60 % 60, startSecond % 60};
        const auto orStart = [&](const std::vector<int>& values, std::size_t part) {
            return values.empty() ? std::span<const int>(&startParts[part], 1) : std::span<const int>(values);
        };
        for (const int hour : orStart(rule_.ByHour, 0)) {
            for (const int minute : orStart(rule_.ByMinute, 1)) {
                for (const int second : orStart(rule_.BySecond, 2)) {
                    times_.push_back(hour * 3600 + minute * 60 + second);
                }
            }
        }
        std::sort(times_.begin(), times_.end());
        times_.erase(std::unique(times_.begin(), times_.end()), times_.end());
    }

    std::int64_t PeriodOfDay(std::int64_t dayNumber) const {
        switch (rule_.Freq) {
        case kYearly:
            return CivilDate(dayNumber).Year - startDate_.Year;
        case kMonthly: {
            const CivilDay date = CivilDate(dayNumber);
            return (date.Year - startDate_.Year) * 12 + date.Month - startDate_.Month;
        }
        case kWeekly:
            return FloorDiv(dayNumber - weekStart0_, 7);
        default:
            return dayNumber - startDay_;
        }
    }

    // Collects the selected days of a period; false when the period starts after the range or the year 9999.
    bool CollectDays(std::int64_t period) {
        days_.clear();
        switch (rule_.Freq) {
        case kYearly: {
            const std::int64_t year = startDate_.Year + period;
            if (year > kMaxYear || DayNumber(static_cast<int>(year), 1, 1) * kSecondsInDay > range_.LastWall) {
                return false;
            }
            for (int month = 1; month <= 12; ++month) {
                CollectMonth(static_cast<int>(year), month);
            }
            return true;
        }
        case kMonthly: {
            const std::int64_t monthIndex = startDate_.Year * 12LL + startDate_.Month - 1 + period;
            const std::int64_t year = FloorDiv(monthIndex, 12);
            const int month = static_cast<int>(FloorMod(monthIndex, 12)) + 1;
            if (year > kMaxYear || DayNumber(static_cast<int>(year), month, 1) * kSecondsInDay > range_.LastWall) {
                return false;
            }
            CollectMonth(static_cast<int>(year), month);
            return true;
        }
        default: {
            const std::int64_t first = rule_.Freq == kWeekly ? weekStart0_ + 7 * period : startDay_ + period;
            if (first * kSecondsInDay > range_.LastWall || first >= kEndDay) {
                return false;
            }
            for (std::int64_t day = first; day < first + (rule_.Freq == kWeekly ? 7 : 1); ++day) {
                if (Selects(FactsAt(day))) {
                    days_.push_back(day);
                }
            }
            return true;
        }
        }
    }

    // The moments of a sub-daily period; false when it starts after the range or the year 9999.
    bool CollectMoments(std::int64_t period) {
        candidates_.clear();
        const std::int64_t begin = firstPeriodStart_ + period * periodSeconds_;
        if (begin > range_.LastWall || begin >= kEndOfTime) {
            return false;
        }
        const std::int64_t day = FloorDiv(begin, kSecondsInDay);
        if (!DaySelected(day)) {
            return true;
        }
        const auto second = static_cast<int>(begin - day * kSecondsInDay);
        const int hour = second / 3600;
        if (!Allows(rule_.ByHour, hour) || (rule_.Freq >= kMinutely && !Allows(rule_.ByMinute, second / 60 % 60)) ||
            (rule_.Freq == kSecondly && !Allows(rule_.BySecond, second % 60))) {
            return true;
        }
        const auto startSecond = static_cast<int>(range_.StartWall - startDay_ * kSecondsInDay);
        const std::vector<int> minutes = rule_.Freq > kHourly     ? std::vector<int>{second / 60 % 60}
                                         : rule_.ByMinute.empty() ? std::vector<int>{startSecond / 60 % 60}
                                                                  : rule_.ByMinute;
        const std::vector<int> seconds = rule_.Freq > kMinutely   ? std::vector<int>{second % 60}
                                         : rule_.BySecond.empty() ? std::vector<int>{startSecond % 60}
                                                                  : rule_.BySecond;
        for (const int minute : minutes) {
            for (const int secondOfMinute : seconds) {
                candidates_.push_back(day * kSecondsInDay + hour * 3600 + minute * 60 + secondOfMinute);
            }
        }
        std::sort(candidates_.begin(), candidates_.end());
        candidates_.erase(std::unique(candidates_.begin(), candidates_.end()), candidates_.end());
        return true;
    }

    // Whether the day parts select the day; the answer for the last day asked is kept, as a sub-daily walk asks for
    // one day many times over.
    bool DaySelected(std::int64_t day) {
        if (day != selectedDay_) {
            selectedDay_ = day;
            daySelected_ = Selects(FactsAt(day));
        }
        return daySelected_;
    }

    // The facts of a day at or a little after the last one asked for are stepped to from there.
    const DayFacts& FactsAt(std::int64_t day) {
        const std::int64_t ahead = day - facts_.Number;
        if (!factsKnown_ || ahead < 0 || ahead > kStepsBeforeConversion) {
            facts_ = FactsOf(day);
            factsKnown_ = true;
        }
        while (facts_.Number < day) {
            StepDay(facts_);
        }
        return facts_;
    }

    void CollectMonth(int year, int month) {
        if (monthMask_ != 0 && (monthMask_ >> month & 1U) == 0) {
            return;
        }
        DayFacts facts;
        facts.Number = DayNumber(year, month, 1);
        facts.Year = year;
        facts.Month = month;
        facts.MonthLength = DaysInMonth(year, month);
        facts.YearLength = YearLength(year);
        facts.YearDay = static_cast<int>(facts.Number - DayNumber(year, 1, 1)) + 1;
        facts.Weekday = WeekdayIndex(facts.Number);
        for (facts.MonthDay = 1; facts.MonthDay <= facts.MonthLength; ++facts.MonthDay) {
            if (Selects(facts)) {
                days_.push_back(facts.Number);
            }
            ++facts.Number;
            ++facts.YearDay;
            facts.Weekday = (facts.Weekday + 1) % 7;
        }
    }

    bool Selects(const DayFacts& day) const {
        if (monthMask_ != 0 && (monthMask_ >> day.Month & 1U) == 0) {
            return false;
        }
        if (!rule_.ByWeekNo.empty() && !InSelectedWeek(day)) {
            return false;
        }
        if (!rule_.ByYearDay.empty() && !MatchesSigned(rule_.ByYearDay, day.YearDay, day.YearLength)) {
            return false;
        }
        if (!byMonthDay_.empty() && !MatchesSigned(byMonthDay_, day.MonthDay, day.MonthLength)) {
            return false;
        }
        return !filtersWeekdays_ || (plainWeekdays_ >> day.Weekday & 1U) != 0 || MatchesOrdinalWeekday(day);
    }

    bool MatchesOrdinalWeekday(const DayFacts& day) const {
        const int position = ordinalsInMonth_ ? day.MonthDay : day.YearDay;
        const int length = ordinalsInMonth_ ? day.MonthLength : day.YearLength;
        const int fromStart = (position - 1) / 7 + 1;
        const int fromEnd = -((length - position) / 7 + 1);
        return std::any_of(ordinalWeekdays_.begin(), ordinalWeekdays_.end(), [&](const ByDayEntry& entry) {
            return entry.Day == day.Weekday && (entry.Number == fromStart || entry.Number == fromEnd);
        });
    }

    // Week 1 is the first week (starting on WKST) with at least four days in the year; a day at either end of a
    // year may belong to a week of the neighbouring year.
    std::int64_t FirstWeekStart(int year) const {
        const std::int64_t fourth = DayNumber(year, 1, 4);
        return fourth - FloorMod(WeekdayIndex(fourth) - rule_.WeekStart, 7);
    }

    bool InSelectedWeek(const DayFacts& day) const {
        int weekYear = day.Year;
        if (day.Number < FirstWeekStart(weekYear)) {
            --weekYear;
        } else if (day.Number >= FirstWeekStart(weekYear + 1)) {
            ++weekYear;
        }
        const std::int64_t first = FirstWeekStart(weekYear);
        const int week = static_cast<int>((day.Number - first) / 7) + 1;
        const int weeks = static_cast<int>((FirstWeekStart(weekYear + 1) - first) / 7);
        return MatchesSigned(rule_.ByWeekNo, week, weeks);
    }

    // One period: false when the walk is over.
    bool WalkPeriod(std::int64_t period) {
        if (subDaily_) {
            if (!CollectMoments(period)) {
                return false;
            }
        } else {
            if (!CollectDays(period)) {
                return false;
            }
            if (rule_.BySetPos.empty()) {
                // The days and times are ascending each, so their pairs are too.
                for (const std::int64_t day : days_) {
                    for (const int time : times_) {
                        if (!Offer(day * kSecondsInDay + time)) {
                            return false;
                        }
                    }
                }
                return true;
            }
            candidates_.clear();
            for (const std::int64_t day : days_) {
                for (const int time : times_) {
                    candidates_.push_back(day * kSecondsInDay + time);
                }
            }
        }
        if (!rule_.BySetPos.empty()) {
            PickSetPositions();
        }
        return std::all_of(candidates_.begin(), candidates_.end(), [this](std::int64_t wall) { return Offer(wall); });
    }

    // One candidate of the ascending walk: false when the walk is over.
    bool Offer(std::int64_t wall) {
        if (wall < range_.StartWall) {
            return true;
        }
        return wall <= range_.LastWall && !IsAfterUntil(wall) && Accept(wall);
    }

    void PickSetPositions() {
        std::vector<std::int64_t> picked;
        const auto size = static_cast<int>(candidates_.size());
        for (const int position : rule_.BySetPos) {
            const int index = position > 0 ? position - 1 : size + position;
            if (index >= 0 && index < size) {
                picked.push_back(candidates_[static_cast<std::size_t>(index)]);
            }
        }
        std::sort(picked.begin(), picked.end());
        picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
        candidates_ = std::move(picked);
    }

    bool IsAfterUntil(std::int64_t wall) const {
        if (!rule_.Until) {
            return false;
        }
        switch (rule_.Until->ValueKind) {
        case DateValue::Kind::Date:
            return FloorDiv(wall, kSecondsInDay) > rule_.Until->Day();
        case DateValue::Kind::Floating:
            return wall > rule_.Until->Seconds;
        case DateValue::Kind::Utc:
            return (range_.AllDay ? wall : zone_.WallToUtc(wall)) > rule_.Until->Seconds;
        }
        return false;
    }

    // Counts an occurrence (DTSTART first); false once COUNT is reached.
    bool Accept(std::int64_t wall) {
        if (!startSeen_) {
            startSeen_ = true;
            if (wall != range_.StartWall && !Keep(range_.StartWall)) {
                return false;
            }
        }
        return Keep(wall);
    }

    bool Keep(std::int64_t wall) {
        ++counted_;
        if (wall >= range_.FirstWall && wall <= range_.LastWall) {
            occurrences_.push_back(wall);
            if (wall >= range_.LimitFromWall && ++limited_ >= range_.Limit) {
                return false;
            }
        }
        return rule_.Count == 0 || counted_ < rule_.Count;
    }

    const RecurrenceRule& rule_;
    const ExpansionRange& range_;
    const ZoneRules& zone_;
    const std::int64_t startDay_;
    const CivilDay startDate_;
    const bool subDaily_;
    const std::int64_t periodSeconds_;    // sub-daily: the length of a period
    const std::int64_t firstPeriodStart_; // sub-daily: the wall second period 0 begins at
    std::int64_t selectedDay_ = std::numeric_limits<std::int64_t>::min();
    bool daySelected_ = false;
    DayFacts facts_; // the last day FactsAt gave
    bool factsKnown_ = false;
    std::int64_t weekStart0_ = 0;
    std::uint32_t monthMask_ = 0;
    std::uint32_t plainWeekdays_ = 0;
    std::vector<ByDayEntry> ordinalWeekdays_;
    bool filtersWeekdays_ = false;
    bool ordinalsInMonth_ = false;
    std::span<const int> byMonthDay_;
    std::array<int, 1> startMonthDay_ = {};
    std::vector<int> times_;
    std::vector<std::int64_t> days_;
    std::vector<std::int64_t> candidates_;
    std::vector<std::int64_t>& occurrences_;
    bool startSeen_ = false;
    std::int64_t counted_ = 0;
    std::size_t limited_ = 0;
};

} // namespace

void ExpandRule(const RecurrenceRule& rule, const ExpansionRange& range, const ZoneRules& zone,
                std::vector<std::int64_t>& walls) {
    if (rule.IsExpanded()) {
        RuleExpander(rule, range, zone, walls).Run();
    }
}

} // namespace pellmara
