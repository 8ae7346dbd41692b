/*
 * Edits the general options and the calendar list, and keeps or drops both together on OK or
 * Cancel. ShowSettings translates the controls, loads the stored values with signals blocked and
 * begins an edit. From then on the general controls write straight into the store's options, while
 * calendar changes go to a working list that exists from LoadValues to Finish. Ok applies that
 * list to the store and commits, and stays open if the commit throws; Cancel ends the edit and
 * never applies the list. Both end in Finish, which reports the result through OnApply.
 */
#include "settings/ui/settingsdialog.h"

#include "platform/log.h"
#include "settings/settingsstore.h"
#include "settings/ui/addcalendarwizard.h"
#include "settings/ui/calendarcolorbutton.h"
#include "settings/ui/calendarrowdelegate.h"
#include "settings/ui/uitext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <vector>

namespace pellmara {

namespace {

// The rows of the page list: the text name of the page and whether the user can reach it.
struct PageRow {
    const char* name;
    // A page that cannot be reached keeps its row, only hidden, so row numbers and page numbers
    // stay equal.
    bool reachable;
};
// Skins cannot be chosen yet; the row exists so the page indices stay those of the stored layout.
constexpr PageRow kPages[] = {{"gpGeneral", true}, {"gpCalendars", true}, {"gpSkins", false}};
// Must stay the position of gpCalendars in kPages and of the calendars sheet in optionPages_.
constexpr int kCalendarsPage = 1;

// The lead times, in minutes, a calendar's default reminder can be chosen from.
constexpr int kDefaultReminderChoices[] = {0, 5, 10, 15, 30, 60};
// The item data of "no default reminder".
constexpr int kNoDefaultReminder = -1;

} // namespace

SettingsDialog::SettingsDialog(SettingsStore& settings, const Translations& localization, const CalendarPages& pages,
                               QWidget* parent)
    : QDialog(parent)
    , settings_(settings)
    , localization_(localization)
    , pages_(pages) {
    setObjectName("SettingsDialog");
    // The default question box; being a member function object, it can be replaced by the owner.
    Confirm = [this](const QString& title, const QString& text) {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, this);
        QPushButton* yes = box.addButton(UiText(localization_, "btnYes"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(UiText(localization_, "btnNo"), QMessageBox::NoRole);
        // No is the default button, so a stray Enter does not confirm. Closing the box without
        // pressing Yes counts as no as well.
        box.setDefaultButton(no);
        box.exec();
        return box.clickedButton() == yes;
    };
    BuildControls();
}

// The wizard, with any sign-in under way, goes before the working list it edits.
SettingsDialog::~SettingsDialog() {
    addCalendarForm_.reset();
}

// The sheets go into optionPages_ in the order of kPages, because a row's number is used as the
// index of its sheet. The captions stay empty until TranslateForm runs.
void SettingsDialog::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    vtSettings_ = new QListWidget(this);
    vtSettings_->setObjectName("vtSettings");
    vtSettings_->setFixedWidth(150);
    optionPages_ = new QStackedWidget(this);
    optionPages_->setObjectName("optionPages");
    optionPages_->addWidget(BuildGeneralPage());
    optionPages_->addWidget(BuildCalendarsPage());
    auto* skins = new QWidget(optionPages_);
    skins->setObjectName("tbsSkins");
    optionPages_->addWidget(skins);
    for (int page = 0; page < static_cast<int>(std::size(kPages)); ++page) {
        auto* row = new QListWidgetItem(vtSettings_);
        // The row carries its page index as data, which the currentRowChanged handler below reads
        // to switch the sheet.
        row->setData(Qt::UserRole, page);
        row->setHidden(!kPages[page].reachable);
        row->setSizeHint(QSize(0, 28));
    }
    body->addWidget(vtSettings_);
    body->addWidget(optionPages_, 1);
    layout->addLayout(body, 1);

    lblSaveError_ = new QLabel(this);
    lblSaveError_->setObjectName("lblSaveError");
    lblSaveError_->setWordWrap(true);
    lblSaveError_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblSaveError_->setStyleSheet("color: #b3261e;");
    lblSaveError_->hide();
    layout->addWidget(lblSaveError_);

    auto* buttons = new QHBoxLayout;
    btnDefault_ = new QPushButton(this);
    btnDefault_->setObjectName("btnDefault");
    btnOk_ = new QPushButton(this);
    btnOk_->setObjectName("btnOk");
    btnOk_->setDefault(true);
    btnCancel_ = new QPushButton(this);
    btnCancel_->setObjectName("btnCancel");
    buttons->addWidget(btnDefault_);
    buttons->addStretch(1);
    buttons->addWidget(btnOk_);
    buttons->addWidget(btnCancel_);
    layout->addLayout(buttons);

    // The row is -1 when nothing is current; the sheet shown then stays.
    connect(vtSettings_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) {
            optionPages_->setCurrentIndex(vtSettings_->item(row)->data(Qt::UserRole).toInt());
        }
    });
    connect(btnOk_, &QPushButton::clicked, this, [this] { Ok(); });
    connect(btnCancel_, &QPushButton::clicked, this, [this] { Cancel(); });
    connect(btnDefault_, &QPushButton::clicked, this, [this] { SetDefaults(); });
    resize(680, 450);
    setMinimumSize(560, 400);
}

