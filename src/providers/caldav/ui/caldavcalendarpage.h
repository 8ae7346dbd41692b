#pragma once
// The CalDAV page of the add-calendar wizard: the server address (https:// only; a bare host name is tried as
// https://host), the user name and the password or app password. "Find calendars" looks the account's calendars up
// on a worker, so the dialog never waits; the calendars that hold events are listed to be ticked, each under the
// server's name and colour, the name being the default display name. The same page, made for an existing calendar,
// takes a new password for it.

#include "core/providerregistry.h"
#include "providers/caldav/caldavfinder.h"
#include "settings/calendarentry.h"
#include "settings/ui/calendarchoicelist.h"
#include "settings/ui/calendarpages.h"

#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace pellmara {

class Translations;

class CalDavCalendarPage final : public CalendarPage {
public:
    // renewing: an existing calendar takes a new password; its collection's address is the server address (fixed)
    // and its user name is filled in. The password counts once the calendars are found with it.
    CalDavCalendarPage(const Translations& localization, CalDavFindStarter find,
                       const CalendarEntry* renewing = nullptr, QWidget* parent = nullptr);
    ~CalDavCalendarPage() override;
    CalDavCalendarPage(const CalDavCalendarPage&) = delete;
    CalDavCalendarPage& operator=(const CalDavCalendarPage&) = delete;

    void TranslateForm();
    // The calendars were found with the address, user and password as they stand, and (when adding) one is ticked.
    bool CanFinish() const override;
    // Find calendars, until the server and account in the boxes have been asked.
    QPushButton* StepButton() const override;
    // One entry per ticked calendar, in list order: a fresh id, the collection's address, the user name and password,
    // the display name (the server's name when left empty), 15 minutes.
    std::vector<CalendarEntry> NewEntries() const override;
    // Puts the new password (and user name) into the entry and clears its sign-in mark.
    void RenewEntry(CalendarEntry& entry) const override;
    // Under the Find button; errors are marked.
    void ShowMessage(const std::string& text, bool error) override;

private:
    struct Lookup {
        std::string ServerUrl;
        DavCredentials Credentials;
        bool operator==(const Lookup&) const = default;
    };

    void BuildControls();
    std::optional<Lookup> Typed() const;
    void StartFinding();
    void FindingDone(const Lookup& lookup, const CalDavDiscovery& discovery);
    std::string FailureText(const CalDavFailure& failure) const;
    void FillCalendars();
    void UpdateControls();

    const Translations& localization_;
    const CalDavFindStarter find_;
    std::string renewingUrl_; // the collection of the calendar signing in again; empty when adding
    std::optional<Lookup> finding_;
    std::optional<Lookup> found_; // what the calendars below were found with
    std::vector<CalDavCalendar> calendars_;

    QLabel* lblCalDavServer_;
    QLineEdit* edServer_;
    QLabel* lblCalDavUser_;
    QLineEdit* edUser_;
    QLabel* lblCalDavPassword_;
    QLineEdit* edPassword_;
    QPushButton* btnFindCalendars_;
    QProgressBar* pbFinding_;
    QLabel* lblFindResult_;
    CalendarChoiceList* calendarList_;
    ReceiverLifetime lifetime_; // last: a lookup's answer after the page has gone reaches nothing
};

// CalDAV calendars: the provider, and the wizard's page that adds them and takes a new password, finding calendars on
// a worker of threads.
void RegisterCalDavCalendars(ProviderRegistry& providers, CalendarPages& pages, MainLoop& loop, WorkerThreads& threads);
// The page alone, with the lookup given.
void RegisterCalDavPage(CalendarPages& pages, CalDavFindStarter find);

} // namespace pellmara
