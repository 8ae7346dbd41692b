/*
 * Runs the wizard page on which a CalDAV account is typed, looked up and turned into calendar
 * entries. Three states steer it: the lookup under way (finding_), the lookup that last succeeded
 * (found_) and what the boxes hold now (Typed). StartFinding moves the page into the first state
 * and FindingDone out of it. The results count only while the boxes still equal found_, and
 * entries are filled from found_, not from the boxes. UpdateControls brings the widgets in line
 * after a change and then tells the wizard through OnChanged.
 */
#include "providers/caldav/ui/caldavcalendarpage.h"

#include "providers/caldav/caldavprovider.h"
#include "providers/caldav/davaddress.h"
#include "settings/translations.h"
#include "settings/ui/uitext.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace pellmara {
namespace {

std::string Trimmed(const QLineEdit& edit) {
    return edit.text().trimmed().toStdString();
}

// The default covers the remaining steps, so a step added to CalDavStep reads as the listing step
// until it gets its own case.
const char* StepKey(CalDavStep step) {
    switch (step) {
    case CalDavStep::Principal:
        return "calDavStepPrincipal";
    case CalDavStep::CalendarHome:
        return "calDavStepHome";
    default:
        return "calDavStepList";
    }
}

// There is no default label, so a compiler can warn about a problem without a case; Server leaves
// the switch for the general text.
const char* ProblemKey(CalDavProblem problem) {
    switch (problem) {
    case CalDavProblem::WrongPassword:
        return "calDavWrongPassword";
    case CalDavProblem::NotCalDav:
        return "calDavNotCalDav";
    case CalDavProblem::NoCalendars:
        return "calDavNoCalendars";
    case CalDavProblem::Tls:
        return "calDavTlsFailed";
    case CalDavProblem::Unreachable:
        return "calDavUnreachable";
    case CalDavProblem::Server:
        break;
    }
    return "calDavServerError";
}

} // namespace

// localization is kept by reference and must outlive the page, while renewing is only read here
// and may go afterwards. The password box stays empty when renewing, so a password has to be typed
// before Find calendars is enabled.
CalDavCalendarPage::CalDavCalendarPage(const Translations& localization, CalDavFindStarter find,
                                       const CalendarEntry* renewing, QWidget* parent)
    : CalendarPage(parent)
    , localization_(localization)
    , find_(std::move(find))
    , renewingUrl_(renewing != nullptr ? renewing->source : std::string()) {
    setObjectName("CalDavCalendarPage");
    BuildControls();
    if (renewing != nullptr) {
        // BuildControls has already connected textChanged, so these calls run UpdateControls; the
        // widgets and renewingUrl_ it reads must be set by then.
        edServer_->setText(QString::fromStdString(renewing->source));
        edUser_->setText(QString::fromStdString(renewing->account));
        calendarList_->hide();
    }
    ShowMessage({}, false);
    TranslateForm();
    UpdateControls();
}

CalDavCalendarPage::~CalDavCalendarPage() = default;

void CalDavCalendarPage::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* account = new QFormLayout;
    lblCalDavServer_ = new QLabel(this);
    edServer_ = new QLineEdit(this);
    edServer_->setObjectName("edServer");
    edServer_->setPlaceholderText("https://");
    lblCalDavUser_ = new QLabel(this);
    edUser_ = new QLineEdit(this);
    edUser_->setObjectName("edUser");
    lblCalDavPassword_ = new QLabel(this);
    edPassword_ = new QLineEdit(this);
    edPassword_->setObjectName("edPassword");
    edPassword_->setEchoMode(QLineEdit::Password); // a credential, not shown on screen
    account->addRow(lblCalDavServer_, edServer_);
    account->addRow(lblCalDavUser_, edUser_);
    account->addRow(lblCalDavPassword_, edPassword_);
    layout->addLayout(account);

    auto* findRow = new QHBoxLayout;
    btnFindCalendars_ = new QPushButton(this);
    btnFindCalendars_->setObjectName("btnFindCalendars");
    pbFinding_ = new QProgressBar(this);
    pbFinding_->setObjectName("pbFinding");
    pbFinding_->setRange(0, 0); // busy, without a known end
    pbFinding_->setTextVisible(false);
    findRow->addWidget(btnFindCalendars_);
    findRow->addWidget(pbFinding_, 1);
    findRow->addStretch(0);
    layout->addLayout(findRow);
    lblFindResult_ = new QLabel(this);
    lblFindResult_->setObjectName("lblFindResult");
    lblFindResult_->setWordWrap(true);
    lblFindResult_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lblFindResult_);

    calendarList_ = new CalendarChoiceList("lblCalDavCalendars", this);
    layout->addWidget(calendarList_, 1);

    // Enter in a box presses the wizard's default button: Find calendars until they are found, then Ready.
    for (QLineEdit* edit : {edServer_, edUser_, edPassword_}) {
        // Connected only after all the controls exist, since UpdateControls touches the three
        // boxes, the button and the progress bar whichever box changed.
        connect(edit, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    }
    connect(btnFindCalendars_, &QPushButton::clicked, this, [this] { StartFinding(); });
    // Ticks change none of this page's own controls, but UpdateControls also calls OnChanged,
    // after which CanFinish can be asked again.
    calendarList_->OnTicksChanged = [this] { UpdateControls(); };
}

