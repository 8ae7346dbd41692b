#pragma once
// The pages of the add-calendar wizard, one per kind of calendar the program links. The program registers each
// provider's page; the wizard and the settings dialog know the kinds only through this list.

#include "settings/calendarentry.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPushButton;

namespace pellmara {

class Translations;

// One kind's page: what the user fills in to add calendars of that kind, or to sign one in again.
class CalendarPage : public QWidget {
public:
    using QWidget::QWidget;

    // Everything the user must do on the page is done.
    virtual bool CanFinish() const = 0;
    // The entries the page adds, in the order they join the list.
    virtual std::vector<CalendarEntry> NewEntries() const = 0;
    // Puts what signing in again gave into the entry; only a page made to renew an entry is asked. Throws
    // std::logic_error on a page of a kind that never signs in again.
    virtual void RenewEntry(CalendarEntry& entry) const;
    // A message under the page's controls; errors are marked as such.
    virtual void ShowMessage(const std::string& text, bool error) = 0;
    // The button of the step the user takes next on the page (signing in, checking an address) while that step is
    // to be taken; nullptr once the wizard's Ready is next, or while a step runs.
    virtual QPushButton* StepButton() const { return nullptr; }

    // What CanFinish answers may have changed.
    std::function<void()> OnChanged;
};

class CalendarPages {
public:
    using PageMaker = std::function<std::unique_ptr<CalendarPage>(const Translations& localization, QWidget* parent)>;
    using RenewPageMaker = std::function<std::unique_ptr<CalendarPage>(const Translations& localization,
                                                                       const CalendarEntry& entry, QWidget* parent)>;

    struct Kind {
        // The object name of its choice in the wizard and the locale key of that choice's caption ("googleCalendar").
        std::string name;
        CalendarType type = CalendarType::Local;
        PageMaker makePage;           // empty: the kind is shown as one to come, and cannot be chosen
        RenewPageMaker makeRenewPage; // empty: its calendars never sign in again
    };

    // The wizard offers the kinds in the order they were added.
    void Add(Kind kind);
    // A kind shown as one to come: its choice is there, disabled.
    void Announce(std::string name);

    const std::vector<Kind>& Kinds() const { return kinds_; }
    // The kind with a page for calendars of that type; nullptr when none was added.
    const Kind* Find(CalendarType type) const;

private:
    std::vector<Kind> kinds_;
};

} // namespace pellmara
