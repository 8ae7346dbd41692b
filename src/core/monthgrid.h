#pragma once
// The month shown by the calendar window as 7 x 6 days: which dates the cells hold, what kind of day each is, the
// events filed under them, the skin's texts with their date macros expanded, and month and year stepping.
// Nothing here draws; the window maps each cell's kind to its tile picture.

#include "core/occurrence.h"
#include "platform/datetime.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pellmara {

class GeneralOptions;
class Translations;

enum class DayKind : std::int32_t { Today = 0, Ordinary = 1, Weekend = 2, OtherMonth = 3 };

// The skin's tile for a kind of day: "currenttile", "maintile", "weekendtile" or "othertile".
const char* TileName(DayKind kind);

struct DayCell {
    DayKind Kind = DayKind::Ordinary;
    TDateTime Date = 0;                    // always midnight
    std::vector<const Occurrence*> Events; // in list order (see ListsBefore); the grid holds the occurrences
    int Count() const { return static_cast<int>(Events.size()); }
};

// The order of a day's list: occurrences of whole days or of several days first, then by start, end and title; the
// calendar, event id and original start settle the rest, so the order does not depend on which calendar answered
// first nor on the order of an answer.
bool ListsBefore(const Occurrence& first, const Occurrence& second);

struct SkinText {
    std::string Text; // the expanded text of the skin's text record at the same position
};

using SkinTexts = std::vector<SkinText>;

struct CellPosition {
    int column = 0;
    int row = 0;
    bool operator==(const CellPosition&) const = default;
};

class MonthGrid {
public:
    static constexpr int kColumns = 7;
    static constexpr int kRows = 6;

    // Starts on today's month with today selected. The options give the first day of the week, the localization the
    // month and weekday names; both are read at each use.
    MonthGrid(const GeneralOptions& options, const Translations& localization, const WallClock& clock);
    // The cells point into the grid's own occurrences.
    MonthGrid(const MonthGrid&) = delete;
    MonthGrid& operator=(const MonthGrid&) = delete;

    std::uint16_t ShownYear() const { return shownYear_; }
    std::uint16_t ShownMonth() const { return shownMonth_; }
    std::uint8_t ShownDay() const { return shownDay_; }
    std::uint16_t TodayYear() const { return todayYear_; }
    std::uint8_t TodayMonth() const { return todayMonth_; }
    std::uint8_t TodayDay() const { return todayDay_; }
    TDateTime SelectedDate() const { return selectedDate_; }
    void SetSelectedDate(TDateTime date) { selectedDate_ = date; }
    const DayCell& Cell(int column, int row) const;
    const SkinTexts& Texts() const { return texts_; }

    // Shows the month of the date; the Today fields take the clock's date.
    void SetDate(TDateTime date);
    // Before each showing of the window: on another day than the last showing (the first one included) today is
    // selected; then the selected day's month is shown, so a day the user chose today stays in view.
    void ShowSelectedMonth();
    // The date of a cell; positions outside the grid continue the day sequence.
    TDateTime GridDate(int column, int row) const;
    TDateTime FirstShownDate() const { return GridDate(0, 0); }
    TDateTime LastShownDate() const { return GridDate(kColumns - 1, kRows - 1); } // 41 days after the first
    std::optional<CellPosition> CellOf(TDateTime date) const;
    // The ISO 8601 week number a row shows beside it: that of its Monday, which a Sunday-first row holds second.
    int WeekNumberOfRow(int row) const;
    // The cell of a date, or nothing when the date is not shown.
    const DayCell* CellAt(TDateTime date) const;
    // The date under a point relative to the grid's top-left corner; now when the point is outside the grid.
    TDateTime DateAt(double x, double y, double cellWidth, double cellHeight) const;

    // Recomputes every cell and empties its events.
    void RebuildGrid();
    // Whether the cells were last rebuilt for the days shown now and for today's date, so that the events the
    // providers filed for them still belong there.
    bool CellsMatchShownDays() const;
    // Files an occurrence under every shown day from its eventdate through its enddate, in list order, except a day
    // that holds the same occurrence of the same calendar already.
    void AddEvent(const Occurrence& event);
    // The calendar's events become these: its others leave every day. The grid keeps the list; each day points into
    // it, so a calendar's answer is filed without copying an occurrence per day.
    void ReplaceEvents(const std::string& calendarId, OccurrenceList events);
    void ShiftMonths(int months);
    // A navigation button's action ("previousyear", "previousmonth", "nextyear", "nextmonth"; others do not step):
    // steps, rebuilds, refreshes the texts, asks for a repaint and reports the shown date.
    void Navigate(const std::string& action);

    std::string ExpandMacros(const std::string& text) const;
    // One text per text record of the skin, in skin order.
    void BuildTexts(std::vector<std::string> skinTexts);
    void RefreshTexts();

    // Each calendar's colour ("#RRGGBB") by calendar id; a calendar without one takes the skin's.
    std::map<std::string, std::string> CalendarColors;
    // Each calendar's name as the user knows it, by calendar id.
    std::map<std::string, std::string> CalendarNames;

    std::function<void()> OnRepaint;
    std::function<void(std::uint16_t year, std::uint16_t month, std::uint8_t day)> OnChangeSelectedDate;

private:
    using CellSet = std::uint64_t; // one bit per cell, row by row

    bool MondayFirst() const;
    DayCell& CellOfIndex(int index) { return cells_[index % kColumns][index / kColumns]; }
    // The shown days an occurrence covers, also when it began before the first one.
    CellSet ShownDaysOf(const Occurrence& event, TDateTime firstShown) const;
    // Files the occurrences of a calendar's answer under their days, in list order among those filed already.
    void FileAnswer(const std::string& calendarId, const OccurrenceList& answer);
    std::string MonthName(int month) const;
    std::string MonthNameAfterDay(int month) const;

    const GeneralOptions& options_;
    const Translations& localization_;
    const WallClock& clock_;
    std::uint16_t shownYear_ = 0;
    std::uint16_t shownMonth_ = 0;
    std::uint8_t shownDay_ = 0;
    std::uint16_t todayYear_ = 0;
    std::uint8_t todayMonth_ = 0;
    std::uint8_t todayDay_ = 0;
    TDateTime selectedDate_ = 0;
    TDateTime lastShowing_ = 0; // the date of the last ShowSelectedMonth
    std::array<std::array<DayCell, kRows>, kColumns> cells_{};
    // What the cells point to: each calendar's last answer, and the occurrences filed one by one or under another
    // calendar's name than the answer's; all are dropped when the cells are rebuilt.
    std::map<std::string, OccurrenceList> answers_;
    std::deque<Occurrence> single_;
    TDateTime builtFirstDate_ = 0;
    TDateTime builtToday_ = 0;
    std::vector<std::string> skinTexts_;
    SkinTexts texts_;
};

} // namespace pellmara
