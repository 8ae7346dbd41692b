#pragma once
// The Google page of the add-calendar wizard: signs in with Google (the consent page in the browser, the code coming
// back by itself or pasted), then lets the user tick the account's calendars to add and name them. The same page
// signs an existing calendar in again, without the calendar list.

#include "settings/calendarentry.h"
#include "settings/ui/icalpage.h"
#include "settings/ui/signinstarter.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace pellmara {

class TmoLocalization;

struct TGooglePageServices {
    TSignInStarter StartSignIn;
    TUrlOpener OpenUrl;
    // The build's own OAuth client; empty (or throwing) when the build has none.
    std::function<TAuthInformation()> BuildClient;
    // The client_secret.json the user picked; the empty text when none was.
    std::function<std::string()> ChooseClientFile;
    // The wizard's other page, for iCalendar files and subscriptions.
    TICalPageServices ICalendar;
};

class TfraGoogle : public QWidget {
public:
    // renewCalendarId not empty: an existing calendar signs in again; only an account holding it is accepted.
    TfraGoogle(const TmoLocalization& localization, TGooglePageServices services, std::string renewCalendarId,
               QWidget* parent = nullptr);
    ~TfraGoogle() override;
    TfraGoogle(const TfraGoogle&) = delete;
    TfraGoogle& operator=(const TfraGoogle&) = delete;

    void TranslateForm();
    // A sign-in is under way (waiting for the browser or exchanging the code).
    bool IsBusy() const { return session_ != nullptr; }
    // Signed in, nothing under way, and (when adding) at least one calendar ticked.
    bool CanFinish() const;
    // One entry per ticked calendar, in list order; an empty display name takes the calendar's title.
    std::vector<TPluginSettings> TickedEntries() const;
    // Puts the new token, account and client into the entry and clears its sign-in mark.
    void RenewEntry(TPluginSettings& entry) const;
    // A message under the sign-in button; errors are marked as such.
    void ShowMessage(const std::string& text, bool error);

    // The sign-in state or the ticks changed.
    std::function<void()> OnChanged;

private:
    struct ChosenClient {
        TAuthInformation Client;
        bool Own = false;
    };

    void BuildControls();
    std::optional<ChosenClient> Client() const;
    void StartSignIn();
    void CancelSignIn();
    void SubmitPastedCode();
    void SignInDone(const TSignInResult& result);
    void AcceptResult(const TSignInResult& result);
    std::string FailureText(const TSignInResult& result) const;
    void ImportClient();
    void FillCalendars();
    void ShowDisplayName(int row);
    void UpdateControls();

    const TmoLocalization& localization_;
    TGooglePageServices services_;
    std::string renewCalendarId_;
    std::optional<TAuthInformation> buildClient_;

    std::unique_ptr<ISignInSession> session_;
    ChosenClient sessionClient_;
    std::string consentUrl_;
    std::optional<TSignInResult> result_;
    ChosenClient resultClient_;
    std::vector<std::string> displayNames_; // per row of the calendar list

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
    QLabel* lblGoogleCalendar_;
    QListWidget* lstCalendars_;
    QLabel* lblCalendarName_;
    QLineEdit* edCalendarDisplayName_;
};

} // namespace pellmara
