#pragma once
// What a screen reader finds in the calendar's month grid: a table named by the month it shows ("December 2026"),
// of 7 x 6 day cells named by their date, today and their events ("Wednesday, 16 December 2026, today, 3 events"),
// in the language of the program; the selected day is selected, and focused while the days have the keyboard.

#include "view/painteditemsaccessible.h"

namespace pellmara {

class CalendarWindow;

class CalendarGridAccessible : public PaintedItemsAccessible, public QAccessibleTableInterface {
public:
    explicit CalendarGridAccessible(CalendarWindow& window);

    int ItemCount() const override;
    QString ItemName(int index) const override;
    QRect ItemRect(int index) const override;
    bool IsItemSelected(int index) const override;
    int CurrentItem() const override;

    QString text(QAccessible::Text t) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int columnCount() const override;
    int rowCount() const override;
    int selectedCellCount() const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    // The weekday of the column.
    QString columnDescription(int column) const override;
    QString rowDescription(int /*row*/) const override { return {}; }
    QList<QAccessibleInterface*> selectedCells() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int /*column*/) const override { return false; }
    bool isRowSelected(int /*row*/) const override { return false; }
    bool selectRow(int /*row*/) override { return false; }
    bool selectColumn(int /*column*/) override { return false; }
    bool unselectRow(int /*row*/) override { return false; }
    bool unselectColumn(int /*column*/) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* /*event*/) override {}

private:
    const CalendarWindow& window_;
};

} // namespace pellmara
