/*
 * Lets the user sign in to Google in the browser and turns the calendars ticked afterwards into
 * CalendarEntry values. StartSignIn takes the client from Client and keeps the session; results
 * come back through SignInDone, and a success goes on to AcceptResult, which fills result_ and
 * resultClient_. NewEntries and RenewEntry read those two, so they give nothing before a sign-in
 * has succeeded. A filled renewCalendarId_ makes the page renew the access of an existing calendar
 * instead of listing new ones. Apart from the message line, UpdateControls works out what is
 * visible and enabled, so it has to run after a change of state.
 */
#include "providers/google/ui/googlecalendarpage.h"

#include "platform/log.h"
#include "platform/paths.h"
#include "platform/qt/openurl.h"
#include "providers/google/googleclientfile.h"
#include "providers/google/googleprovider.h"
#include "settings/ui/uitext.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <utility>

namespace pellmara {

namespace {

std::string Trimmed(const QLineEdit& edit) {
    return edit.text().trimmed().toStdString();
}

QLabel* WrappingLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    return label;
}

// A flat button with an arrow that opens and closes the section under it.
QToolButton* FoldButton(QWidget* parent, const char* name) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

} // namespace

// The order matters: buildClient_ is settled first, because BuildControls opens the client section
// and TranslateForm picks its hint by whether there is one. UpdateControls needs the finished
// widgets.
GoogleCalendarPage::GoogleCalendarPage(const Translations& localization, GooglePageServices services,
                                       std::string renewCalendarId, QWidget* parent)
    : CalendarPage(parent)
    , localization_(localization)
    , services_(std::move(services))
    , renewCalendarId_(std::move(renewCalendarId)) {
    setObjectName("GoogleCalendarPage");
    if (services_.BuildClient) {
        try {
            buildClient_ = services_.BuildClient();
            // An empty id counts as no client, so the rest of the page only has to ask whether
            // buildClient_ is set.
            if (buildClient_->ClientId.empty()) {
                buildClient_.reset();
            }
        } catch (const std::exception&) {
            buildClient_.reset(); // a build without a client of its own
        }
    }
    BuildControls();
    TranslateForm();
    UpdateControls();
}

// The session goes first: its done handler must not reach a half-destroyed page.
GoogleCalendarPage::~GoogleCalendarPage() {
    session_.reset();
}

