#pragma once
// The add-calendar wizard: the kind of calendar first, then the page of that kind. Ready appends the page's new
// entries to the list it was given, or, signing an entry in again, renews it.

#include "settings/calendarentry.h"
#include "settings/ui/calendarpages.h"

#include <QDialog>
#include <QPointer>
#include <memory>
#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace pellmara {

class Translations;

class AddCalendarWizard : public QDialog {
public:
    // calendars: the settings dialog's working list, which Ready changes. The pages must outlive the wizard.
    AddCalendarWizard(const Translations& localization, const CalendarPages& pages, CalendarEntries& calendars,
                      QWidget* parent = nullptr);
    ~AddCalendarWizard() override;
    AddCalendarWizard(const AddCalendarWizard&) = delete;
    AddCalendarWizard& operator=(const AddCalendarWizard&) = delete;

    // Starts on the kind page.
    void StartAdding();
    // Starts on the page of the entry's kind that signs it in again; Ready renews it in place. Does nothing for a
    // kind whose calendars never sign in again.
    void StartRenewing(CalendarEntry& entry);

    int Page() const { return page_; }
    // The page of the chosen kind while it is shown.
    CalendarPage* KindPage() const { return kindPage_.get(); }

    void done(int result) override;

private:
    void BuildControls();
    void TranslateForm();
    void SetPage(int page);
    void Ready();
    // The first ticked calendar already in the list (see IsSameCalendar), if any.
    const CalendarEntry* FindConfigured(const std::vector<CalendarEntry>& entries) const;
    void UpdateButtons();
    // The button of the user's next step: Next on the kind page, then the page's own step, then Ready once the page
    // can finish; nullptr while none is (a step runs, nothing is ticked).
    QPushButton* NextStep() const;
    // The user is typing in a box or ticking a list of the kind's page, which a new step must not take the focus from.
    bool UserIsEditing() const;
    void FocusFirstControl();

    // The kind the user chose; nullptr when none can be chosen.
    const CalendarPages::Kind* ChosenKind() const;

    const Translations& localization_;
    const CalendarPages& pages_;
    CalendarEntries& calendars_;
    CalendarEntry* renewing_ = nullptr;
    int page_ = -1;
    std::unique_ptr<CalendarPage> kindPage_;
    // The next step's button: the dialog's default, and where the focus went when it became the next step.
    QPointer<QPushButton> defaultButton_;
    QPointer<QPushButton> focusedStep_;

    QStackedWidget* sheets_;
    QWidget* kindPageSheet_;
    QGroupBox* rdgCalendarType_;
    std::vector<QRadioButton*> kindChoices_; // one per kind, in the order of the pages
    std::vector<QLabel*> kindHints_;         // the line under each choice, named "<kind>Hint"
    QPushButton* btnBack_;
    QPushButton* btnNext_;
    QPushButton* btnReady_;
    QPushButton* btnCancel_;
};

} // namespace pellmara
