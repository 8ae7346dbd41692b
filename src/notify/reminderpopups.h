#pragma once
// Reminder popups: a small skinned window beside the panel with the event's title, its description on one line and
// the date and time of the occurrence, drawn from the skin's "notificationwindow" section.

#include "model/eventdetails.h"
#include "platform/datetime.h"
#include "platform/formatsettings.h"
#include "settings/translations.h"
#include "view/skin.h"
#include "view/skinnedwindow.h"

#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellmara {

// The description is drawn into a box this high, centred vertically.
inline constexpr int kDescriptionBoxHeight = 20;

// "d mmmm yyyy hh:nn", with the locale's AM/PM designator after the time where the locale has a 12-hour clock.
std::string PopupDatePattern(const FormatSettings& settings);
std::string PopupDateText(TDateTime start, const FormatSettings& settings = DefaultFormatSettings());

// The formats with the month names of a language ("ru-ru"), as a date names them ("20 февраля"); the formats as they
// are for a language the system does not know.
FormatSettings WithMonthNamesOf(FormatSettings settings, const std::string& language);

struct PopupTexts {
    std::string Summary;
    std::string Description;
    std::string MeetingLink; // see MeetingLink; empty for none
};

// The title, description (as plain text: see DescriptionText) and meeting of an event.
PopupTexts PopupTextsOf(const EventDetails& event);

// The popup's picture at the device pixel ratio: the skin's background with the three lines drawn over it.
QImage BuildPopupPicture(const PopupStyle& skin, const PopupTexts& texts, const std::string& dateText, qreal ratio = 1);

// An event a digest popup lists: its caption and what opens its details.
struct ListedEvent {
    std::string Caption;
    std::function<void()> Open;
};

// The skinned window of a popup; a click anywhere on it, or Escape, is reported instead of starting a drag.
class PopupWindow final : public SkinnedWindow {
    Q_OBJECT

public:
    PopupWindow();

    std::function<void()> OnDismiss;
    // Ends the popup's display time; owned by the window.
    QTimer Timer;

protected:
    void FormMouseDown() override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The lead times a popup can be snoozed by; until its occurrence begins it can also be snoozed until the start.
inline constexpr std::chrono::minutes kSnoozeTimes[] = {std::chrono::minutes(5), std::chrono::minutes(10),
                                                        std::chrono::minutes(15), std::chrono::hours(1)};

// The time from now until the start, rounded up to a whole millisecond; zero or less once the start has come.
std::chrono::milliseconds TimeUntil(TDateTime start, TDateTime now);

class PopupWindowKind {
public:
    // Builds the window with the skin's background picture and its buttons (close, snooze, open) captioned in the
    // current language; nothing is shown yet.
    PopupWindowKind(const Skin& skin, const Translations& localization);
    ~PopupWindowKind();
    PopupWindowKind(const PopupWindowKind&) = delete;
    PopupWindowKind& operator=(const PopupWindowKind&) = delete;

    std::string Summary;
    std::string Description;
    std::string MeetingLink;  // shows the Join button when set
    EventDetails Event;       // the whole event, for the details
    std::string CalendarName; // the details name it; empty for a digest
    std::string ReminderId;   // what the program knows the reminder by; empty when it keeps nothing of it
    TDateTime Start = 0;
    std::int32_t DisplayTime = 0; // milliseconds
    // A digest's events: "Open" offers them in a menu, and the popup stays.
    std::vector<ListedEvent> Listed;
    // Fired once the popup is done: clicked away, or its display time ran out. The handler may release the popup
    // only after the call has returned (the call comes from the window's own event handling).
    std::function<void(PopupWindowKind& sender)> OnClose;
    // The popup was hidden to come back after that time.
    std::function<void(PopupWindowKind& sender, std::chrono::milliseconds time)> OnSnooze;
    // The user asked for the event's details.
    std::function<void(PopupWindowKind& sender)> OnOpen;
    // The user asked to join the meeting; the popup is done.
    std::function<void(PopupWindowKind& sender)> OnJoin;
    // The local time now, which decides whether the occurrence has begun.
    std::function<TDateTime()> Now;

    QRect Bounds() const;
    void MoveTo(QPoint topLeft);
    QSize Size() const;

    // Draws the texts over the background, starts the display time and shows the window.
    void Show();
    // Hides the window at once, without a fade-out.
    void Close();