void CalDavCalendarPage::TranslateForm() {
    lblCalDavServer_->setText(UiText(localization_, "lblCalDavServer"));
    lblCalDavUser_->setText(UiText(localization_, "lblCalDavUser"));
    lblCalDavPassword_->setText(UiText(localization_, "lblCalDavPassword"));
    btnFindCalendars_->setText(UiText(localization_, "btnFindCalendars"));
    calendarList_->TranslateForm(localization_);
}

// Gives the boxes in the form a lookup uses, so it can be compared with found_; empty when
// CalDavServerUrl refuses the address.
std::optional<CalDavCalendarPage::Lookup> CalDavCalendarPage::Typed() const {
    try {
        // Blanks around the user name are dropped, but the password is taken exactly as typed,
        // since blanks may belong to it.
        return Lookup{CalDavServerUrl(edServer_->text().toStdString()),
                      {Trimmed(*edUser_), edPassword_->text().toStdString()}};
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

// Compares values rather than remembering that something was edited: after finding with user
// "ann", typing "anna" makes this false, and going back to "ann" makes it true again without
// another lookup.
bool CalDavCalendarPage::CanFinish() const {
    if (finding_ || !found_ || Typed() != found_) {
        return false;
    }
    // When renewing, the list is hidden and nothing needs a tick; a successful lookup is enough.
    return !renewingUrl_.empty() || calendarList_->AnyTicked();
}

// The test of found_ is needed because two empty optionals compare equal: with a refused address
// and nothing found, the button would otherwise vanish.
QPushButton* CalDavCalendarPage::StepButton() const {
    return finding_ || (found_ && Typed() == found_) ? nullptr : btnFindCalendars_;
}

std::vector<CalendarEntry> CalDavCalendarPage::NewEntries() const {
    std::vector<CalendarEntry> entries;
    if (!found_) {
        return entries;
    }
    // chosen.Index counts into calendars_, which holds because FillCalendars passes the list its
    // choices in that same order; at() throws should the two ever differ.
    for (const ChosenCalendar& chosen : calendarList_->Ticked()) {
        CalendarEntry entry;
        entry.type = CalendarType::CalDav;
        entry.calendarid = NewCalendarId("caldav");
        entry.source = calendars_.at(chosen.Index).Url;
        entry.tokentype = "basic";
        entry.updateinterval = 15;
        entry.calendarname = chosen.DisplayName;
        entry.color = calendars_.at(chosen.Index).Color;
        // Fills in the account and password, so new and renewed entries get them the same way.
        RenewEntry(entry);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Leaves the entry untouched until a lookup has succeeded. The password goes into refreshcode, the
// field that the token type "basic" goes with in NewEntries.
void CalDavCalendarPage::RenewEntry(CalendarEntry& entry) const {
    if (!found_) {
        return;
    }
    entry.account = found_->Credentials.User;
    entry.refreshcode = found_->Credentials.Password;
    entry.unreadablerefreshcode.clear();
    entry.signinneeded = false;
}

void CalDavCalendarPage::ShowMessage(const std::string& text, bool error) {
    lblFindResult_->setText(QString::fromStdString(text));
    // The empty style sheet takes away the colour of an earlier error.
    lblFindResult_->setStyleSheet(error ? "color: #b3261e;" : QString());
    lblFindResult_->setVisible(!text.empty());
}

void CalDavCalendarPage::StartFinding() {
    const std::optional<Lookup> lookup = Typed();
    if (finding_ || !find_) {
        return;
    }
    // The button only asks for non-empty boxes, so a malformed address is caught here; earlier
    // results stay as they were.
    if (!lookup) {
        ShowMessage(localization_.Translate("calDavAddressInvalid"), true);
        return;
    }
    // Set before find_ is called, so that FindingDone finds it set and clears it even if the
    // answer came before the call returned.
    finding_ = lookup;
    // The old result goes first, so a failed lookup leaves nothing that could be finished with,
    // and the emptied list has no ticks pointing into the cleared calendars_.
    found_.reset();
    calendars_.clear();
    FillCalendars();
    ShowMessage(localization_.Translate("calDavFinding"), false);
    UpdateControls();
    // The callback carries its own copy of the lookup, as the local one ends with this method. It
    // uses this, so the lifetime_ token must go along to keep a late answer from a destroyed page.
    find_(lookup->ServerUrl, lookup->Credentials, lifetime_.Token(),
          [this, lookup = *lookup](const CalDavDiscovery& discovery) { FindingDone(lookup, discovery); });
}

// The boxes are read-only during a lookup, so the lookup handed back still matches them and
// CanFinish can accept it at once. On failure found_ stays empty, as StartFinding left it.
void CalDavCalendarPage::FindingDone(const Lookup& lookup, const CalDavDiscovery& discovery) {
    finding_.reset();
    if (discovery.Failure) {
        ShowMessage(FailureText(*discovery.Failure), true);
        UpdateControls();
        return;
    }
    found_ = lookup;
    calendars_ = discovery.Calendars;
    FillCalendars();
    ShowMessage(renewingUrl_.empty()
                    ? FormatText(localization_.Translate("calDavFound"), std::to_string(calendars_.size()))
                    : localization_.Translate("calDavSignedIn"),
                false);
    UpdateControls();
}

std::string CalDavCalendarPage::FailureText(const CalDavFailure& failure) const {
    // A status of 0 means there is no HTTP status to show, so a dash stands in its place; 404 is
    // shown as "404".
    const std::string status = failure.Status == 0 ? "—" : std::to_string(failure.Status);
    // The inner call puts in the step, the outer one the status, so translations need their places
    // in that order.
    return FormatText(FormatText(localization_.Translate(ProblemKey(failure.Problem)),
                                 localization_.Translate(StepKey(failure.Step))),
                      status);
}

// Keeps the order of calendars_, on which the indexes in NewEntries rest. With calendars_ empty it
// clears the list.
void CalDavCalendarPage::FillCalendars() {
    std::vector<CalendarChoice> choices;
    for (const CalDavCalendar& calendar : calendars_) {
        choices.push_back({calendar.Name, calendar.Color, calendar.Url});
    }
    calendarList_->SetCalendars(choices);
}

void CalDavCalendarPage::UpdateControls() {
    const bool busy = finding_.has_value();
    // The password is not trimmed here either, so one made of blanks counts as typed.
    btnFindCalendars_->setEnabled(!busy && !edServer_->text().trimmed().isEmpty() &&
                                  !edUser_->text().trimmed().isEmpty() && !edPassword_->text().isEmpty());
    pbFinding_->setVisible(busy);
    for (QLineEdit* edit : {edServer_, edUser_, edPassword_}) {
        edit->setReadOnly(busy);
    }
    // Must follow the loop, which would otherwise open the address box again; when renewing, the
    // address stays fixed even when no lookup runs.
    edServer_->setReadOnly(busy || !renewingUrl_.empty());
    // Comes last, so a listener that asks for CanFinish or StepButton sees the controls already
    // settled. It may be unset, as while the page is being built.
    if (OnChanged) {
        OnChanged();
    }
}

// Registers two makers, one for adding and one for an existing entry; each holds its own copy of
// find, so pages can be made after this call has returned.
void RegisterCalDavPage(CalendarPages& pages, CalDavFindStarter find) {
    pages.Add({"calDavCalendar", CalendarType::CalDav,
               [find](const Translations& localization, QWidget* parent) {
                   return std::make_unique<CalDavCalendarPage>(localization, find, nullptr, parent);
               },
               [find](const Translations& localization, const CalendarEntry& entry, QWidget* parent) {
                   return std::make_unique<CalDavCalendarPage>(localization, find, &entry, parent);
               }});
}

// The provider and the page's lookup run on the same loop and threads.
void RegisterCalDavCalendars(ProviderRegistry& providers, CalendarPages& pages, MainLoop& loop,
                             WorkerThreads& threads) {
    RegisterCalDavProvider(providers, loop, threads);
    RegisterCalDavPage(pages, CalDavFinderOn(loop, threads));
}

} // namespace pellmara
