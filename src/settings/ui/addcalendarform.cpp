/*
 * Runs a two-step dialog that adds calendars to the caller's list or signs an existing entry in
 * again. StartAdding or StartRenewing sets the mode and must run before the dialog is shown;
 * SetPage then builds a fresh Google or iCalendar page. Changes on that page come back through
 * OnChanged to UpdateButtons, which enables Ready while the page can finish. Ready writes the
 * result into the list and accepts, and done destroys the page.
 */
#include "settings/ui/addcalendarform.h"

#include "settings/ui/uitext.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace pellmara {

namespace {

constexpr int kKindPage = 0;
constexpr int kGooglePage = 1; // the page after the kind, whichever kind it shows
// A sheet index, not a value page_ takes: page_ is 1 for both kinds. The stack numbers sheets in
// the order BuildControls adds them, so that order must match these constants.
constexpr int kICalendarSheet = 2;

} // namespace

TfrmAddCalendar::TfrmAddCalendar(const TmoLocalization& localization, TGooglePageServices services,
                                 TPlugnsList& calendars, QWidget* parent)
    : QDialog(parent)
    , localization_(localization)
    , services_(std::move(services))
    , calendars_(calendars) {
    setObjectName("TfrmAddCalendar");
    BuildControls();
}

// The Google page, with any sign-in under way, goes before the widgets it lives in.
TfrmAddCalendar::~TfrmAddCalendar() {
    // Each page is a Qt child of its sheet but owned by these pointers. Deleting it here also
    // removes it from the sheet's children, so it is not deleted twice.
    googlePage_.reset();
    icalPage_.reset();
}

void TfrmAddCalendar::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    PageControl1_ = new QStackedWidget(this);
    PageControl1_->setObjectName("PageControl1");

    auto* kindPage = new QWidget(PageControl1_);
    kindPage->setObjectName("TabSheet1");
    auto* kindLayout = new QVBoxLayout(kindPage);
    kindLayout->setContentsMargins(0, 0, 0, 0);
    rdgCalendarType_ = new QGroupBox(kindPage);
    rdgCalendarType_->setObjectName("rdgCalendarType");
    auto* kinds = new QVBoxLayout(rdgCalendarType_);
    rbGoogle_ = new QRadioButton(rdgCalendarType_);
    rbGoogle_->setObjectName("googleCalendar");
    rbLocal_ = new QRadioButton(rdgCalendarType_);
    rbLocal_->setObjectName("localCalendar");
    rbCalDav_ = new QRadioButton(rdgCalendarType_);
    rbCalDav_->setObjectName("calDavCalendar");
    for (QRadioButton* kind : {rbGoogle_, rbLocal_, rbCalDav_}) {
        kinds->addWidget(kind);
    }
    rbGoogle_->setChecked(true);
    // CalDAV calendars cannot be added so far; the kind is shown as what is to come.
    rbCalDav_->setEnabled(false);
    kindLayout->addWidget(rdgCalendarType_);
    kindLayout->addStretch(1);
    PageControl1_->addWidget(kindPage);

    TabSheet2_ = new QWidget(PageControl1_);
    TabSheet2_->setObjectName("TabSheet2");
    auto* googleLayout = new QVBoxLayout(TabSheet2_);
    googleLayout->setContentsMargins(0, 0, 0, 0);
    PageControl1_->addWidget(TabSheet2_);
    TabSheet3_ = new QWidget(PageControl1_);
    TabSheet3_->setObjectName("TabSheet3");
    auto* icalLayout = new QVBoxLayout(TabSheet3_);
    icalLayout->setContentsMargins(0, 0, 0, 0);
    PageControl1_->addWidget(TabSheet3_);
    layout->addWidget(PageControl1_, 1);

    auto* buttons = new QHBoxLayout;
    btnBack_ = new QPushButton(this);
    btnBack_->setObjectName("btnBack");
    btnNext_ = new QPushButton(this);
    btnNext_->setObjectName("btnNext");
    btnReady_ = new QPushButton(this);
    btnReady_->setObjectName("btnReady");
    btnCancel_ = new QPushButton(this);
    btnCancel_->setObjectName("btnCancel");
    buttons->addStretch(1);
    for (QPushButton* button : {btnBack_, btnNext_, btnReady_, btnCancel_}) {
        // Push buttons in a QDialog are auto-default unless told otherwise and would take over
        // Enter on getting the focus. UpdateButtons alone decides the default button.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);

    connect(btnBack_, &QPushButton::clicked, this, [this] { SetPage(page_ - 1); });
    connect(btnNext_, &QPushButton::clicked, this, [this] { SetPage(page_ + 1); });
    connect(btnReady_, &QPushButton::clicked, this, [this] { Ready(); });
    connect(btnCancel_, &QPushButton::clicked, this, [this] { reject(); });
    resize(640, 520);
    setMinimumSize(520, 440);
}