QWidget* SettingsDialog::BuildGeneralPage() {
    auto* page = new QWidget(this);
    page->setObjectName("tbsCommon");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);

    gpGeneral_ = new QGroupBox(page);
    gpGeneral_->setObjectName("gpGeneral");
    auto* general = new QFormLayout(gpGeneral_);
    general->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    chbStartWithOS_ = new QCheckBox(gpGeneral_);
    chbStartWithOS_->setObjectName("chbStartWithOS");
    lblWeeksStart_ = new QLabel(gpGeneral_);
    lblWeeksStart_->setObjectName("lblWeeksStart");
    cbFirstDay_ = new QComboBox(gpGeneral_);
    cbFirstDay_->setObjectName("cbFirstDay");
    cbFirstDay_->addItems({QString(), QString()}); // Monday, Sunday; their texts come with the language
    lblLanguage_ = new QLabel(gpGeneral_);
    lblLanguage_->setObjectName("lblLanguage");
    cbLanguage_ = new QComboBox(gpGeneral_);
    cbLanguage_->setObjectName("cbLanguage");
    chbShowWeekNumbers_ = new QCheckBox(gpGeneral_);
    chbShowWeekNumbers_->setObjectName("chbShowWeekNumbers");
    lblWeeksStart_->setBuddy(cbFirstDay_);
    lblLanguage_->setBuddy(cbLanguage_);
    general->addRow(chbStartWithOS_);
    general->addRow(lblWeeksStart_, cbFirstDay_);
    general->addRow(chbShowWeekNumbers_);
    general->addRow(lblLanguage_, cbLanguage_);
    layout->addWidget(gpGeneral_);

    gpReminders_ = new QGroupBox(page);
    gpReminders_->setObjectName("gpReminders");
    auto* reminders = new QVBoxLayout(gpReminders_);
    chbReminderSound_ = new QCheckBox(gpReminders_);
    chbReminderSound_->setObjectName("chbReminderSound");
    chbDesktopNotifications_ = new QCheckBox(gpReminders_);
    chbDesktopNotifications_->setObjectName("chbDesktopNotifications");
    reminders->addWidget(chbReminderSound_);
    reminders->addWidget(chbDesktopNotifications_);
    layout->addWidget(gpReminders_);

    gpTransparency_ = new QGroupBox(page);
    gpTransparency_->setObjectName("gpTransparency");
    auto* transparency = new QHBoxLayout(gpTransparency_);
    opacitySlider_ = new QSlider(Qt::Horizontal, gpTransparency_);
    opacitySlider_->setObjectName("opacitySlider");
    opacitySlider_->setRange(GeneralOptions::kMinimumOpacity, GeneralOptions::kMaximumOpacity);
    opacitySlider_->setPageStep(10);
    opacitySlider_->setTickPosition(QSlider::TicksBelow);
    opacitySlider_->setTickInterval(10);
    opacityPercent_ = new QLineEdit(gpTransparency_);
    opacityPercent_->setObjectName("opacityPercent");
    opacityPercent_->setReadOnly(true);
    opacityPercent_->setEnabled(false);
    opacityPercent_->setAlignment(Qt::AlignRight);
    // Wide enough for one digit more than "100%", so the slider keeps its length while the number
    // changes.
    opacityPercent_->setFixedWidth(opacityPercent_->fontMetrics().horizontalAdvance("1000%") + 16);
    transparency->addWidget(opacitySlider_, 1);
    transparency->addWidget(opacityPercent_);
    layout->addWidget(gpTransparency_);
    layout->addStretch(1);

    // The handlers refer to the store's own options object, so it must stay at the same place
    // while the dialog lives. They are connected after the combo box got its items and the slider
    // its range, so building the page sets no option.
    GeneralOptions& common = settings_.Common();
    connect(chbStartWithOS_, &QCheckBox::toggled, this, [&common](bool on) { common.SetStartWithOS(on); });
    connect(chbReminderSound_, &QCheckBox::toggled, this, [&common](bool on) { common.SetReminderSound(on); });
    connect(chbDesktopNotifications_, &QCheckBox::toggled, this,
            [&common](bool on) { common.SetDesktopNotifications(on); });
    connect(chbShowWeekNumbers_, &QCheckBox::toggled, this, [&common](bool on) { common.SetShowWeekNumbers(on); });
    // The index is the stored value itself: 0 for Monday, 1 for Sunday. The order of the two items
    // therefore cannot change on its own.
    connect(cbFirstDay_, &QComboBox::currentIndexChanged, this, [&common](int index) {
        if (index >= 0) {
            common.SetFirstDay(static_cast<std::uint8_t>(index));
        }
    });
    // The language's id travels as item data; the visible text is only its name.
    connect(cbLanguage_, &QComboBox::currentIndexChanged, this, [this, &common](int index) {
        if (index >= 0) {
            common.SetLanguage(cbLanguage_->itemData(index).toString().toStdString());
        }
    });
    // The slider's range bounds the value before it is narrowed to a byte.
    connect(opacitySlider_, &QSlider::valueChanged, this, [this, &common](int percent) {
        ShowOpacity(percent);
        common.SetOpacity(static_cast<std::uint8_t>(percent));
    });
    return page;
}

