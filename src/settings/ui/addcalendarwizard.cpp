/*
 * Runs the add-calendar dialog for whatever kinds the given CalendarPages lists, without knowing
 * any kind itself. BuildControls makes one radio button per kind, and SetPage asks the chosen
 * kind, or the kind of the entry being renewed, to make its page. The page reports through
 * OnChanged to UpdateButtons, which also moves the default mark and the focus to the next step.
 * Ready stores the new entries or renews the old one, and done destroys the page. StartAdding or
 * StartRenewing must come before each showing.
 */
#include "settings/ui/addcalendarwizard.h"

#include "settings/ui/uitext.h"

#include <QAbstractItemView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace pellmara {

namespace {

constexpr int kKindPage = 0;
constexpr int kCalendarPage = 1; // the page after the kind, whichever kind it shows

} // namespace

AddCalendarWizard::AddCalendarWizard(const Translations& localization, const CalendarPages& pages,
                                     CalendarEntries& calendars, QWidget* parent)
    : QDialog(parent)
    , localization_(localization)
    , pages_(pages)
    , calendars_(calendars) {
    setObjectName("AddCalendarWizard");
    BuildControls();
}

// The kind's page, with any sign-in under way, goes before the widgets it lives in.
AddCalendarWizard::~AddCalendarWizard() {
    kindPage_.reset();
}

void AddCalendarWizard::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    sheets_ = new QStackedWidget(this);
    sheets_->setObjectName("sheets");

    auto* kindSheet = new QWidget(sheets_);
    kindSheet->setObjectName("kindSheet");
    auto* kindLayout = new QVBoxLayout(kindSheet);
    kindLayout->setContentsMargins(0, 0, 0, 0);
    rdgCalendarType_ = new QGroupBox(kindSheet);
    rdgCalendarType_->setObjectName("rdgCalendarType");
    auto* kinds = new QVBoxLayout(rdgCalendarType_);
    // Exactly one button and one hint are stored per kind, disabled kinds included, so index i in
    // kindChoices_ is index i in Kinds(). ChosenKind relies on this; skipping a kind here would
    // make it return the wrong one.
    for (const CalendarPages::Kind& kind : pages_.Kinds()) {
        auto* choice = new QRadioButton(rdgCalendarType_);
        choice->setObjectName(QString::fromStdString(kind.name));
        // A kind without a page is shown as what is to come.
        choice->setEnabled(static_cast<bool>(kind.makePage));
        // Under each choice, in a quieter line, what it reads from.
        auto* hint = new QLabel(rdgCalendarType_);
        // Object names serve as text keys in TranslateForm: a kind named "foo" needs the texts
        // "foo" and "fooHint".
        hint->setObjectName(QString::fromStdString(kind.name + "Hint"));
        hint->setWordWrap(true);
        hint->setEnabled(choice->isEnabled());
        hint->setForegroundRole(QPalette::PlaceholderText);
        // Lines the hint up with the choice's label rather than its indicator: an indicator of 16
        // pixels and a spacing of 6 give an indent of 22.
        hint->setIndent(choice->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                        choice->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing));
        kinds->addWidget(choice);
        kinds->addWidget(hint);
        kinds->addSpacing(6);
        kindChoices_.push_back(choice);
        kindHints_.push_back(hint);
    }
    // If no kind has a page, nothing is checked, ChosenKind returns null, and the calendar page
    // stays empty with Ready disabled.
    const auto firstChoosable = std::find_if(kindChoices_.begin(), kindChoices_.end(),
                                             [](const QRadioButton* choice) { return choice->isEnabled(); });
    if (firstChoosable != kindChoices_.end()) {
        (*firstChoosable)->setChecked(true);
    }
    kindLayout->addWidget(rdgCalendarType_);
    kindLayout->addStretch(1);
    sheets_->addWidget(kindSheet);

    kindPageSheet_ = new QWidget(sheets_);
    kindPageSheet_->setObjectName("kindPageSheet");
    auto* pageLayout = new QVBoxLayout(kindPageSheet_);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    sheets_->addWidget(kindPageSheet_);
    layout->addWidget(sheets_, 1);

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

