#pragma once
// The Google page of the add-calendar wizard: signs in with Google (the consent page in the browser, the code coming
// back by itself, or pasted under "Trouble signing in?"), then lets the user tick the account's calendars to add and
// name them. The same page signs an existing calendar in again, without the calendar list.

#include "core/providerregistry.h"
#include "providers/google/googlesyncworker.h"
#include "providers/google/ui/signinstarter.h"
#include "settings/calendarentry.h"
#include "settings/ui/calendarchoicelist.h"
#include "settings/ui/calendarpages.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QSpacerItem;
class QPushButton;
class QToolButton;

namespace pellmara {

class Translations;

struct GooglePageServices {
    SignInStarter StartSignIn;
    UrlOpener OpenUrl;
    // The build's own OAuth client; empty (or throwing) when the build has none.
    std::function<OAuthClient()> BuildClient;
    // The client_secret.json the user picked in a dialog over parent; the empty text when none was.
    std::function<std::string(QWidget& parent, const Translations& localization)> ChooseClientFile;
};

// The program's own: the sign-in on the loop, the browser, a file dialog and the build's client.
GooglePageServices ProgramGooglePageServices(MainLoop& loop, OAuthClientSource buildClient);

class GoogleCalendarPage final : public CalendarPage {
public:
    // renewCalendarId not empty: an existing calendar signs in again; only an account holding it is accepted.
    GoogleCalendarPage(const Translations& localization, GooglePageServices services, std::string renewCalendarId,
                       QWidget* parent = nullptr);
    ~GoogleCalendarPage() override;
    GoogleCalendarPage(const GoogleCalendarPage&) = delete;
    GoogleCalendarPage& operator=(const GoogleCalendarPage&) = delete;

    void TranslateForm();
    // A sign-in is under way (waiting for the browser or exchanging the code).
    bool IsBusy() const { return session_ != nullptr; }
    // Signed in, nothing under way, and (when adding) at least one calendar ticked.
    bool CanFinish() const override;
    // One entry per ticked calendar, in list order; an empty display name takes the calendar's title.
    std::vector<CalendarEntry> NewEntries() const override;
    // Puts the new token, account and client into the entry and clears its sign-in mark.
    void RenewEntry(CalendarEntry& entry) const override;
    // A message under the sign-in button.
    void ShowMessage(const std::string& text, bool error) override;
    // "Sign in with Google…" until signed in, and not while a sign-in runs.
    QPushButton* StepButton() const override;

private:
    struct ChosenClient {
        OAuthClient Client;
        bool Own = false;
    };

    void BuildControls();
    std::optional<ChosenClient> Client() const;
    void StartSignIn();
    void CancelSignIn();
    void SubmitPastedCode();
    void SignInDone(const SignInResult& result);
    void AcceptResult(const SignInResult& result);
    std::string FailureText(const SignInResult& result) const;
    void ImportClient();
    void FillCalendars();
    void UpdateControls();

    const Translations& localization_;
    GooglePageServices services_;
    std::string renewCalendarId_;
    std::optional<OAuthClient> buildClient_;

    std::unique_ptr<SignInSession> session_;
    ChosenClient sessionClient_;
    std::optional<SignInResult> result_;
    ChosenClient resultClient_;

    QLabel* lblSignInIntro_;
    QToolButton* btnSignInTrouble_;
    QWidget* troublePanel_;
    QLabel* lblTroubleHint_;
    QToolButton* btnGoogleClient_;
    QWidget* clientPanel_;
    QLabel* lblClientId_;
    QLineEdit* edClientId_;
    QLabel* lblClientSecret_;
    QLineEdit* edClientSecret_;
    QLabel* lblClientHint_;
    QPushButton* btnImportClient_;
    QPushButton* btnOpenURL_;
    QProgressBar* pbSignIn_;
    QPushButton* btnCancelSignIn_;
    QLabel* lblSignInMessage_;
    QLineEdit* edConsentUrl_;
    QLabel* lblGoogleAnswer_;
    QLineEdit* edGoogleResponse_;
    QPushButton* btnGoogleAuth_;
    CalendarChoiceList* calendarList_;
    QSpacerItem* rest_;
};

// Google calendars: the provider, and the wizard's page that adds them and signs them in again, with the program's
// services.
void RegisterGoogleCalendars(ProviderRegistry& providers, CalendarPages& pages, MainLoop& loop, WorkerThreads& threads,
                             OAuthClientSource buildClient);
// The page alone, with the services given.
void RegisterGooglePage(CalendarPages& pages, GooglePageServices services);

} // namespace pellmara
