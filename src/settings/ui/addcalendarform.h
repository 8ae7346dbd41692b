#pragma once
// The add-calendar wizard: the kind of calendar first (Google or iCalendar), then the page of that kind. Ready
// appends one entry per ticked Google calendar, or the checked iCalendar source, to the list it was given, or,
// signing an entry in again, renews its token.

#include "settings/calendarentry.h"
#include "settings/ui/googlepage.h"
#include "settings/ui/icalpage.h"

#include <QDialog>
#include <memory>

class QGroupBox;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace pellmara {

class TmoLocalization;

class TfrmAddCalendar : public QDialog {
public:
    // calendars: the settings dialog's working list, which Ready changes.
    TfrmAddCalendar(const TmoLocalization& localization, TGooglePageServices services, TPlugnsList& calendars,
                    QWidget* parent = nullptr);
    ~TfrmAddCalendar() override;
    TfrmAddCalendar(const TfrmAddCalendar&) = delete;
    TfrmAddCalendar& operator=(const TfrmAddCalendar&) = delete;

    // Starts on the kind page.
    void StartAdding();
    // Starts on the Google page for this entry of the list; Ready replaces its token in place.
    void StartRenewing(TPluginSettings& entry);

    int Page() const { return page_; }
    TfraGoogle* GooglePage() const { return googlePage_.get(); }
    TfraICalendar* ICalendarPage() const { return icalPage_.get(); }

    void done(int result) override;

private:
    void BuildControls();
    void TranslateForm();
    void SetPage(int page);
    void Ready();
    // The first ticked calendar already in the list (same calendar of the same account), if any.
    const TPluginSettings* FindConfigured(const std::vector<TPluginSettings>& entries) const;
    void UpdateButtons();

    const TmoLocalization& localization_;
    TGooglePageServices services_;
    TPlugnsList& calendars_;
    TPluginSettings* renewing_ = nullptr;
    int page_ = -1;
    std::unique_ptr<TfraGoogle> googlePage_;
    std::unique_ptr<TfraICalendar> icalPage_;

    QStackedWidget* PageControl1_;
    QWidget* TabSheet2_;
    QWidget* TabSheet3_;
    QGroupBox* rdgCalendarType_;
    QRadioButton* rbGoogle_;
    QRadioButton* rbLocal_;
    QRadioButton* rbCalDav_;
    QPushButton* btnBack_;
    QPushButton* btnNext_;
    QPushButton* btnReady_;
    QPushButton* btnCancel_;
};

} // namespace pellmara