void AddCalendarWizard::TranslateForm() {
    setWindowTitle(UiText(localization_, renewing_ != nullptr ? "btnSignInAgain" : "addCalendarCaption"));
    btnBack_->setText(UiText(localization_, "btnBack"));
    btnNext_->setText(UiText(localization_, "btnNext"));
    btnReady_->setText(UiText(localization_, "btnReady"));
    btnCancel_->setText(UiText(localization_, "btnCancel"));
    rdgCalendarType_->setTitle(UiText(localization_, "rdgCalendarType"));
    for (QRadioButton* choice : kindChoices_) {
        choice->setText(UiText(localization_, choice->objectName().toUtf8().constData()));
    }
    for (QLabel* hint : kindHints_) {
        hint->setText(UiText(localization_, hint->objectName().toUtf8().constData()));
    }
}

void AddCalendarWizard::StartAdding() {
    renewing_ = nullptr;
    kindPage_.reset();
    page_ = -1;
    TranslateForm();
    SetPage(kKindPage);
}

// An entry whose type is unknown or cannot be renewed leaves the dialog as it was. SetPage depends
// on this check, as it uses the result of Find and makeRenewPage without testing them again.
void AddCalendarWizard::StartRenewing(CalendarEntry& entry) {
    const CalendarPages::Kind* kind = pages_.Find(entry.type);
    if (kind == nullptr || !kind->makeRenewPage) {
        return;
    }
    renewing_ = &entry;
    kindPage_.reset();
    page_ = -1;
    TranslateForm();
    SetPage(kCalendarPage);
}

const CalendarPages::Kind* AddCalendarWizard::ChosenKind() const {
    for (std::size_t i = 0; i < kindChoices_.size(); ++i) {
        if (kindChoices_[i]->isChecked() && pages_.Kinds()[i].makePage) {
            return &pages_.Kinds()[i];
        }
    }
    return nullptr;
}

void AddCalendarWizard::SetPage(int page) {
    if (page == page_ || page < kKindPage || page > kCalendarPage) {
        return;
    }
    page_ = page;
    focusedStep_ = nullptr; // every page puts the focus on its first step
    kindPage_.reset();      // leaving or re-entering a kind's page starts it afresh
    if (page_ == kCalendarPage && renewing_ != nullptr) {
        kindPage_ = pages_.Find(renewing_->type)->makeRenewPage(localization_, *renewing_, kindPageSheet_);
    } else if (page_ == kCalendarPage) {
        if (const CalendarPages::Kind* kind = ChosenKind()) {
            kindPage_ = kind->makePage(localization_, kindPageSheet_);
        }
    }
    if (kindPage_) {
        kindPage_->OnChanged = [this] { UpdateButtons(); };
        kindPageSheet_->layout()->addWidget(kindPage_.get());
    }
    // Page numbers are sheet indexes here, since all kinds share one sheet. The switch comes
    // before the focus is placed, because FocusFirstControl passes over controls on a hidden
    // sheet.
    sheets_->setCurrentIndex(page_);
    UpdateButtons();
    // A page whose first step is no button yet (an address to type) starts with the keyboard on its first control.
    if (kindPage_ != nullptr && focusedStep_ == nullptr) {
        FocusFirstControl();
    }
}

