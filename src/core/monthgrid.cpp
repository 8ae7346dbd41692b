#include "core/monthgrid.h"

#include "platform/isoweek.h"
#include "settings/generaloptions.h"
#include "settings/translations.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>
#include <tuple>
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

// The day of a date that is mostly a whole day already: ordering a calendar's occurrences asks for it thousands of
// times, and DateOf decodes and encodes the date each time. A whole day is its own day.
TDateTime DayOf(TDateTime date) {
    return date == std::floor(date) ? date : DateOf(date);
}

bool SpansDays(const Occurrence& event) {
    return event.allday || DayOf(event.enddate) > DayOf(event.eventdate);
}

// What ListsBefore compares first, taken once per occurrence where a whole answer is put in order.
struct ListTimes {
    bool OneDay = false;
    TDateTime Start = 0;
    TDateTime End = 0;

    bool operator<(const ListTimes& other) const {
        return std::tie(OneDay, Start, End) < std::tie(other.OneDay, other.Start, other.End);
    }
};

ListTimes ListTimesOf(const Occurrence& event) {
    return {!SpansDays(event), DayOf(event.eventdate) + (event.allday ? 0 : event.starttime),
            DayOf(std::max(event.enddate, event.eventdate)) + (event.allday ? 1 : event.endtime)};
}

// The first eight bytes of a title as a number that orders as the titles do where it differs: it settles most ties
// of times without comparing the texts.
std::uint64_t TitleStart(const std::string& title) {
    std::uint64_t start = 0;
    for (std::size_t at = 0; at < sizeof start; ++at) {
        start = start << 8 | (at < title.size() ? static_cast<unsigned char>(title[at]) : 0u);
    }
    return start;
}

// ListsBefore between occurrences of the same times.
bool TextsBefore(const Occurrence& first, const Occurrence& second) {
    return std::tie(first.description, first.calendarid, first.eventid, first.originalstart) <
           std::tie(second.description, second.calendarid, second.eventid, second.originalstart);
}

bool FiledBefore(const Occurrence* first, const Occurrence* second) {
    return ListsBefore(*first, *second);
}

// A hash of what names an occurrence, as SameOccurrence compares it.
std::size_t NameHash(const Occurrence& event) {
    const std::hash<std::string> text;
    return (text(event.eventid) * 31 + text(event.originalstart)) * 31 + text(event.calendarid);
}

// Calls visit(index) for each cell of the set, in index order.
template <typename Visit> void ForEachCell(std::uint64_t cells, const Visit& visit) {
    for (; cells != 0; cells &= cells - 1) {
        visit(std::countr_zero(cells));
    }
}

} // namespace

bool ListsBefore(const Occurrence& first, const Occurrence& second) {
    const ListTimes firstTimes = ListTimesOf(first);
    const ListTimes secondTimes = ListTimesOf(second);
    if (firstTimes < secondTimes) {
        return true;
    }
    return !(secondTimes < firstTimes) && TextsBefore(first, second);
}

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
    answers_.clear();
    single_.clear();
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

MonthGrid::CellSet MonthGrid::ShownDaysOf(const Occurrence& event, TDateTime firstShown) const {
    constexpr double kLastCell = kColumns * kRows - 1;
    const double first = std::max(DayOf(event.eventdate) - firstShown, 0.0);
    const double last = std::min(DayOf(std::max(event.enddate, event.eventdate)) - firstShown, kLastCell);
    if (!(first <= last)) {
        return 0;
    }
    const int firstCell = static_cast<int>(std::trunc(first + kHalfMillisecond));
    const int lastCell = static_cast<int>(std::trunc(last + kHalfMillisecond));
    return ((CellSet{2} << lastCell) - 1) & ~((CellSet{1} << firstCell) - 1);
}

void MonthGrid::AddEvent(const Occurrence& event) {
    const Occurrence* held = nullptr;
    ForEachCell(ShownDaysOf(event, FirstShownDate()), [&](int index) {
        std::vector<const Occurrence*>& filed = CellOfIndex(index).Events;
        if (std::none_of(filed.begin(), filed.end(),
                         [&](const Occurrence* other) { return other->SameOccurrence(event); })) {
            if (held == nullptr) {
                held = &single_.emplace_back(event);
            }
            filed.insert(std::upper_bound(filed.begin(), filed.end(), held, FiledBefore), held);
        }
    });
}

