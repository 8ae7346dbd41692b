#pragma once
// The calendars an account offers, to be ticked for adding (several at once; the first starts ticked), with the
// display name of the current row under the list. The name each row starts with is the calendar's own; a name the
// user empties falls back to it.

#include <QWidget>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;

namespace pellmara {

class Translations;

struct CalendarChoice {
    std::string Name;   // the calendar's own name
    std::string Color;  // a colour Qt reads ("#rrggbb"), or empty
    std::string Detail; // the row's tip: the calendar's id or address
};

struct ChosenCalendar {
    std::size_t Index = 0;   // into the calendars last set
    std::string DisplayName; // trimmed; the calendar's own name when left empty
};

class CalendarChoiceList final : public QWidget {
public:
    // captionName: the text name of the caption above the list, also the caption's object name.
    explicit CalendarChoiceList(const char* captionName, QWidget* parent = nullptr);

    void TranslateForm(const Translations& localization);
    // Lists the calendars in this order, the first ticked and current. When any has a colour, every row shows a swatch
    // of its colour (blank for none), so the names stay aligned.
    void SetCalendars(const std::vector<CalendarChoice>& calendars);
    bool AnyTicked() const;
    // The ticked calendars in list order.
    std::vector<ChosenCalendar> Ticked() const;

    // A row was ticked or unticked.
    std::function<void()> OnTicksChanged;

private:
    void ShowDisplayName(int row);

    const char* const captionName_;
    std::vector<std::string> ownNames_;
    std::vector<std::string> displayNames_; // per row, as the user left it

    QLabel* lblCaption_;
    QListWidget* lstCalendars_;
    QLabel* lblCalendarName_;
    QLineEdit* edCalendarDisplayName_;
};

} // namespace pellmara