void AddCalendarWizard::FocusFirstControl() {
    // The focus chain is a ring through the whole window, so the walk ends on coming back to the
    // page, and isAncestorOf filters out controls outside it. If nothing qualifies, the focus
    // stays where it is.
    for (QWidget* widget = kindPage_->nextInFocusChain(); widget != kindPage_.get();
         widget = widget->nextInFocusChain()) {
        // Only controls reachable by Tab count: Qt::StrongFocus includes the TabFocus bit and
        // passes, Qt::ClickFocus does not.
        if (kindPage_->isAncestorOf(widget) && widget->isEnabled() && widget->isVisibleTo(this) &&
            (widget->focusPolicy() & Qt::TabFocus) != 0) {
            widget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void AddCalendarWizard::UpdateButtons() {
    const bool calendarPage = page_ == kCalendarPage;
    btnBack_->setVisible(renewing_ == nullptr);
    btnBack_->setEnabled(calendarPage);
    btnNext_->setVisible(!calendarPage);
    btnReady_->setVisible(calendarPage);
    // Must be set before NextStep is called, which offers Ready only if it is enabled.
    btnReady_->setEnabled(kindPage_ != nullptr && kindPage_->CanFinish());

    QPushButton* next = NextStep();
    if (next != defaultButton_) {
        if (defaultButton_ != nullptr) {
            defaultButton_->setDefault(false);
        }
        if (next != nullptr) {
            next->setDefault(true);
        }
        defaultButton_ = next;
    }
    // Only a step that has just become the next one takes the focus: ticking again after unticking all stays put.
    if (next != nullptr && next->isEnabled() && next != focusedStep_) {
        // Recorded even when the focus is not moved. If a step becomes ready while the user types,
        // the field keeps the focus, and later changes with the same step do not take it either.
        focusedStep_ = next;
        if (!UserIsEditing()) {
            next->setFocus();
        }
    }
}

// The page's own step comes before Ready, even if Ready is enabled, and is returned even while
// disabled; UpdateButtons then makes it the default but holds back the focus. Null means there is
// nothing to press yet.
QPushButton* AddCalendarWizard::NextStep() const {
    if (page_ == kKindPage) {
        return btnNext_;
    }
    if (kindPage_ == nullptr) {
        return nullptr;
    }
    if (QPushButton* step = kindPage_->StepButton()) {
        return step;
    }
    return btnReady_->isEnabled() ? btnReady_ : nullptr;
}

// Text fields and item views on the kind's page count as editing, so typing or moving through a
// list is not interrupted. Focus on a button does not count and may be moved on.
bool AddCalendarWizard::UserIsEditing() const {
    const QWidget* focus = focusWidget();
    return focus != nullptr && kindPageSheet_->isAncestorOf(focus) &&
           (qobject_cast<const QLineEdit*>(focus) != nullptr ||
            qobject_cast<const QAbstractItemView*>(focus) != nullptr);
}

// The result points into entries, not into the configured list, so Ready uses it before moving the
// entries out.
const CalendarEntry* AddCalendarWizard::FindConfigured(const std::vector<CalendarEntry>& entries) const {
    for (const CalendarEntry& entry : entries) {
        const auto same = std::find_if(calendars_.begin(), calendars_.end(),
                                       [&](const auto& configured) { return IsSameCalendar(*configured, entry); });
        if (same != calendars_.end()) {
            return &entry;
        }
    }
    return nullptr;
}

void AddCalendarWizard::Ready() {
    if (kindPage_ == nullptr || !kindPage_->CanFinish()) {
        return;
    }
    if (renewing_ != nullptr) {
        kindPage_->RenewEntry(*renewing_);
        accept();
        return;
    }
    // Nothing is stored until the whole batch has passed: if one of three new entries is already
    // configured, none is added and the dialog stays open with a message on the page.
    std::vector<CalendarEntry> entries = kindPage_->NewEntries();
    if (const CalendarEntry* configured = FindConfigured(entries)) {
        kindPage_->ShowMessage(FormatText(localization_.Translate("calendarAlreadyAdded"), configured->DisplayName()),
                               true);
        return;
    }
    for (CalendarEntry& entry : entries) {
        // Each entry gets its own heap object, so growing the list does not move entries that
        // others point to, as renewing_ does.
        calendars_.push_back(std::make_unique<CalendarEntry>(std::move(entry)));
    }
    accept();
}

void AddCalendarWizard::done(int result) {
    kindPage_.reset(); // closing in any way abandons a sign-in or a check under way
    // Back to no page, so the number cannot name a page that has just been destroyed.
    page_ = -1;
    QDialog::done(result);
}

} // namespace pellmara
