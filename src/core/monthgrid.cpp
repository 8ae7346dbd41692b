#include "core/monthgrid.h"

#include "platform/isoweek.h"
#include "settings/generaloptions.h"
#include "settings/translations.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <tuple>
#include <unordered_set>
#include <utility>

namespace pellmara {
namespace {

constexpr const char* kMonthKeys[12] = {"january", "february", "march",     "april",   "may",      "june",
                                        "july",    "august",   "september", "october", "november", "december"};
constexpr const char* kMondayFirstDays[7] = {"mo", "tu", "we", "th", "fr", "sa", "su"};
constexpr const char* kSundayFirstDays[7] = {"su", "mo", "tu", "we", "th", "fr", "sa"};
constexpr double kHalfMillisecond = 0.5 / kMillisecondsPerDay;

void ReplaceAll(std::string& text, const std::string& macro, const std::string& value) {
    for (std::size_t at = text.find(macro); at != std::string::npos; at = text.find(macro, at + value.size())) {
        text.replace(at, macro.size(), value);
    }
}

// The day of a date that is mostly a whole day already: sorting a calendar's occurrences asks for it hundreds of
// thousands of times, and DateOf decodes and encodes the date each time. A whole day is its own day.
TDateTime DayOf(TDateTime date) {
    return date == std::floor(date) ? date : DateOf(date);
}

bool SpansDays(const Occurrence& event) {
    return event.allday || DayOf(event.enddate) > DayOf(event.eventdate);
}

} // namespace

bool ListsBefore(const Occurrence& first, const Occurrence& second) {
    const auto key = [](const Occurrence& event) {
        const TDateTime start = DayOf(event.eventdate) + (event.allday ? 0 : event.starttime);
        const TDateTime end = DayOf(std::max(event.enddate, event.eventdate)) + (event.allday ? 1 : event.endtime);
        return std::tuple<bool, TDateTime, TDateTime, const std::string&, const std::string&, const std::string&,
                          const std::string&>(!SpansDays(event), start, end, event.description, event.calendarid,
                                              event.eventid, event.originalstart);
    };
    return key(first) < key(second);
}

// An occurrence filed under a cell (its index, row by row) by the answer being filed; the answer holds the event.
struct MonthGrid::FiledOccurrence {
    int Cell = 0;
    const Occurrence* Event = nullptr;