void MonthGrid::ReplaceEvents(const std::string& calendarId, OccurrenceList events) {
    for (auto& column : cells_) {
        for (DayCell& cell : column) {
            std::erase_if(cell.Events, [&](const Occurrence* event) { return event->calendarid == calendarId; });
        }
    }
    // No day points into the calendar's last answer any more: what it held under another name was filed as a copy.
    OccurrenceList& held = answers_[calendarId];
    held = std::move(events);
    FileAnswer(calendarId, held);
}

void MonthGrid::FileAnswer(const std::string& calendarId, const OccurrenceList& answer) {
    constexpr int kCells = kColumns * kRows;
    std::array<std::size_t, kCells> others{};
    for (int index = 0; index < kCells; ++index) {
        others[index] = CellOfIndex(index).Events.size();
    }
    // The days each occurrence is filed under. An occurrence the answer repeats is filed where it came first; the
    // occurrences left in a day belong to other calendars, so only one that names another calendar can repeat one
    // of them, and it is filed as a copy: the answer goes at the calendar's next one, the other calendar's stay.
    const TDateTime firstShown = FirstShownDate();
    // The days taken so far by each name, kept with the first occurrence of that name; the first of each name is
    // found in a table of answer numbers by the name's hash.
    std::vector<CellSet> taken(answer.size());
    constexpr std::uint32_t kNoOccurrence = ~std::uint32_t{0};
    const std::size_t slots = std::bit_ceil(2 * answer.size() + 1);
    std::vector<std::uint32_t> firstOfName(slots, kNoOccurrence);
    std::vector<CellSet> days(answer.size());
    std::vector<const Occurrence*> filedAs(answer.size());
    // The times of what is filed are compared in place, the texts only between equal times.
    struct Ordered {
        ListTimes Times;
        std::uint64_t Title = 0; // see TitleStart
        std::uint32_t Number = 0;
    };
    std::vector<Ordered> ordered;
    ordered.reserve(answer.size());
    for (std::size_t number = 0; number < answer.size(); ++number) {
        const Occurrence& event = answer[number];
        CellSet shown = ShownDaysOf(event, firstShown);
        if (shown == 0) {
            continue;
        }
        std::size_t slot = NameHash(event) & (slots - 1);
        while (firstOfName[slot] != kNoOccurrence && !answer[firstOfName[slot]].SameOccurrence(event)) {
            slot = (slot + 1) & (slots - 1);
        }
        if (firstOfName[slot] == kNoOccurrence) {
            firstOfName[slot] = static_cast<std::uint32_t>(number);
        }
        CellSet& takenBefore = taken[firstOfName[slot]];
        shown &= ~takenBefore;
        takenBefore |= shown;
        filedAs[number] = &event;
        if (event.calendarid != calendarId) {
            ForEachCell(shown, [&](int index) {
                const auto& filed = CellOfIndex(index).Events;
                if (std::any_of(filed.begin(), filed.begin() + static_cast<std::ptrdiff_t>(others[index]),
                                [&](const Occurrence* other) { return other->SameOccurrence(event); })) {
                    shown &= ~(CellSet{1} << index);
                }
            });
            if (shown != 0) {
                filedAs[number] = &single_.emplace_back(event);
            }
        }
        days[number] = shown;
        if (shown != 0) {
            ordered.push_back({ListTimesOf(event), TitleStart(event.description), static_cast<std::uint32_t>(number)});
        }
    }
    // One sort of the answer puts each day's new occurrences in list order; those filed before are in list order
    // already, so the two are merged.
    std::sort(ordered.begin(), ordered.end(), [&](const Ordered& first, const Ordered& second) {
        if (first.Times < second.Times) {
            return true;
        }
        if (second.Times < first.Times) {
            return false;
        }
        if (first.Title != second.Title) {
            return first.Title < second.Title;
        }
        return TextsBefore(answer[first.Number], answer[second.Number]);
    });
    for (const Ordered& next : ordered) {
        ForEachCell(days[next.Number], [&](int index) { CellOfIndex(index).Events.push_back(filedAs[next.Number]); });
    }
    for (int index = 0; index < kCells; ++index) {
        std::vector<const Occurrence*>& filed = CellOfIndex(index).Events;
        if (others[index] > 0 && filed.size() > others[index]) {
            std::inplace_merge(filed.begin(), filed.begin() + static_cast<std::ptrdiff_t>(others[index]), filed.end(),
                               FiledBefore);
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
