/*
 * Answers a screen reader's questions about the month grid, whose days are painted and not
 * widgets. Items are numbered row by row, and name, rectangle and selection are worked out from
 * that index. The table methods turn row and column into the same index and hand out the children
 * of PaintedItemsAccessible. The grid and the translations are read from the window at each
 * question, so a change of month or language needs no update here.
 */
#include "view/calendargridaccessible.h"

#include "settings/translations.h"
#include "view/calendarwindow.h"

#include <QDate>
#include <QLocale>
#include <cmath>

namespace pellmara {

namespace {

QDate ToQDate(TDateTime date) {
    const DateParts parts = DecodeDate(date);
    return {parts.year, parts.month, parts.day};
}

QLocale LocaleOf(const Translations& localization) {
    return QLocale(QString::fromStdString(localization.Id()));
}

// Undoes row * columns + column: in seven columns index 16 is column 2 of row 2, both counted from
// 0.
const DayCell& CellOfIndex(const MonthGrid& grid, int index) {
    return grid.Cell(index % MonthGrid::kColumns, index / MonthGrid::kColumns);
}

} // namespace

CalendarGridAccessible::CalendarGridAccessible(CalendarWindow& window)
    : PaintedItemsAccessible(&window.GridArea(), QAccessible::Table, QAccessible::Cell)
    , window_(window) {}

int CalendarGridAccessible::ItemCount() const {
    return MonthGrid::kColumns * MonthGrid::kRows;
}

QString CalendarGridAccessible::ItemName(int index) const {
    const MonthGrid& grid = window_.Grid();
    const Translations& localization = window_.Localization();
    const LocaleTexts& texts = localization.Texts();
    const DayCell& cell = CellOfIndex(grid, index);
    QString name = LocaleOf(localization).toString(ToQDate(cell.Date), "dddd, d MMMM yyyy");
    if (cell.Date == EncodeDate(grid.TodayYear(), grid.TodayMonth(), grid.TodayDay())) {
        name += ", " + QString::fromStdString(texts.today);
    }
    const std::string events =
        cell.Count() > 0 ? localization.CountText(texts.Plurals.dayEvents, cell.Count()) : texts.dayNoEvents;
    return name + ", " + QString::fromStdString(events);
}

QRect CalendarGridAccessible::ItemRect(int index) const {
    // Relies on the widget covering exactly the cells, as ApplySkin sets it. At a width of 210 a
    // cell is 30 wide, and index 16 starts at x = 60.
    const int width = widget()->width() / MonthGrid::kColumns;
    const int height = widget()->height() / MonthGrid::kRows;
    return {index % MonthGrid::kColumns * width, index / MonthGrid::kColumns * height, width, height};
}

bool CalendarGridAccessible::IsItemSelected(int index) const {
    // The selected date may carry a time of day; floor cuts it off so that it can equal the cell's
    // whole day.
    return CellOfIndex(window_.Grid(), index).Date == std::floor(window_.Grid().SelectedDate());
}

// Gives -1 when the selected day is not among the shown cells, which selectedCellCount and
// selectedCells test for.
int CalendarGridAccessible::CurrentItem() const {
    const auto cell = window_.Grid().CellOf(window_.Grid().SelectedDate());
    return cell ? cell->row * MonthGrid::kColumns + cell->column : -1;
}

// The month shown, as its header reads: "December 2026".
QString CalendarGridAccessible::text(QAccessible::Text t) const {
    if (t != QAccessible::Name) {
        return PaintedItemsAccessible::text(t);
    }
    const MonthGrid& grid = window_.Grid();
    QString month = LocaleOf(window_.Localization()).standaloneMonthName(grid.ShownMonth());
    // Some languages write month names in lower case, so the first letter is raised; an empty name
    // has no first letter to touch.
    if (!month.isEmpty()) {
        month[0] = month[0].toUpper();
    }
    return month + " " + QString::number(grid.ShownYear());
}

void* CalendarGridAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TableInterface) {
        // The cast moves the pointer to the table base of this object; a plain "this" turned into
        // void* would point at the other base.
        return static_cast<QAccessibleTableInterface*>(this);
    }
    return PaintedItemsAccessible::interface_cast(type);
}

QAccessibleInterface* CalendarGridAccessible::cellAt(int row, int column) const {
    // Without this test column 7 of row 0 would pass for the first cell of row 1.
    if (row < 0 || row >= MonthGrid::kRows || column < 0 || column >= MonthGrid::kColumns) {
        return nullptr;
    }
    return child(row * MonthGrid::kColumns + column);
}

int CalendarGridAccessible::columnCount() const {
    return MonthGrid::kColumns;
}

int CalendarGridAccessible::rowCount() const {
    return MonthGrid::kRows;
}

int CalendarGridAccessible::selectedCellCount() const {
    return CurrentItem() >= 0 ? 1 : 0;
}

QString CalendarGridAccessible::columnDescription(int column) const {
    // The weekday is taken from the date in the first row, so it follows whichever day the grid's
    // weeks begin with.
    const QDate day = ToQDate(window_.Grid().Cell(column, 0).Date);
    return LocaleOf(window_.Localization()).dayName(day.dayOfWeek());
}

QList<QAccessibleInterface*> CalendarGridAccessible::selectedCells() const {
    if (CurrentItem() < 0) {
        return {};
    }
    return {child(CurrentItem())};
}

} // namespace pellmara
