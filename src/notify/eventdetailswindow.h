#pragma once
// The details window of one event: its title, place, times, link and description on one page, its reminders on a
// second, and the calendar it belongs to below. The window only shows the event; nothing is edited or saved.

#include "model/eventdetails.h"
#include "settings/translations.h"

#include <QUrl>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTextBrowser;
class QPushButton;
class QTabWidget;
class QFrame;

namespace pellmara {

// The alarm page holds this many reminder panels; further reminders are not shown.
inline constexpr int kAlarmPanelCount = 5;

// The text of one reminder panel for its lead time, in the current language; a reminder of the calendar's is marked so.
std::string AlarmText(const Translations& localization, int minutes, bool calendarDefault);

// The window's caption: the "event" text, the start date in the short date format in square brackets and the
// title; without a start, the text and the title alone.
std::string EventCaption(const Translations& localization, const EventDetails& event);

class EventDetailsWindow : public QWidget {
    Q_OBJECT

public:
    explicit EventDetailsWindow(const Translations& localization);

    // Fills the controls and the caption from the event; the window keeps nothing of the event itself. The
    // calendar's reminders are listed for an event that keeps them.
    void SetEvent(const std::string& calendarName, const EventDetails& event);

    const std::string& CalendarName() const { return calendarName_; }
    // Where the link label leads; empty when the event has no link the browser may open.
    const QUrl& EventUrl() const { return url_; }
    // What the Join button opens (see MeetingLink); empty, and the button hidden, for an event without a meeting.
    const std::string& MeetingAddress() const { return meetingLink_; }

    // Opens an address in the browser: the event's link and its meeting. QDesktopServices unless replaced.
    std::function<bool(const std::string& url)> OpenUrl;

signals:
    // The window was closed by its button or its close box.
    void Closed();

protected:
    // Each showing re-reads the captions, so a language switch reaches a window that is shown again.
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Escape closes the window, as its button does; Ctrl+Tab turns the pages.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* BuildEventPage();
    QWidget* BuildAlarmPage();
    QWidget* BuildCalendarStrip();
    void Translate();
    void ShowReminders(const EventDetails& event);
    void SetLink(const std::string& htmlLink);
    void OpenLink();
    void AllDayToggled(bool allDay);

    const Translations& localization_;
    std::string calendarName_;
    QUrl url_;
    std::string meetingLink_;

    QTabWidget* pgcEvent_ = nullptr;
    QWidget* tbsEvent_ = nullptr;
    QWidget* tbsEventAlarm_ = nullptr;
    QLabel* lblEventSummary_ = nullptr;
    QLineEdit* edEventSummary_ = nullptr;
    QLabel* lblEventLocation_ = nullptr;
    QLineEdit* edEventLocation_ = nullptr;
    QLabel* lblEventStart_ = nullptr;
    QLineEdit* edEventStart_ = nullptr;
    QComboBox* cbStartTime_ = nullptr;
    QLabel* lblEventEnd_ = nullptr;
    QLineEdit* edEventEnd_ = nullptr;
    QComboBox* cbEndTime_ = nullptr;
    QCheckBox* chbEventAllDay_ = nullptr;
    QCheckBox* chbEventBusy_ = nullptr;
    QLabel* edEventUrl_ = nullptr;
    QTextBrowser* memEventDescription_ = nullptr;
    std::array<QFrame*, kAlarmPanelCount> pnlAlarm_{};
    std::array<QLabel*, kAlarmPanelCount> lblAlarm_{};
    QLabel* lblNoAlarm_ = nullptr;
    // What the alarm panels show: lead times, and whether they are the calendar's.
    std::vector<int> alarmMinutes_;
    bool alarmsOfCalendar_ = false;
    QLabel* lblCalendarID_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QPushButton* btnJoin_ = nullptr;
};

} // namespace pellmara
