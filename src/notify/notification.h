#pragma once
// Reminder popups: a small skinned window beside the panel with the event's title, its description on one line and
// the date and time of the occurrence, drawn from the skin's "notificationwindow" section.

#include "platform/datetime.h"
#include "platform/formatsettings.h"
#include "view/baseskinform.h"
#include "view/skinmanager.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTimer>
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

struct TPopupTexts {
    std::string Summary;
    std::string Description;
};

// The title and description of an event text; a member that is absent or not text gives an empty line. Throws
// std::invalid_argument when the text is empty or not a JSON object.
TPopupTexts ReadPopupTexts(const std::string& eventText);

// The popup's picture: the skin's background with the three lines drawn over it.
QImage BuildPopupPicture(const TNotificationSkin& skin, const TPopupTexts& texts, const std::string& dateText);

// The skinned window of a popup; a click anywhere on it is reported instead of starting a drag.
class TPopupWindow final : public TfrmBaseSkinForm {
    Q_OBJECT

public:
    TPopupWindow();

    std::function<void()> OnClick;
    // Ends the popup's display time; owned by the window.
    QTimer Timer;

protected:
    void FormMouseDown() override;
};

class TPopupForm {
public:
    // Builds the window with the skin's background picture; nothing is shown yet.
    explicit TPopupForm(const TmoSkinManager& skin);
    ~TPopupForm();
    TPopupForm(const TPopupForm&) = delete;
    TPopupForm& operator=(const TPopupForm&) = delete;

    std::string Summary;
    std::string Description;
    TDateTime Start = 0;
    std::int32_t DisplayTime = 0; // milliseconds
    // Fired once the popup is done: clicked away, or its display time ran out. The handler may release the popup
    // only after the call has returned (the call comes from the window's own event handling).
    std::function<void(TPopupForm& sender)> OnClose;

    QRect Bounds() const;
    void MoveTo(QPoint topLeft);
    QSize Size() const;

    // Draws the texts over the background, starts the display time and shows the window.
    void Show();
    // Hides the window at once, without a fade-out.
    void Close();

    const TPopupWindow& Window() const { return *window_; }
    TPopupWindow& Window() { return *window_; }

private:
    void Done();

    const TmoSkinManager& skin_;
    std::unique_ptr<TPopupWindow> window_;
    bool done_ = false;
};

// Where a popup of that size goes on the screen.
using TPopupPlacement = std::function<QPoint(QSize popupSize)>;

class TmoNotification {
public:
    static constexpr std::int32_t kDefaultDisplayTime = 20000;
    // About 23 days: the program's popups stay until they are clicked.
    static constexpr std::int32_t kProgramDisplayTime = 1999990000;

    TmoNotification(const TmoSkinManager& skin, TPopupPlacement placement);
    ~TmoNotification();
    TmoNotification(const TmoNotification&) = delete;
    TmoNotification& operator=(const TmoNotification&) = delete;

    std::int32_t DisplayTime() const { return displayTime_; }
    // Throws std::invalid_argument for a negative time.
    void SetDisplayTime(std::int32_t milliseconds);

    // Shows one popup for the occurrence, on top of those still shown. An empty text or one that is not a JSON
    // object shows nothing and is logged; the result says whether a popup was shown.
    bool Show(TDateTime occurrenceStart, const std::string& eventText);

    const std::vector<std::unique_ptr<TPopupForm>>& Popups() const { return popups_; }

private:
    // Releases the popup once the event that reported it has been handled.
    void PopupClosed(TPopupForm& popup);
    void Release(const TPopupForm* popup);

    const TmoSkinManager& skin_;
    TPopupPlacement placement_;
    std::int32_t displayTime_ = kDefaultDisplayTime;
    std::vector<std::unique_ptr<TPopupForm>> popups_;
    // Receiver of the deferred releases; pending ones are dropped with it.
    QObject releaseContext_;
};

} // namespace pellmara
