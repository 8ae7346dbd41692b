#pragma once
// The options window: the general options inside the settings store's edit, and the configured calendars as a working
// copy. OK saves both (the window stays open with the error when the file cannot be written), Cancel and the close
// box drop both; either way OnApply then lets the core re-apply what the settings say. The calendars that stay keep
// their records across OK (see CalendarEdit), so what the core knows of them survives.

#include "settings/calendaredit.h"
#include "settings/calendarentry.h"
#include "settings/ui/calendarpages.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QStackedWidget;

namespace pellmara {

class AddCalendarWizard;
class CalendarColorButton;
class Translations;
class SettingsStore;

class SettingsDialog : public QDialog {
public:
    static constexpr int kResultOk = 1;
    static constexpr int kResultCancel = 2;

    SettingsDialog(SettingsStore& settings, const Translations& localization, const CalendarPages& pages,
                   QWidget* parent = nullptr);
    ~SettingsDialog() override;
    SettingsDialog(const SettingsDialog&) = delete;
    SettingsDialog& operator=(const SettingsDialog&) = delete;

    // Opens the window with a fresh edit; when it is open already, brings it to the front.
    void ShowSettings();
    // The same, on the page of the calendars.
    void ShowCalendars();

    // The wizard while it is open.
    AddCalendarWizard* AddCalendarForm() const { return addCalendarForm_.get(); }

    // Runs after OK (kResultOk) and Cancel (kResultCancel), once the edit is committed or dropped.
    std::function<void(int result)> OnApply;
    // Asks the user a yes-or-no question (No being the default); a message box unless replaced.
    std::function<bool(const QString& title, const QString& text)> Confirm;

    // How a configured calendar's syncing goes, shown under it (given the settings' own record, not the window's
    // copy); the empty text when nothing is known. Nothing is shown when unset.
    std::function<std::string(const CalendarEntry& calendar)> SyncState;

    // Escape and the close box cancel.
    void reject() override;

protected:
    // Ctrl+Tab and Ctrl+Shift+Tab go to the next and the previous page wherever the focus is.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    QWidget* BuildGeneralPage();
    QWidget* BuildCalendarsPage();
    void TranslateForm();
    void LoadValues();
    void FillLanguages();
    void FillCalendars(int currentRow);
    // The line under a calendar's name: its kind, account or file, refresh interval and how its syncing goes.
    QString CalendarDetails(const CalendarEntry& calendar) const;
    void ShowOpacity(int percent);
    void Ok();
    void Cancel();
    void Finish(int result);
    void SetDefaults();
    void AddCalendar();
    void DeleteCalendar();
    void SignInAgain();
    void OpenWizard(CalendarEntry* renewing);
    void UpdateCalendarButtons();
    // The chosen calendar's reminder choice; Google calendars keep their own default reminders.
    void ShowReminderChoice();
    // The working copy's calendar of the current row; nullptr when none is chosen.
    CalendarEntry* ChosenCalendar() const;
    CalendarEntries& Working() { return calendars_->Entries(); }
    const CalendarEntries& Working() const { return calendars_->Entries(); }

    SettingsStore& settings_;
    const Translations& localization_;
    const CalendarPages& pages_;
    std::optional<CalendarEdit> calendars_; // while the window is open
    std::unique_ptr<AddCalendarWizard> addCalendarForm_;

    QListWidget* vtSettings_;
    QStackedWidget* optionPages_;
    QGroupBox* gpGeneral_;
    QCheckBox* chbStartWithOS_;
    QLabel* lblWeeksStart_;
    QComboBox* cbFirstDay_;
    QLabel* lblLanguage_;
    QComboBox* cbLanguage_;
    QGroupBox* gpReminders_;
    QCheckBox* chbReminderSound_;
    QCheckBox* chbDesktopNotifications_;
    QCheckBox* chbShowWeekNumbers_;
    QGroupBox* gpTransparency_;
    QSlider* opacitySlider_;
    QLineEdit* opacityPercent_;
    QGroupBox* gpCalendars_;
    QListWidget* vtCalendarList_;
    QPushButton* btnAdd_;
    QPushButton* btnDelete_;
    QLabel* lblCalendarColor_;
    CalendarColorButton* btnCalendarColor_;
    QPushButton* btnSignInAgain_;
    QLabel* lblDefaultReminder_;
    QComboBox* cbDefaultReminder_;
    QCheckBox* chbMuteReminders_;
    QLabel* lblSaveError_;
    QPushButton* btnDefault_;
    QPushButton* btnOk_;
    QPushButton* btnCancel_;
};

} // namespace pellmara