    const PopupWindow& Window() const { return *window_; }
    PopupWindow& Window() { return *window_; }
    QPushButton& CloseButton() { return *btnClose_; }
    QPushButton& SnoozeButton() { return *btnSnooze_; }
    QMenu& SnoozeMenu() { return *snoozeTimes_; }
    QPushButton& OpenButton() { return *btnOpen_; }
    QPushButton& JoinButton() { return *btnJoin_; }
    QMenu& ListedMenu() { return *listedEvents_; }
    void Snooze(std::chrono::milliseconds time);

private:
    void Done();
    void BuildButtons(const Translations& localization);
    // The snooze times, and "at start" while the occurrence has not begun.
    void FillSnoozeMenu();

    const Skin& skin_;
    const Translations& localization_;
    std::unique_ptr<PopupWindow> window_;
    // Children of the window, which owns them.
    QPushButton* btnClose_ = nullptr;
    QPushButton* btnSnooze_ = nullptr;
    QMenu* snoozeTimes_ = nullptr;
    QPushButton* btnOpen_ = nullptr;
    QPushButton* btnJoin_ = nullptr;
    QMenu* listedEvents_ = nullptr;
    bool done_ = false;
};

// Where a popup of that size goes on the screen.
using PopupPlacement = std::function<QPoint(QSize popupSize)>;

class ReminderPopups {
public:
    static constexpr std::int32_t kDefaultDisplayTime = 20000;
    // About 23 days: the program's popups stay until they are clicked.
    static constexpr std::int32_t kProgramDisplayTime = 1999990000;

    // placement gives the place of the newest popup; older ones still shown stack away from the panel.
    ReminderPopups(const Skin& skin, const Translations& localization, PopupPlacement placement);
    ~ReminderPopups();
    ReminderPopups(const ReminderPopups&) = delete;
    ReminderPopups& operator=(const ReminderPopups&) = delete;

    std::int32_t DisplayTime() const { return displayTime_; }
    // Throws std::invalid_argument for a negative time.
    void SetDisplayTime(std::int32_t milliseconds);

    // Shows one popup for the occurrence, on top of those still shown, for displayTime milliseconds (DisplayTime()
    // when not given); a digest's "Open" offers the listed events, a reminder's opens its details under the calendar's
    // name.
    void Show(TDateTime occurrenceStart, const EventDetails& event,
              std::optional<std::int32_t> displayTime = std::nullopt, std::string reminderId = {},
              std::vector<ListedEvent> listed = {}, std::string calendarName = {});

    const std::vector<std::unique_ptr<PopupWindowKind>>& Popups() const { return popups_; }

    // Whether older popups go up from the newest (a panel at the bottom) or down (a panel at the top).
    bool StackUpward = true;
    // Pixels between two stacked popups.
    static constexpr int kStackGap = 8;
    // Runs the action once the time has passed, unless the context is gone by then; tests replace it.
    std::function<void(QObject& context, std::chrono::milliseconds time, std::function<void()> action)> StartTimer;
    // The local time now; tests replace it.
    std::function<TDateTime()> Now;
    // "Open" on a popup, with the calendar's name and the event text the popup was made from.
    std::function<void(const std::string& calendarName, const EventDetails& event)> OnOpenEvent;
    // "Join" on a popup, with its meeting's address.
    std::function<void(const std::string& link)> OnJoinMeeting;
    // A popup with a reminder id was closed (clicked away or timed out); or snoozed, which then is left to the
    // handler to bring back: the popup is released.
    std::function<void(const std::string& reminderId)> OnDismissReminder;
    std::function<void(const std::string& reminderId, std::chrono::milliseconds time)> OnSnoozeReminder;
    // A reminder came up: a new popup, or a snoozed one back (the sound goes here).
    std::function<void()> OnReminderShown;

private:
    // Places the shown popups and the incoming one (the newest), the newest where placement says and each older one
    // beside the one after it.
    void Restack(const PopupWindowKind* incoming = nullptr);
    void Snoozed(PopupWindowKind& popup, std::chrono::milliseconds time);
    void PopupClosed(PopupWindowKind& popup);
    // Releases the popup once the event that reported it has been handled.
    void ReleaseLater(const PopupWindowKind& popup);
    void Release(const PopupWindowKind* popup);

    const Skin& skin_;
    const Translations& localization_;
    PopupPlacement placement_;
    std::int32_t displayTime_ = kDefaultDisplayTime;
    std::vector<std::unique_ptr<PopupWindowKind>> popups_;
    // Receiver of the deferred releases; pending ones are dropped with it.
    QObject releaseContext_;
};

} // namespace pellmara
