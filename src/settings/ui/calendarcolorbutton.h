#pragma once
// The chosen calendar's colour on the Options dialog's Calendars page: a button with a swatch of the colour that
// opens a colour chooser. Like the page's other calendar controls it changes the dialog's copy of the entry at once;
// OK keeps it.

#include <QColor>
#include <QPushButton>
#include <functional>

namespace pellmara {

struct CalendarEntry;

class CalendarColorButton : public QPushButton {
public:
    explicit CalendarColorButton(QWidget* parent);

    // The calendar whose colour the button shows and changes; nullptr disables it.
    void ShowCalendar(CalendarEntry* calendar);

    // Asks the user for a colour, starting from current (invalid when the calendar has none); an invalid colour
    // when the user cancels. The system's colour dialog by default.
    std::function<QColor(QWidget* parent, const QColor& current)> ChooseColor;
    // The user chose a colour; the entry holds it.
    std::function<void()> OnChanged;

private:
    void Choose();
    void ShowSwatch();

    CalendarEntry* calendar_ = nullptr;
};

} // namespace pellmara
