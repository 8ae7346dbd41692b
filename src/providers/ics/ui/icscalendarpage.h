#pragma once
// The iCalendar page of the add-calendar wizard: a calendar file or a subscription address, checked once (on a
// worker, so the dialog never waits) for the number of its events and its own name, which becomes the default
// display name.

#include "core/providerregistry.h"
#include "providers/ics/icscheck.h"
#include "settings/calendarentry.h"
#include "settings/ui/calendarpages.h"

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pellmara {

class Translations;

struct IcsPageServices {
    // The file the user picked in a file dialog over parent; the empty text when none was.
    std::function<std::string(QWidget& parent, const Translations& localization)> ChooseFile;
    IcsCheckStarter StartCheck;
};

// The program's own: a file dialog, and the check on a worker of threads.
IcsPageServices ProgramIcsPageServices(MainLoop& loop, WorkerThreads& threads);

class IcsCalendarPage final : public CalendarPage {
public:
    IcsCalendarPage(const Translations& localization, IcsPageServices services, QWidget* parent = nullptr);
    ~IcsCalendarPage() override;
    IcsCalendarPage(const IcsCalendarPage&) = delete;
    IcsCalendarPage& operator=(const IcsCalendarPage&) = delete;

    void TranslateForm();
    // The source as it stands has been checked and read.
    bool CanFinish() const override;
    // Check, until the address in the box has been checked.
    QPushButton* StepButton() const override;
    // The one new entry: a fresh id, the source, the display name (the calendar's own name when left empty, else the
    // file's name), 15 minutes.
    std::vector<CalendarEntry> NewEntries() const override;
    // In the line that tells the check's result.
    void ShowMessage(const std::string& text, bool error) override;

private:
    void BuildControls();
    void ChooseFile();
    void StartCheck();
    void CheckDone(const std::string& source, const IcsCheck& check);
    std::string Source() const;
    void UpdateControls();

    const Translations& localization_;
    IcsPageServices services_;
    std::optional<std::string> checking_;      // the source a check under way reads
    std::optional<std::string> checkedSource_; // the source the last good check read
    std::string calendarName_;
    std::string calendarColor_; // "#RRGGBB" or empty

    QLabel* lblICalSource_;
    QLineEdit* edSource_;
    QPushButton* btnChooseFile_;
    QPushButton* btnCheck_;
    QLabel* lblCheckResult_;
    QLabel* lblCalendarName_;
    QLineEdit* edCalendarDisplayName_;
    ReceiverLifetime lifetime_; // last: a check's answer after the page has gone reaches nothing
};

// iCalendar files and subscriptions: the provider, and the wizard's page that adds them, with the program's services.
void RegisterIcsCalendars(ProviderRegistry& providers, CalendarPages& pages, MainLoop& loop, WorkerThreads& threads);
// The page alone, with the services given.
void RegisterIcsPage(CalendarPages& pages, IcsPageServices services);

} // namespace pellmara