    bool operator==(const FiledOccurrence& other) const {
        return Cell == other.Cell && Event->SameOccurrence(*other.Event);
    }
    struct Hash {
        std::size_t operator()(const FiledOccurrence& filed) const {
            const std::hash<std::string> text;
            std::size_t hash = text(filed.Event->eventid);
            for (const std::size_t part : {text(filed.Event->originalstart), text(filed.Event->calendarid),
                                           static_cast<std::size_t>(filed.Cell)}) {
                hash = hash * 31 + part;
            }
            return hash;
        }
    };
};

const char* TileName(DayKind kind) {
    switch (kind) {
    case DayKind::Today:
        return "currenttile";
    case DayKind::Weekend:
        return "weekendtile";
    case DayKind::OtherMonth:
        return "othertile";
    case DayKind::Ordinary:
        break;
    }
    return "maintile";
}

MonthGrid::MonthGrid(const GeneralOptions& options, const Translations& localization, const WallClock& clock)
    : options_(options)
    , localization_(localization)
    , clock_(clock) {
    selectedDate_ = DateOf(clock_.Now());
    SetDate(clock_.Now());
    RebuildGrid();
}

const DayCell& MonthGrid::Cell(int column, int row) const {
    if (column < 0 || column >= kColumns || row < 0 || row >= kRows) {
        throw std::out_of_range("no grid cell at column " + std::to_string(column) + ", row " + std::to_string(row));
    }
    return cells_[column][row];
}

void MonthGrid::SetDate(TDateTime date) {
    const DateParts shown = DecodeDate(date);
    shownYear_ = static_cast<std::uint16_t>(shown.year);
    shownMonth_ = static_cast<std::uint16_t>(shown.month);
    shownDay_ = static_cast<std::uint8_t>(shown.day);
    const DateParts today = DecodeDate(clock_.Now());
    todayYear_ = static_cast<std::uint16_t>(today.year);
    todayMonth_ = static_cast<std::uint8_t>(today.month);
    todayDay_ = static_cast<std::uint8_t>(today.day);
}

void MonthGrid::ShowSelectedMonth() {
    const TDateTime today = DateOf(clock_.Now());
    if (today != lastShowing_) {
        selectedDate_ = today;
        lastShowing_ = today;
    }
    SetDate(DateOf(selectedDate_));
}

bool MonthGrid::MondayFirst() const {
    return options_.FirstDay() == 0;
}

int MonthGrid::WeekNumberOfRow(int row) const {
    return IsoWeekNumber(GridDate(MondayFirst() ? 0 : 1, row));
}

TDateTime MonthGrid::GridDate(int column, int row) const {
    const TDateTime first = EncodeDate(shownYear_, shownMonth_, 1);
    const int weekday = MondayFirst() ? DayOfTheWeek(first) : DayOfWeek(first);
    return first - (weekday - 1) + column + 7 * row;
}

std::optional<CellPosition> MonthGrid::CellOf(TDateTime date) const {
    const TDateTime first = FirstShownDate();
    if (!(date >= first)) {
        return std::nullopt;
    }
    const double days = std::trunc(date - first + kHalfMillisecond);
    if (days >= kColumns * kRows) {
        return std::nullopt;
    }
    const int index = static_cast<int>(days);
    return CellPosition{index % kColumns, index / kColumns};
}

const DayCell* MonthGrid::CellAt(TDateTime date) const {
    const auto position = CellOf(date);
    return position ? &cells_[position->column][position->row] : nullptr;
}

TDateTime MonthGrid::DateAt(double x, double y, double cellWidth, double cellHeight) const {
    // Truncation toward zero: a point less than one cell left of or above the grid still lands in column or row 0.
    const double column = std::trunc(x / cellWidth);
    const double row = std::trunc(y / cellHeight);
    if (!(column >= 0 && column < kColumns && row >= 0 && row < kRows)) {
        return clock_.Now();
    }
    return cells_[static_cast<int>(column)][static_cast<int>(row)].Date;
}

void MonthGrid::RebuildGrid() {
    const TDateTime today = DateOf(clock_.Now());
    builtFirstDate_ = FirstShownDate();
    builtToday_ = today;
    for (int column = 0; column < kColumns; ++column) {
        const bool weekendColumn = MondayFirst() ? column >= 5 : column == 0 || column == 6;
        for (int row = 0; row < kRows; ++row) {
            DayCell& cell = cells_[column][row];
            cell.Date = GridDate(column, row);
            cell.Events.clear();
            cell.Kind = weekendColumn ? DayKind::Weekend : DayKind::Ordinary;
            if (DecodeDate(cell.Date).month != shownMonth_) {
                cell.Kind = DayKind::OtherMonth;
            }
            if (cell.Date == today) {
                cell.Kind = DayKind::Today;
            }
        }
    }
}

bool MonthGrid::CellsMatchShownDays() const {
    return builtFirstDate_ == FirstShownDate() && builtToday_ == DateOf(clock_.Now());
}

template <typename Visit> void MonthGrid::VisitShownDays(const Occurrence& event, const Visit& visit) {
    // Every shown day the occurrence covers, also when it began before the first one.
    const TDateTime first = std::max(DateOf(event.eventdate), FirstShownDate());
    const TDateTime last = std::min(DateOf(std::max(event.enddate, event.eventdate)), LastShownDate());
    for (int day = 0; first + day <= last; ++day) {
        if (const auto position = CellOf(first + day)) {
            visit(cells_[position->column][position->row], position->row * kColumns + position->column);
        }
    }
}

void MonthGrid::AddEvent(const Occurrence& event) {
    VisitShownDays(event, [&](DayCell& cell, int /*index*/) {
        const bool filed = std::any_of(cell.Events.begin(), cell.Events.end(),
                                       [&](const Occurrence& other) { return other.SameOccurrence(event); });
        if (!filed) {
            cell.Events.insert(std::upper_bound(cell.Events.begin(), cell.Events.end(), event, ListsBefore), event);
        }
    });
}

void MonthGrid::ReplaceEvents(const std::string& calendarId, const OccurrenceList& events) {
    std::array<std::size_t, kColumns * kRows> others{};
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            OccurrenceList& filed = cells_[column][row].Events;
            std::erase_if(filed, [&](const Occurrence& event) { return event.calendarid == calendarId; });
            others[row * kColumns + column] = filed.size();
        }
    }
    // A calendar's answer holds thousands of occurrences: comparing each with all those filed on its days before
    // would cost the square of a day's events. Those of this answer are found by hash; the others left in a cell
    // belong to other calendars, so only an occurrence that names another calendar can repeat one of them.
    std::unordered_set<FiledOccurrence, FiledOccurrence::Hash> added;
    added.reserve(events.size());
    for (const Occurrence& event : events) {
        VisitShownDays(event, [&](DayCell& cell, int index) {
            const auto othersEnd = cell.Events.begin() + static_cast<std::ptrdiff_t>(others[index]);
            const bool filed = (event.calendarid != calendarId &&
                                std::any_of(cell.Events.begin(), othersEnd,
                                            [&](const Occurrence& other) { return other.SameOccurrence(event); })) ||
                               !added.insert({index, &event}).second;
            if (!filed) {
                cell.Events.push_back(event);
            }
        });
    }
    for (auto& column : cells_) {
        for (DayCell& cell : column) {
            std::sort(cell.Events.begin(), cell.Events.end(), ListsBefore);
        }
    }
}

