#pragma once
// The iCalendar page of the add-calendar wizard: a calendar file or a subscription address, checked once (on a
// worker, so the dialog never waits) for the number of its events and its own name, which becomes the default
// display name.

#include "ical/icalcheck.h"
#include "settings/calendarentry.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pellmara {

class TmoLocalization;

struct TICalPageServices {
    // The file the user picked in a file dialog; the empty text when none was.
    std::function<std::string()> ChooseFile;
    TICalCheckStarter StartCheck;
};

class TfraICalendar : public QWidget {
public:
    TfraICalendar(const TmoLocalization& localization, TICalPageServices services, QWidget* parent = nullptr);
    ~TfraICalendar() override;
    TfraICalendar(const TfraICalendar&) = delete;
    TfraICalendar& operator=(const TfraICalendar&) = delete;

    void TranslateForm();
    // The source as it stands has been checked and read.
    bool CanFinish() const;
    // The new entry: a fresh id, the source, the display name (the calendar's own name when left empty, else the
    // file's name), 15 minutes.
    TPluginSettings Entry() const;

    // The check or the source changed.
    std::function<void()> OnChanged;

private:
    void BuildControls();
    void ChooseFile();
    void StartCheck();
    void CheckDone(const std::string& source, const TICalCheck& check);
    std::string Source() const;
    void UpdateControls();

    const TmoLocalization& localization_;
    TICalPageServices services_;
    std::optional<std::string> checking_;      // the source a check under way reads
    std::optional<std::string> checkedSource_; // the source the last good check read
    std::string calendarName_;

    QLabel* lblICalSource_;
    QLineEdit* edSource_;
    QPushButton* btnChooseFile_;
    QPushButton* btnCheck_;
    QLabel* lblCheckResult_;
    QLabel* lblCalendarName_;
    QLineEdit* edCalendarDisplayName_;
    ReceiverLifetime lifetime_; // last: a check's answer after the page has gone reaches nothing
};

} // namespace pellmara