// The title depends on renewing_, so the Start methods set that first. A radio button's object
// name doubles as its text key; renaming one changes the text looked up.
void TfrmAddCalendar::TranslateForm() {
    setWindowTitle(UiText(localization_, renewing_ != nullptr ? "btnSignInAgain" : "addCalendarCaption"));
    btnBack_->setText(UiText(localization_, "btnBack"));
    btnNext_->setText(UiText(localization_, "btnNext"));
    btnReady_->setText(UiText(localization_, "btnReady"));
    btnCancel_->setText(UiText(localization_, "btnCancel"));
    rdgCalendarType_->setTitle(UiText(localization_, "rdgCalendarType"));
    for (QRadioButton* kind : {rbGoogle_, rbLocal_, rbCalDav_}) {
        kind->setText(UiText(localization_, kind->objectName().toUtf8().constData()));
    }
}

void TfrmAddCalendar::StartAdding() {
    renewing_ = nullptr;
    googlePage_.reset();
    icalPage_.reset();
    // No page has the number -1, so SetPage cannot mistake the request for the page already shown
    // and return early.
    page_ = -1;
    TranslateForm();
    SetPage(kKindPage);
    btnCancel_->setFocus();
}

// Keeps a pointer, not a copy: the entry must stay alive at the same address until the dialog
// closes. The pointer outlasts done and is cleared by StartAdding.
void TfrmAddCalendar::StartRenewing(TPluginSettings& entry) {
    renewing_ = &entry;
    googlePage_.reset();
    page_ = -1;
    TranslateForm();
    SetPage(kGooglePage);
}

void TfrmAddCalendar::SetPage(int page) {
    if (page == page_ || page < kKindPage || page > kGooglePage) {
        return;
    }
    page_ = page;
    googlePage_.reset(); // leaving or re-entering a kind's page starts it afresh
    icalPage_.reset();
    int sheet = page_;
    // Page 1 has two possible sheets: with rbLocal_ checked, sheet becomes 2, otherwise it stays
    // 1. Renewing ignores the radio buttons, which may still hold the choice from an earlier run.
    if (page_ == kGooglePage && renewing_ == nullptr && rbLocal_->isChecked()) {
        icalPage_ = std::make_unique<TfraICalendar>(localization_, services_.ICalendar, TabSheet3_);
        icalPage_->OnChanged = [this] { UpdateButtons(); };
        TabSheet3_->layout()->addWidget(icalPage_.get());
        sheet = kICalendarSheet;
    } else if (page_ == kGooglePage) {
        googlePage_ = std::make_unique<TfraGoogle>(
            localization_, services_, renewing_ != nullptr ? renewing_->calendarid : std::string(), TabSheet2_);
        googlePage_->OnChanged = [this] { UpdateButtons(); };
        TabSheet2_->layout()->addWidget(googlePage_.get());
    }
    PageControl1_->setCurrentIndex(sheet);
    UpdateButtons();
}

// Renewing hides Back, having no kind page to return to. SetPage drops both pages before making
// one, so at most one of the two can answer CanFinish.
void TfrmAddCalendar::UpdateButtons() {
    const bool googlePage = page_ == kGooglePage;
    btnBack_->setVisible(renewing_ == nullptr);
    btnBack_->setEnabled(googlePage);
    btnNext_->setVisible(!googlePage);
    btnReady_->setVisible(googlePage);
    btnReady_->setEnabled((googlePage_ != nullptr && googlePage_->CanFinish()) ||
                          (icalPage_ != nullptr && icalPage_->CanFinish()));
    btnReady_->setDefault(btnReady_->isEnabled());
}

// The same calendar under another account counts as new, since id and account must both match. The
// result points into entries and is valid only while that vector is left alone.
const TPluginSettings* TfrmAddCalendar::FindConfigured(const std::vector<TPluginSettings>& entries) const {
    for (const TPluginSettings& entry : entries) {
        const auto same = std::find_if(calendars_.begin(), calendars_.end(), [&](const auto& configured) {
            return configured->calendarid == entry.calendarid && configured->account == entry.account;
        });
        if (same != calendars_.end()) {
            return &entry;
        }
    }
    return nullptr;
}

// accept() leads to done, which destroys the page, so whatever is needed from the page is taken
// before that call.
void TfrmAddCalendar::Ready() {
    if (icalPage_ != nullptr && icalPage_->CanFinish()) {
        calendars_.push_back(std::make_unique<TPluginSettings>(icalPage_->Entry()));
        accept();
        return;
    }
    if (googlePage_ == nullptr || !googlePage_->CanFinish()) {
        return;
    }
    if (renewing_ != nullptr) {
        googlePage_->RenewEntry(*renewing_);
        accept();
        return;
    }
    std::vector<TPluginSettings> entries = googlePage_->TickedEntries();
    // One match holds back the whole batch: with A and B ticked and B already configured, neither
    // is added, the message names B, and the dialog stays open for another choice.
    if (const TPluginSettings* configured = FindConfigured(entries)) {
        googlePage_->ShowMessage(FormatText(localization_.Translate("calendarAlreadyAdded"), configured->calendarname),
                                 true);
        return;
    }
    for (TPluginSettings& entry : entries) {
        calendars_.push_back(std::make_unique<TPluginSettings>(std::move(entry)));
    }
    accept();
}

void TfrmAddCalendar::done(int result) {
    // Both accept() and reject() end here, so no path out needs its own cleanup.
    googlePage_.reset(); // closing in any way abandons a sign-in under way
    icalPage_.reset();   // and a check
    page_ = -1;
    QDialog::done(result);
}

} // namespace pellmara