// The controls under the list act on whichever entry of the working list is current when their
// signal arrives, so none of the handlers connected here keeps an entry pointer.
QWidget* SettingsDialog::BuildCalendarsPage() {
    auto* page = new QWidget(this);
    page->setObjectName("tbsCalendars");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    gpCalendars_ = new QGroupBox(page);
    gpCalendars_->setObjectName("gpCalendars");
    auto* calendars = new QVBoxLayout(gpCalendars_);
    vtCalendarList_ = new QListWidget(gpCalendars_);
    vtCalendarList_->setObjectName("vtCalendarList");
    vtCalendarList_->setIconSize(QSize(16, 16));
    // A view does not take ownership of its delegate; having the list as parent is what frees it.
    vtCalendarList_->setItemDelegate(new CalendarRowDelegate(vtCalendarList_));
    // Under the list, as desktop settings place the buttons of a list, so that the rows have the window's width.
    auto* buttons = new QHBoxLayout;
    btnAdd_ = new QPushButton(gpCalendars_);
    btnAdd_->setObjectName("btnAdd");
    btnDelete_ = new QPushButton(gpCalendars_);
    btnDelete_->setObjectName("btnDelete");
    btnSignInAgain_ = new QPushButton(gpCalendars_);
    btnSignInAgain_->setObjectName("btnSignInAgain");
    for (QPushButton* button : {btnAdd_, btnDelete_, btnSignInAgain_}) {
        // Without this a focused button would take over Enter; now Enter still goes to the
        // dialog's default button.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    calendars->addWidget(vtCalendarList_, 1);
    calendars->addLayout(buttons);

    auto* reminders = new QFormLayout;
    reminders->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    lblDefaultReminder_ = new QLabel(gpCalendars_);
    lblDefaultReminder_->setObjectName("lblDefaultReminder");
    cbDefaultReminder_ = new QComboBox(gpCalendars_);
    cbDefaultReminder_->setObjectName("cbDefaultReminder");
    cbDefaultReminder_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    lblDefaultReminder_->setBuddy(cbDefaultReminder_);
    chbMuteReminders_ = new QCheckBox(gpCalendars_);
    chbMuteReminders_->setObjectName("chbMuteReminders");
    reminders->addRow(lblDefaultReminder_, cbDefaultReminder_);
    reminders->addRow(chbMuteReminders_);
    lblCalendarColor_ = new QLabel(gpCalendars_);
    lblCalendarColor_->setObjectName("lblCalendarColor");
    btnCalendarColor_ = new CalendarColorButton(gpCalendars_);
    btnCalendarColor_->setObjectName("btnCalendarColor");
    lblCalendarColor_->setBuddy(btnCalendarColor_);
    reminders->addRow(lblCalendarColor_, btnCalendarColor_);
    // Only the row's colour data changes. Refilling the list for this would rebuild the rows and
    // the controls while the button is still in its handler.
    btnCalendarColor_->OnChanged = [this] {
        if (QListWidgetItem* row = vtCalendarList_->currentItem(); row != nullptr && ChosenCalendar() != nullptr) {
            row->setData(CalendarRowDelegate::kColorRole, QString::fromStdString(ChosenCalendar()->color));
        }
    };
    calendars->addLayout(reminders);
    layout->addWidget(gpCalendars_);

    connect(vtCalendarList_, &QListWidget::currentRowChanged, this, [this] {
        UpdateCalendarButtons();
        ShowReminderChoice();
        btnCalendarColor_->ShowCalendar(ChosenCalendar());
    });
    connect(cbDefaultReminder_, &QComboBox::currentIndexChanged, this, [this](int index) {
        CalendarEntry* calendar = ChosenCalendar();
        // A Google calendar shows a single entry without minutes as its data, which would read as
        // 0 and be stored as a reminder at the start.
        if (calendar == nullptr || index < 0 || calendar->type == CalendarType::Google) {
            return;
        }
        const int minutes = cbDefaultReminder_->itemData(index).toInt();
        // The item data 10 becomes a reminder of 10 minutes, and -1 becomes no value at all, which
        // is different from 0, a reminder at the start.
        calendar->defaultreminder = minutes == kNoDefaultReminder ? std::nullopt : std::optional<int>(minutes);
    });
    connect(chbMuteReminders_, &QCheckBox::toggled, this, [this](bool muted) {
        if (CalendarEntry* calendar = ChosenCalendar()) {
            calendar->mutereminders = muted;
        }
    });
    connect(btnAdd_, &QPushButton::clicked, this, [this] { AddCalendar(); });
    connect(btnDelete_, &QPushButton::clicked, this, [this] { DeleteCalendar(); });
    connect(btnSignInAgain_, &QPushButton::clicked, this, [this] { SignInAgain(); });
    return page;
}

// Each control's object name is also the name of its text, so renaming an object changes which
// text is looked up. Runs at each opening, which picks up a language changed since the last one.
void SettingsDialog::TranslateForm() {
    setWindowTitle(UiText(localization_, "mnuOptions"));
    for (auto* control : std::initializer_list<QWidget*>{
             btnCancel_, btnOk_, btnDefault_, btnAdd_, btnDelete_, btnSignInAgain_, chbStartWithOS_, chbMuteReminders_,
             chbReminderSound_, chbDesktopNotifications_, chbShowWeekNumbers_, btnCalendarColor_}) {
        // The list holds plain QWidget pointers, which have no setText; buttons and check boxes
        // both have a "text" property.
        control->setProperty("text", UiText(localization_, control->objectName().toUtf8().constData()));
    }
    for (QLabel* label : {lblWeeksStart_, lblLanguage_, lblDefaultReminder_, lblCalendarColor_}) {
        label->setText(UiText(localization_, label->objectName().toUtf8().constData()));
    }
    for (QGroupBox* group : {gpGeneral_, gpReminders_, gpTransparency_, gpCalendars_}) {
        group->setTitle(UiText(localization_, group->objectName().toUtf8().constData()));
    }
    // Changing an item's text leaves the current index alone, so the first-day handler does not
    // run.
    cbFirstDay_->setItemText(0, UiText(localization_, "monday"));
    cbFirstDay_->setItemText(1, UiText(localization_, "sunday"));
    for (int row = 0; row < vtSettings_->count(); ++row) {
        vtSettings_->item(row)->setText(UiText(localization_, kPages[row].name));
    }
}

// Handles the platform's next and previous tab shortcuts, such as Ctrl+Tab, to walk through the
// pages; other keys go to the base class, which handles Enter and Escape.
void SettingsDialog::keyPressEvent(QKeyEvent* event) {
    const bool next = event->matches(QKeySequence::NextChild);
    if (!next && !event->matches(QKeySequence::PreviousChild)) {
        QDialog::keyPressEvent(event);
        return;
    }
    const int count = vtSettings_->count();
    int row = vtSettings_->currentRow();
    do { // the pages not reachable in this build are passed over
        // Stepping back adds count - 1 so that the remainder never turns negative. With three rows
        // and the last hidden, going back from 0 gives 2, which is hidden, then (2 + 2) % 3 = 1.
        // The loop ends only because at least one row is visible.
        row = (row + (next ? 1 : count - 1)) % count;
    } while (vtSettings_->item(row)->isHidden());
    vtSettings_->setCurrentRow(row);
}

void SettingsDialog::ShowCalendars() {
    ShowSettings();
    // Comes after ShowSettings, which selects the first page when it opens the dialog. If the
    // dialog was already open, this only changes the page and keeps the edits.
    vtSettings_->setCurrentRow(kCalendarsPage);
}

void SettingsDialog::ShowSettings() {
    // An open dialog is only brought forward: loading again would replace the working list and
    // lose the user's changes.
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    TranslateForm();
    LoadValues();
    // Ended by CommitEdit in Ok or by CancelEdit in Cancel. The values are loaded before it, with
    // the setters kept from running.
    settings_.BeginEdit();
    lblSaveError_->hide();
    vtSettings_->setCurrentRow(0);
    show();
    raise();
    activateWindow();
    vtSettings_->setFocus();
}

void SettingsDialog::LoadValues() {
    // Showing the stored values is not an edit: the setters are not run.
    const GeneralOptions& common = settings_.Common();
    {
        const QSignalBlocker blockCheck(chbStartWithOS_);
        const QSignalBlocker blockSound(chbReminderSound_);
        const QSignalBlocker blockDesktop(chbDesktopNotifications_);
        const QSignalBlocker blockWeeks(chbShowWeekNumbers_);
        const QSignalBlocker blockDay(cbFirstDay_);
        const QSignalBlocker blockSlider(opacitySlider_);
        chbStartWithOS_->setChecked(common.StartWithOS());
        chbReminderSound_->setChecked(common.ReminderSound());
        chbDesktopNotifications_->setChecked(common.DesktopNotifications());
        chbShowWeekNumbers_->setChecked(common.ShowWeekNumbers());
        // Any stored day other than 0 is shown as Sunday, since the box has just two items.
        cbFirstDay_->setCurrentIndex(common.FirstDay() == 0 ? 0 : 1);
        opacitySlider_->setValue(common.Opacity());
        // The slider's signal is blocked, so the percentage is written here. It is read back from
        // the slider, which limits it to its range, so the two always agree.
        ShowOpacity(opacitySlider_->value());
    }
    FillLanguages();
    // Makes a fresh working list from the store's calendars; it must exist before FillCalendars,
    // which reads it.
    calendars_.emplace(settings_.Calendars());
    FillCalendars(0);
}

void SettingsDialog::FillLanguages() {
    const QSignalBlocker blocker(cbLanguage_);
    cbLanguage_->clear();
    int selected = -1;
    for (const UiLanguage& language : settings_.Languages()) {
        if (language.id == settings_.Common().Language()) {
            // Taken before the item is added, the count is the index the item will get: 2 for the
            // third language.
            selected = cbLanguage_->count();
        }
        cbLanguage_->addItem(QString::fromStdString(language.languagename), QString::fromStdString(language.id));
    }
    // A stored language that is not among those offered leaves the box without a choice. The
    // signals are blocked, so the stored id stays until the user picks another.
    cbLanguage_->setCurrentIndex(selected);
}

// Rebuilds the rows from the working list, one per entry in the same order; ChosenCalendar relies
// on row and index being equal. Must run after entries are added or removed.
void SettingsDialog::FillCalendars(int currentRow) {
    vtCalendarList_->clear();
    const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    // Rows without a warning keep their text where the others have it.
    QPixmap blank(vtCalendarList_->iconSize());
    blank.fill(Qt::transparent);
    for (const auto& calendar : Working()) {
        auto* row = new QListWidgetItem(vtCalendarList_);
        const bool signInNeeded = calendar->signinneeded;
        row->setText(signInNeeded ? UiText(localization_, "signInNeededRow", calendar->DisplayName())
                                  : QString::fromStdString(calendar->DisplayName()));
        row->setIcon(signInNeeded ? warning : QIcon(blank));
        const QString details = CalendarDetails(*calendar);
        row->setData(CalendarRowDelegate::kDetailsRole, details);
        row->setData(CalendarRowDelegate::kColorRole, QString::fromStdString(calendar->color));
        row->setToolTip(QString::fromStdString(calendar->calendarid) + "\n" + details);
    }
    // Keeps the row inside the list: after the last of three calendars is deleted, row 2 becomes
    // 1. An empty list gives -1, no current row.
    vtCalendarList_->setCurrentRow(std::min(currentRow, vtCalendarList_->count() - 1));
    // The currentRowChanged handler does the same three updates but runs only when the row
    // changes. With an empty list the row stays -1, so they are called here too.
    UpdateCalendarButtons();
    ShowReminderChoice();
    btnCalendarColor_->ShowCalendar(ChosenCalendar());
}

// Collects the parts of the details line in order, the kind, the account or file name, the update
// interval and the sync state, and joins those that are not empty. A local calendar has no
// interval, so its line is the kind and the state.
QString SettingsDialog::CalendarDetails(const CalendarEntry& calendar) const {
    const LocaleTexts& texts = localization_.Texts();
    std::vector<std::string> parts;
    switch (calendar.type) {
    case CalendarType::Google:
        parts = {texts.calendarKindGoogle, calendar.account};
        break;
    case CalendarType::CalDav:
        parts = {texts.calendarKindCalDav, calendar.account};
        break;
    case CalendarType::ICalendar:
        // An address may carry a private key, so only a file is named.
        parts = IsSubscriptionSource(calendar.source)
                    ? std::vector<std::string>{texts.calendarKindWeb}
                    : std::vector<std::string>{texts.calendarKindFile,
                                               std::filesystem::path(calendar.source).filename().string()};
        break;
    case CalendarType::Local:
        parts = {texts.calendarKindLocal};
        break;
    }
    if (calendar.type != CalendarType::Local) {
        parts.push_back(localization_.CountText(texts.Plurals.calendarEveryMinutes, calendar.updateinterval));
    }
    // Compares the working copy with the entry it came from. No origin means it was added in this
    // window, and a different sign-in mark means it was renewed here; in both cases syncing starts
    // only once OK applies the list.
    const CalendarEntry* live = calendars_->Origin(calendar);
    if (live == nullptr || live->signinneeded != calendar.signinneeded) {
        parts.push_back(texts.calendarSyncsAfterOk); // added or signed in again in this window
    } else if (!calendar.signinneeded && SyncState) {
        // Asks about the live entry, not the working copy, since syncing runs on the live one.
        parts.push_back(SyncState(*live));
    }
    QStringList shown;
    for (const std::string& part : parts) {
        // Skipping empty parts, such as an account that is not known, avoids two separators in a
        // row.
        if (!part.empty()) {
            shown.push_back(QString::fromStdString(part));
        }
    }
    return shown.join(QString::fromUtf8(" · "));
}

void SettingsDialog::UpdateCalendarButtons() {
    const CalendarEntry* calendar = ChosenCalendar();
    btnDelete_->setEnabled(calendar != nullptr);
    btnSignInAgain_->setEnabled(calendar != nullptr && calendar->signinneeded);
}

// The pointer belongs to the working list and is good until that entry is erased or the list is
// dropped in Finish. Returns nullptr when no row is current or the row has no entry.
CalendarEntry* SettingsDialog::ChosenCalendar() const {
    const int row = vtCalendarList_->currentRow();
    return row >= 0 && static_cast<std::size_t>(row) < Working().size() ? Working()[row].get() : nullptr;
}

void SettingsDialog::ShowReminderChoice() {
    // Showing the calendar's choice is not a change of it.
    const QSignalBlocker blockChoice(cbDefaultReminder_);
    const QSignalBlocker blockMute(chbMuteReminders_);
    const CalendarEntry* calendar = ChosenCalendar();
    cbDefaultReminder_->clear();
    // Google calendars show one fixed line in the box, so there is nothing to choose from.
    cbDefaultReminder_->setEnabled(calendar != nullptr && calendar->type != CalendarType::Google);
    chbMuteReminders_->setEnabled(calendar != nullptr);
    chbMuteReminders_->setChecked(calendar != nullptr && calendar->mutereminders);
    if (calendar != nullptr && calendar->type == CalendarType::Google) {
        cbDefaultReminder_->addItem(UiText(localization_, "reminderGoogleDefaults"));
        return;
    }
    const LocaleTexts& texts = localization_.Texts();
    cbDefaultReminder_->addItem(UiText(localization_, "reminderNone"), kNoDefaultReminder);
    std::vector<int> choices(std::begin(kDefaultReminderChoices), std::end(kDefaultReminderChoices));
    // A lead time the file holds but the list lacks is shown, so that OK does not drop it.
    const std::optional<int> current = calendar != nullptr ? calendar->defaultreminder : std::nullopt;
    if (current && std::find(choices.begin(), choices.end(), *current) == choices.end()) {
        // The choices must be in ascending order for the search: a stored 20 goes in between 15
        // and 30.
        choices.insert(std::upper_bound(choices.begin(), choices.end(), *current), *current);
    }
    for (const int minutes : choices) {
        // 0 and 60 have texts of their own; other values, including an inserted one such as 120,
        // are worded as a number of minutes.
        const std::string caption = minutes == 0 ? texts.reminderAtStart
                                    : minutes == 60
                                        ? texts.reminderHourBefore
                                        : localization_.CountText(texts.Plurals.reminderMinutesBefore, minutes);
        cbDefaultReminder_->addItem(QString::fromStdString(caption), minutes);
    }
    // Without a stored reminder the search is for -1, which finds the first item, "none". The same
    // happens when no calendar is chosen and the box is disabled.
    cbDefaultReminder_->setCurrentIndex(cbDefaultReminder_->findData(current.value_or(kNoDefaultReminder)));
}

void SettingsDialog::ShowOpacity(int percent) {
    opacityPercent_->setText(QString::number(percent) + "%");
}

void SettingsDialog::Ok() {
    // The working list goes in with the options; if the file cannot be written both go back as they were.
    calendars_->Apply(settings_.Calendars());
    try {
        settings_.CommitEdit();
    } catch (const std::exception& error) {
        // The dialog stays open with the working list as the user left it, so OK can be pressed
        // again once the folder can be written, or Cancel to give up.
        calendars_->Revert(settings_.Calendars());
        GetLog().Error(std::string("cannot save the settings: ") + error.what());
        lblSaveError_->setText(UiText(localization_, "saveSettingsFailed", settings_.Folder().string()));
        // Stays visible until the dialog is next opened by ShowSettings or closed.
        lblSaveError_->show();
        return;
    }
    Finish(kResultOk);
}

// The options were changed in the store as the user went along, so that edit has to be cancelled.
// The calendars need nothing, because their working list was not applied.
void SettingsDialog::Cancel() {
    settings_.CancelEdit();
    Finish(kResultCancel);
}

// Qt calls this for Escape and for the window's close button, which then count as Cancel. The
// visibility check keeps a call on a hidden dialog from cancelling and reporting a second time.
void SettingsDialog::reject() {
    if (isVisible()) {
        Cancel();
    }
}

void SettingsDialog::Finish(int result) {
    // The wizard holds a reference to the working list, so it has to go first.
    addCalendarForm_.reset();
    calendars_.reset();
    hide();
    if (OnApply) {
        // Runs last, when the dialog is hidden and the working list is gone.
        OnApply(result);
    }
}

// Sets the controls with their signals live, so changed values reach the options through the same
// handlers as the user's own edits and wait for OK in the same way. The language and the calendars
// are left alone.
void SettingsDialog::SetDefaults() {
    // Starting with the system stays the user's own choice.
    cbFirstDay_->setCurrentIndex(0);
    opacitySlider_->setValue(100);
    chbReminderSound_->setChecked(true);
    chbDesktopNotifications_->setChecked(false);
    chbShowWeekNumbers_->setChecked(false);
}

void SettingsDialog::AddCalendar() {
    OpenWizard(nullptr);
}

void SettingsDialog::SignInAgain() {
    if (CalendarEntry* calendar = ChosenCalendar()) {
        OpenWizard(calendar);
    }
}

// renewing is the entry of the working list to sign in again, or nullptr to add calendars.
// Creating the new wizard replaces the one left from the last time.
void SettingsDialog::OpenWizard(CalendarEntry* renewing) {
    addCalendarForm_ = std::make_unique<AddCalendarWizard>(localization_, pages_, Working(), this);
    // Blocks this dialog while the wizard is open, so the user cannot delete the entry or change
    // the row that the handler below has captured.
    addCalendarForm_->setWindowModality(Qt::WindowModal);
    const int row = vtCalendarList_->currentRow();
    // The wizard itself emits this signal, so it is not destroyed here; it stays until the next
    // OpenWizard or Finish.
    connect(addCalendarForm_.get(), &QDialog::finished, this, [this, row, renewing](int result) {
        const bool added = result == QDialog::Accepted && renewing == nullptr;
        // New entries join at the end, so the last one becomes current: with three calendars and
        // two added, that is row 4. After a renewal or a cancel the former row is chosen again.
        FillCalendars(added ? static_cast<int>(Working().size()) - 1 : row);
    });
    if (renewing != nullptr) {
        addCalendarForm_->StartRenewing(*renewing);
    } else {
        addCalendarForm_->StartAdding();
    }
    addCalendarForm_->show();
}

void SettingsDialog::DeleteCalendar() {
    const CalendarEntry* calendar = ChosenCalendar();
    // Without a chosen calendar the question is not asked at all.
    if (calendar == nullptr || !Confirm(UiText(localization_, "deleteCalendarCaption"),
                                        UiText(localization_, "deleteCalendarQuestion", calendar->DisplayName()))) {
        return;
    }
    const int row = vtCalendarList_->currentRow();
    // Removes only the working copy; the store's list changes when OK applies it. The calendar
    // pointer above is not to be used after this.
    Working().erase(Working().begin() + row);
    // The same row now holds the calendar that followed: deleting row 1 of three selects the
    // former row 2.
    FillCalendars(row);
}

} // namespace pellmara