void GoogleCalendarPage::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // One step leads: signing in in the browser, and its state under it.
    lblSignInIntro_ = WrappingLabel(this);
    lblSignInIntro_->setObjectName("lblSignInIntro");
    layout->addWidget(lblSignInIntro_);
    auto* signInRow = new QHBoxLayout;
    btnOpenURL_ = new QPushButton(this);
    btnOpenURL_->setObjectName("btnOpenURL");
    btnOpenURL_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    pbSignIn_ = new QProgressBar(this);
    pbSignIn_->setObjectName("pbSignIn");
    pbSignIn_->setRange(0, 0); // busy, without a known end
    pbSignIn_->setTextVisible(false);
    btnCancelSignIn_ = new QPushButton(this);
    btnCancelSignIn_->setObjectName("btnCancelSignIn");
    signInRow->addWidget(btnOpenURL_);
    signInRow->addWidget(pbSignIn_, 1);
    signInRow->addWidget(btnCancelSignIn_);
    signInRow->addStretch(0); // keeps the sign-in button at its size on the left while nothing runs
    layout->addLayout(signInRow);
    lblSignInMessage_ = WrappingLabel(this);
    lblSignInMessage_->setObjectName("lblSignInMessage");
    lblSignInMessage_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblSignInMessage_->hide(); // until there is something to tell
    layout->addWidget(lblSignInMessage_);

    // The ways round a sign-in that does not come back by itself, folded away until needed.
    btnSignInTrouble_ = FoldButton(this, "btnSignInTrouble");
    troublePanel_ = new QWidget(this);
    troublePanel_->setObjectName("gpSignInTrouble");
    auto* troubleLayout = new QVBoxLayout(troublePanel_);
    troubleLayout->setContentsMargins(16, 0, 0, 0);
    lblTroubleHint_ = WrappingLabel(troublePanel_);
    lblTroubleHint_->setObjectName("lblTroubleHint");
    edConsentUrl_ = new QLineEdit(troublePanel_);
    edConsentUrl_->setObjectName("edConsentUrl");
    // Not for typing, but the address can still be selected and copied into a browser.
    edConsentUrl_->setReadOnly(true);
    lblGoogleAnswer_ = new QLabel(troublePanel_);
    lblGoogleAnswer_->setObjectName("lblGoogleAnswer");
    edGoogleResponse_ = new QLineEdit(troublePanel_);
    edGoogleResponse_->setObjectName("edGoogleResponse");
    btnGoogleAuth_ = new QPushButton(troublePanel_);
    btnGoogleAuth_->setObjectName("btnGoogleAuth");
    lblGoogleAnswer_->setBuddy(edGoogleResponse_);
    auto* pasteRow = new QHBoxLayout;
    pasteRow->addWidget(edGoogleResponse_, 1);
    pasteRow->addWidget(btnGoogleAuth_);
    troubleLayout->addWidget(lblTroubleHint_);
    troubleLayout->addWidget(edConsentUrl_);
    troubleLayout->addWidget(lblGoogleAnswer_);
    troubleLayout->addLayout(pasteRow);
    layout->addWidget(btnSignInTrouble_, 0, Qt::AlignLeft);
    layout->addWidget(troublePanel_);

    btnGoogleClient_ = FoldButton(this, "btnGoogleClient");
    clientPanel_ = new QWidget(this);
    clientPanel_->setObjectName("gpGoogleClient");
    auto* clientLayout = new QFormLayout(clientPanel_);
    clientLayout->setContentsMargins(16, 0, 0, 0);
    lblClientId_ = new QLabel(clientPanel_);
    edClientId_ = new QLineEdit(clientPanel_);
    edClientId_->setObjectName("edClientId");
    lblClientSecret_ = new QLabel(clientPanel_);
    edClientSecret_ = new QLineEdit(clientPanel_);
    edClientSecret_->setObjectName("edClientSecret");
    edClientSecret_->setEchoMode(QLineEdit::Password); // a credential, not shown on screen
    lblClientHint_ = WrappingLabel(clientPanel_);
    btnImportClient_ = new QPushButton(clientPanel_);
    btnImportClient_->setObjectName("btnImportClient");
    clientLayout->addRow(lblClientId_, edClientId_);
    clientLayout->addRow(lblClientSecret_, edClientSecret_);
    auto* importRow = new QHBoxLayout;
    importRow->addWidget(lblClientHint_, 1);
    importRow->addWidget(btnImportClient_, 0, Qt::AlignTop);
    clientLayout->addRow(importRow);
    layout->addWidget(btnGoogleClient_, 0, Qt::AlignLeft);
    layout->addWidget(clientPanel_);

    calendarList_ = new CalendarChoiceList("lblGoogleCalendar", this);
    layout->addSpacing(6);
    layout->addWidget(calendarList_, 1);
    // The room the calendar list takes once there is one; until then the page ends under the sign-in.
    rest_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    layout->addItem(rest_);

    // Without a client of the build's own the user must bring one, so the section starts open.
    btnGoogleClient_->setChecked(!buildClient_);
    connect(btnGoogleClient_, &QToolButton::toggled, this, [this] { UpdateControls(); });
    connect(btnSignInTrouble_, &QToolButton::toggled, this, [this] { UpdateControls(); });
    // Client depends on both fields, so each edit can enable or disable the sign-in button.
    connect(edClientId_, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    connect(edClientSecret_, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    connect(btnImportClient_, &QPushButton::clicked, this, [this] { ImportClient(); });
    connect(btnOpenURL_, &QPushButton::clicked, this, [this] { StartSignIn(); });
    connect(btnCancelSignIn_, &QPushButton::clicked, this, [this] { CancelSignIn(); });
    connect(btnGoogleAuth_, &QPushButton::clicked, this, [this] { SubmitPastedCode(); });
    connect(edGoogleResponse_, &QLineEdit::returnPressed, this, [this] { SubmitPastedCode(); });
    connect(edGoogleResponse_, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    // The page's own controls are brought up to date first, so an owner that looks at them from
    // OnChanged finds them right.
    calendarList_->OnTicksChanged = [this] {
        UpdateControls();
        if (OnChanged) {
            OnChanged();
        }
    };
}

// Sets the fixed texts only. A message already shown in lblSignInMessage_ keeps its wording until
// the next ShowMessage.
void GoogleCalendarPage::TranslateForm() {
    lblSignInIntro_->setText(
        UiText(localization_, renewCalendarId_.empty() ? "googleSignInIntro" : "googleSignInAgain"));
    btnSignInTrouble_->setText(UiText(localization_, "btnSignInTrouble"));
    lblTroubleHint_->setText(UiText(localization_, "signInTroubleHint"));
    btnGoogleClient_->setText(UiText(localization_, "gpGoogleClient"));
    lblClientId_->setText(UiText(localization_, "lblClientId"));
    lblClientSecret_->setText(UiText(localization_, "lblClientSecret"));
    lblClientHint_->setText(UiText(localization_, buildClient_ ? "clientOptional" : "clientNeeded"));
    btnImportClient_->setText(UiText(localization_, "btnImportClient"));
    btnOpenURL_->setText(UiText(localization_, "btnOpenURL"));
    btnCancelSignIn_->setText(UiText(localization_, "btnCancelSignIn"));
    lblGoogleAnswer_->setText(UiText(localization_, "lblGoogleAnswer"));
    btnGoogleAuth_->setText(UiText(localization_, "btnAuthorization"));
    calendarList_->TranslateForm(localization_);
}

// Picks the client to sign in with; nothing when there is none, which keeps the sign-in button
// disabled. Typed fields win over the build's client. An id without a secret gives nothing rather
// than falling back, so a half-typed client is not silently replaced; a secret without an id is
// ignored. For example, id "abc" with an empty secret gives nothing, while two empty fields give
// the build's client with Own false.
std::optional<GoogleCalendarPage::ChosenClient> GoogleCalendarPage::Client() const {
    const std::string ownId = Trimmed(*edClientId_);
    if (!ownId.empty()) {
        const std::string ownSecret = Trimmed(*edClientSecret_);
        if (ownSecret.empty()) {
            return std::nullopt;
        }
        return ChosenClient{{ownId, ownSecret, {}, kCalendarReadOnlyScope}, true};
    }
    if (!buildClient_) {
        return std::nullopt;
    }
    ChosenClient build{*buildClient_, false};
    build.Client.Scope = kCalendarReadOnlyScope;
    return build;
}

// Does nothing without a usable client or while the page is busy, whichever way it was called. An
// earlier result_ is left alone here and is replaced only when AcceptResult takes the new one.
void GoogleCalendarPage::StartSignIn() {
    const auto client = Client();
    if (!client || IsBusy()) {
        return;
    }
    // Cleared before the start, as the opener below may fill the address again while
    // services_.StartSignIn is still running.
    edConsentUrl_->clear();
    edGoogleResponse_->clear();
    // The address is kept so the user can open it by hand when no browser opens.
    const UrlOpener open = [this](const std::string& url) {
        edConsentUrl_->setText(QString::fromStdString(url));
        edConsentUrl_->setCursorPosition(0);
        return services_.OpenUrl && services_.OpenUrl(url);
    };
    // Kept apart from resultClient_: until this attempt succeeds, result_ still belongs to the
    // client of the earlier one.
    sessionClient_ = *client;
    // Shown before the start, so that a message from the catch below or from SignInDone replaces
    // it and not the other way round.
    ShowMessage(localization_.Translate("signInWaiting"), false);
    try {
        session_ =
            services_.StartSignIn(client->Client, open, [this](const SignInResult& result) { SignInDone(result); });
    } catch (const std::exception& error) {
        GetLog().Error(std::string("cannot start the Google sign-in: ") + error.what());
        ShowMessage(localization_.Translate("signInStartFailed"), true);
        return;
    }
    UpdateControls();
    if (OnChanged) {
        OnChanged();
    }
}

// Ends only the session. The result of an earlier sign-in stays, and with it the calendars listed
// from it.
void GoogleCalendarPage::CancelSignIn() {
    session_.reset(); // abandons the wait or the transfer under way
    ShowMessage({}, false);
    UpdateControls();
    if (OnChanged) {
        OnChanged();
    }
}

// Called by the button and by the Return key. The key works even while the button is disabled, so
// the conditions are checked here again.
void GoogleCalendarPage::SubmitPastedCode() {
    if (session_ && !Trimmed(*edGoogleResponse_).empty()) {
        session_->SubmitCode(edGoogleResponse_->text().toStdString());
    }
}

// Can be called more than once for a session: BrowserNotOpened and StateMismatch leave it running
// and return early. The other outcomes drop the session, and only they reach the UpdateControls
// and OnChanged at the end.
void GoogleCalendarPage::SignInDone(const SignInResult& result) {
    switch (result.Failure) {
    case SignInFailure::BrowserNotOpened:
        // The session keeps waiting for a pasted code: the user opens the address by hand.
        ShowMessage(localization_.Translate("signInBrowserNotOpened"), true);
        btnSignInTrouble_->setChecked(true);
        // setChecked runs UpdateControls through toggled only if the section was closed, so this
        // call covers the one already open. It comes before setFocus, since a disabled field takes
        // no focus.
        UpdateControls();
        edGoogleResponse_->setFocus();
        return;
    case SignInFailure::StateMismatch:
        ShowMessage(FailureText(result), true); // the session keeps waiting for the right answer
        return;
    case SignInFailure::None:
        session_.reset();
        AcceptResult(result);
        break;
    default:
        session_.reset();
        ShowMessage(FailureText(result), true); // what the page held stays, for another try
        break;
    }
    UpdateControls();
    if (OnChanged) {
        OnChanged();
    }
}

// Takes over a successful sign-in, unless the page renews a calendar that the account does not
// list: renewing "team" with an account that has only "home" and "work" is refused. The test comes
// before any assignment, so a refusal leaves an earlier result_ and resultClient_ as they were.
void GoogleCalendarPage::AcceptResult(const SignInResult& result) {
    if (!renewCalendarId_.empty()) {
        const bool holdsCalendar = std::any_of(result.Calendars.begin(), result.Calendars.end(),
                                               [&](const auto& calendar) { return calendar.Id == renewCalendarId_; });
        if (!holdsCalendar) {
            ShowMessage(UiText(localization_, "signInOtherAccount", renewCalendarId_).toStdString(), true);
            return;
        }
    }
    // result_ and resultClient_ must change together, as a refresh token is bound to the client
    // that obtained it.
    result_ = result;
    resultClient_ = sessionClient_;
    edConsentUrl_->clear();
    ShowMessage(result.Account.empty() ? std::string()
                                       : UiText(localization_, "signedInAs", result.Account).toStdString(),
                false);
    FillCalendars();
}

std::string GoogleCalendarPage::FailureText(const SignInResult& result) const {
    // Where the server gave no reason, the text for a missing answer stands in, so the three
    // messages that quote one have something to show.
    const std::string serverError =
        result.ServerError.empty() ? localization_.Translate("signInNoAnswer") : result.ServerError;
    switch (result.Failure) {
    case SignInFailure::ConsentDenied:
        return FormatText(localization_.Translate("signInConsentDenied"), serverError);
    case SignInFailure::StateMismatch:
        return localization_.Translate("signInStateMismatch");
    case SignInFailure::ExchangeFailed:
        return FormatText(localization_.Translate("signInExchangeFailed"), serverError);
    case SignInFailure::ListFailed:
        return FormatText(localization_.Translate("signInListFailed"), serverError);
    case SignInFailure::TimedOut:
        return localization_.Translate("signInTimedOut");
    case SignInFailure::BrowserNotOpened:
        return localization_.Translate("signInBrowserNotOpened");
    case SignInFailure::None:
        break;
    }
    return {};
}

// Only fills the two client fields; no sign-in starts. The changed texts run UpdateControls
// through textChanged, which can enable the sign-in button. Reading and parsing have a try block
// each, because an unreadable file and one with the wrong content get different messages.
void GoogleCalendarPage::ImportClient() {
    // A missing chooser and a cancelled dialog look the same: an empty path, and nothing happens.
    const std::string path =
        services_.ChooseClientFile ? services_.ChooseClientFile(*this, localization_) : std::string();
    if (path.empty()) {
        return;
    }
    const std::string name = std::filesystem::path(path).filename().string();
    std::string text;
    try {
        text = ReadFile(path);
    } catch (const std::exception& error) {
        GetLog().Error(error.what());
        ShowMessage(UiText(localization_, "fileUnreadable", name).toStdString(), true);
        return;
    }
    try {
        // Parsed completely before a field is touched, so a refused file leaves what the user had
        // typed.
        const GoogleClientFile client = ReadGoogleClientFile(text);
        edClientId_->setText(QString::fromStdString(client.ClientId));
        edClientSecret_->setText(QString::fromStdString(client.ClientSecret));
        ShowMessage({}, false);
    } catch (const std::exception& error) {
        GetLog().Error("the client file " + path + " is refused: " + error.what());
        ShowMessage(UiText(localization_, "clientFileInvalid", name).toStdString(), true);
    }
}

// result_ must be set. The choices keep the order of result_->Calendars, because NewEntries looks
// up the id and color there by the index of a ticked row: index 2 means Calendars.at(2). Sorting
// or leaving out calendars here would yield entries for the wrong ones.
void GoogleCalendarPage::FillCalendars() {
    std::vector<CalendarChoice> choices;
    for (const GoogleCalendarChoice& calendar : result_->Calendars) {
        choices.push_back({calendar.Summary, calendar.Color, calendar.Id});
    }
    calendarList_->SetCalendars(choices);
}

// In a renewal the calendar is already known and the list is hidden, so the sign-in alone is
// enough; otherwise at least one calendar must be ticked.
bool GoogleCalendarPage::CanFinish() const {
    if (IsBusy() || !result_) {
        return false;
    }
    return !renewCalendarId_.empty() || calendarList_->AnyTicked();
}

// Makes an entry for each ticked calendar, with the name from the list and the id and color from
// the sign-in. RenewEntry adds the access, so the entries of one call share the same account and
// tokens.
std::vector<CalendarEntry> GoogleCalendarPage::NewEntries() const {
    std::vector<CalendarEntry> entries;
    if (!result_) {
        return entries;
    }
    for (const ChosenCalendar& chosen : calendarList_->Ticked()) {
        CalendarEntry entry;
        entry.calendarname = chosen.DisplayName;
        entry.calendarid = result_->Calendars.at(chosen.Index).Id;
        entry.type = CalendarType::Google;
        entry.color = result_->Calendars.at(chosen.Index).Color;
        RenewEntry(entry);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Writes only what a sign-in renews, so an existing calendar keeps its name, id and color. The
// client is stored only if the user brought it; for the build's client both fields are emptied,
// which also clears an own client stored earlier. It comes from resultClient_ and not from the
// input fields, which may have been edited since the sign-in.
void GoogleCalendarPage::RenewEntry(CalendarEntry& entry) const {
    if (!result_) {
        return;
    }
    entry.tokentype = result_->Access.TokenType;
    entry.refreshcode = result_->Access.RefreshToken;
    entry.account = result_->Account;
    entry.clientid = resultClient_.Own ? resultClient_.Client.ClientId : std::string();
    entry.clientsecret = resultClient_.Own ? resultClient_.Client.ClientSecret : std::string();
    entry.signinneeded = false;
}

// Null while a sign-in runs and once one has succeeded, as signing in is then no longer the step
// to take.
QPushButton* GoogleCalendarPage::StepButton() const {
    return IsBusy() || result_ ? nullptr : btnOpenURL_;
}

// An empty text hides the label, so callers clear a message with ShowMessage({}, false). The style
// is set each time, since the red of an error would otherwise stay on the next plain message.
void GoogleCalendarPage::ShowMessage(const std::string& text, bool error) {
    lblSignInMessage_->setText(QString::fromStdString(text));
    lblSignInMessage_->setStyleSheet(error ? "color: #b3261e;" : QString());
    lblSignInMessage_->setVisible(!text.empty());
}

// Works everything out afresh from the current state, so it can be called repeatedly. It changes
// no field's text, so the textChanged connections cannot lead back into it.
void GoogleCalendarPage::UpdateControls() {
    const bool busy = IsBusy();
    for (auto [fold, panel] :
         {std::pair{btnGoogleClient_, clientPanel_}, std::pair{btnSignInTrouble_, troublePanel_}}) {
        panel->setVisible(fold->isChecked());
        fold->setArrowType(fold->isChecked() ? Qt::DownArrow : Qt::RightArrow);
    }
    // Calendars are listed once signed in, and never when signing an existing one in again.
    const bool listed = renewCalendarId_.empty() && result_.has_value();
    calendarList_->setVisible(listed);
    // Either the list or this spacer takes the spare height, not both. changeSize does not tell
    // the layout, so without the invalidate below the old sizes could stay in use.
    rest_->changeSize(0, 0, QSizePolicy::Minimum, listed ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    layout()->invalidate();
    clientPanel_->setEnabled(!busy);
    btnOpenURL_->setEnabled(!busy && Client().has_value());
    pbSignIn_->setVisible(busy);
    btnCancelSignIn_->setVisible(busy);
    edConsentUrl_->setVisible(busy && !edConsentUrl_->text().isEmpty());
    // The code box is the fallback while a sign-in waits: Google may show the code instead of redirecting.
    edGoogleResponse_->setEnabled(busy);
    btnGoogleAuth_->setEnabled(busy && !Trimmed(*edGoogleResponse_).empty());
    // Locked while another sign-in runs, because its result would replace the list under the
    // user's ticks.
    calendarList_->setEnabled(!busy && result_.has_value());
}

GooglePageServices ProgramGooglePageServices(MainLoop& loop, OAuthClientSource buildClient) {
    GooglePageServices services;
    services.StartSignIn = GoogleSignInStarter(loop);
    services.OpenUrl = OpenUrlInBrowser;
    services.BuildClient = std::move(buildClient);
    // A cancelled dialog gives an empty string, which ImportClient takes as nothing chosen.
    services.ChooseClientFile = [](QWidget& parent, const Translations& localization) {
        return QFileDialog::getOpenFileName(&parent,
                                            QString::fromStdString(localization.Translate("clientFileCaption")), {},
                                            QString::fromStdString(localization.Translate("clientFileFilter")))
            .toStdString();
    };
    return services;
}

// Registers two ways to make the same page: the first passes an empty id and gets the page that
// adds calendars, the second passes the entry's id and gets the one that renews it. Each lambda
// holds its own copy of services, so pages can still be made after this call has returned.
void RegisterGooglePage(CalendarPages& pages, GooglePageServices services) {
    pages.Add({"googleCalendar", CalendarType::Google,
               [services](const Translations& localization, QWidget* parent) {
                   return std::make_unique<GoogleCalendarPage>(localization, services, std::string(), parent);
               },
               [services](const Translations& localization, const CalendarEntry& entry, QWidget* parent) {
                   return std::make_unique<GoogleCalendarPage>(localization, services, entry.calendarid, parent);
               }});
}

void RegisterGoogleCalendars(ProviderRegistry& providers, CalendarPages& pages, MainLoop& loop, WorkerThreads& threads,
                             OAuthClientSource buildClient) {
    // Comes first because the next line moves buildClient away.
    RegisterGoogleProvider(providers, loop, threads, buildClient);
    RegisterGooglePage(pages, ProgramGooglePageServices(loop, std::move(buildClient)));
}

} // namespace pellmara
