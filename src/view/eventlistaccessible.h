#pragma once
// What a screen reader finds in the calendar's list of the selected day: a list of rows, each named by its times,
// title and calendar ("09:30–10:00 Stand-up, Work calendar"); the row the keyboard is on is selected, and focused
// while the list has the keyboard. An empty list tells what the window shows in it.

#include "view/painteditemsaccessible.h"

namespace pellmara {

class CalendarWindow;

class EventListAccessible : public PaintedItemsAccessible {
public:
    explicit EventListAccessible(CalendarWindow& window);

    int ItemCount() const override;
    QString ItemName(int index) const override;
    QRect ItemRect(int index) const override;
    bool IsItemSelected(int index) const override;
    int CurrentItem() const override;

    QString text(QAccessible::Text t) const override;

private:
    const CalendarWindow& window_;
};

} // namespace pellmara