void MonthGrid::ShiftMonths(int months) {
    const long long index = static_cast<long long>(shownYear_) * 12 + (shownMonth_ - 1) + months;
    const long long year = index / 12;
    // Stepping stops at the ends of the calendar the dates can express.
    if (index < 0 || year < kMinYear || year > kMaxYear) {
        return;
    }
    shownYear_ = static_cast<std::uint16_t>(year);
    shownMonth_ = static_cast<std::uint16_t>(index % 12 + 1);
}

void MonthGrid::Navigate(const std::string& action) {
    if (action == "previousyear") {
        ShiftMonths(-12);
    } else if (action == "previousmonth") {
        ShiftMonths(-1);
    } else if (action == "nextyear") {
        ShiftMonths(12);
    } else if (action == "nextmonth") {
        ShiftMonths(1);
    }
    RebuildGrid();
    RefreshTexts();
    if (OnRepaint) {
        OnRepaint();
    }
    if (OnChangeSelectedDate) {
        OnChangeSelectedDate(shownYear_, shownMonth_, shownDay_);
    }
}

std::string MonthGrid::MonthName(int month) const {
    return localization_.Translate(kMonthKeys[month - 1]);
}

std::string MonthGrid::MonthNameAfterDay(int month) const {
    return localization_.Translate(std::string(kMonthKeys[month - 1]) + "Genitive");
}

std::string MonthGrid::ExpandMacros(const std::string& text) const {
    const DateParts now = DecodeDate(clock_.Now());
    const DateParts selected = DecodeDate(selectedDate_);
    std::string expanded = text;
    // A month named after its day ("20 DECEMBER") takes the form a date needs; in Russian that is the genitive.
    ReplaceAll(expanded, "%DAY% %MONTH%", std::to_string(shownDay_) + " " + MonthNameAfterDay(shownMonth_));
    ReplaceAll(expanded, "%DAYNOW% %MONTHNOW%", std::to_string(now.day) + " " + MonthNameAfterDay(now.month));
    ReplaceAll(expanded, "%SELECTEDDAY% %SELECTEDMONTH%",
               std::to_string(selected.day) + " " + MonthNameAfterDay(selected.month));
    ReplaceAll(expanded, "%MONTH%", MonthName(shownMonth_));
    ReplaceAll(expanded, "%YEAR%", std::to_string(shownYear_));
    ReplaceAll(expanded, "%DAY%", std::to_string(shownDay_));
    ReplaceAll(expanded, "%MONTHNOW%", MonthName(now.month));
    ReplaceAll(expanded, "%YEARNOW%", std::to_string(now.year));
    ReplaceAll(expanded, "%DAYNOW%", std::to_string(now.day));
    ReplaceAll(expanded, "%SELECTEDDAY%", std::to_string(selected.day));
    ReplaceAll(expanded, "%SELECTEDMONTH%", MonthName(selected.month));
    ReplaceAll(expanded, "%SELECTEDYEAR%", std::to_string(selected.year));
    const auto& weekdays = MondayFirst() ? kMondayFirstDays : kSundayFirstDays;
    for (int column = 0; column < kColumns; ++column) {
        ReplaceAll(expanded, "%" + std::to_string(column + 1) + "DW%", localization_.Translate(weekdays[column]));
    }
    return expanded;
}

void MonthGrid::BuildTexts(std::vector<std::string> skinTexts) {
    skinTexts_ = std::move(skinTexts);
    texts_.clear();
    for (std::size_t index = 0; index < skinTexts_.size(); ++index) {
        texts_.push_back({ExpandMacros(skinTexts_[index])});
    }
}

void MonthGrid::RefreshTexts() {
    for (std::size_t index = 0; index < skinTexts_.size(); ++index) {
        texts_[index].Text = ExpandMacros(skinTexts_[index]);
    }
}

} // namespace pellmara
