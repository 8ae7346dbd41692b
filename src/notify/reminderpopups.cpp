/*
 * Shows reminder popups as a stack of skinned windows with buttons to open the event, snooze it,
 * join its meeting or close it. ReminderPopups creates a PopupWindowKind for each reminder, wires
 * its callbacks, restacks the visible ones and shows it. From there a popup ends in Done, which
 * reports OnClose once and leads to its release, or in Snooze, which hides it and lets the owner
 * hand the reminder to the program or bring the same popup back after a timer. Popups are
 * destroyed from the event queue, since their reports come from their own buttons, keys and timer.
 */
#include "notify/reminderpopups.h"

#include "model/descriptiontext.h"
#include "notify/popupaccessibility.h"
#include "view/drawfont.h"
#include "view/skinpicture.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pellmara {

namespace {

QString ToQString(const std::string& text) {
    return QString::fromStdString(text);
}

constexpr int kButtonMargin = 10;
constexpr int kButtonHeight = 26;
constexpr int kCloseButtonSize = 22;
// Flat buttons in the light-on-dark look of the skin's popup.
constexpr const char* kButtonStyle =
    "QPushButton { color: #EEF2FA; background: rgba(255,255,255,24); border: 1px solid rgba(255,255,255,60);"
    " border-radius: 5px; padding: 2px 10px; }"
    "QPushButton:hover { background: rgba(255,255,255,48); }"
    "QPushButton:pressed { background: rgba(76,141,255,160); }"
    "QPushButton:focus { border: 2px solid #8AB4FF; }"
    "QPushButton::menu-indicator { width: 0px; }";
// The close box stays flat, with the same mark as the others while it has the focus.
constexpr const char* kCloseButtonStyle = "QPushButton { border: 2px solid transparent; border-radius: 4px; }"
                                          "QPushButton:focus { border-color: #8AB4FF; }";

// Writes text with its top at the font's Y and its anchor at the font's X, aligned about that point; a text wider
// than the font's width ends in an ellipsis.
void DrawAnchoredText(QPainter& painter, const SkinFont& font, const QString& fullText) {
    const QFont qfont = MakeQFont(font);
    const QFontMetrics metrics(qfont);
    // A width of 0 or less means no limit here, unlike in DrawDescription, where it leaves no room
    // for text. The text is shortened before it is measured, so the alignment below uses the width
    // really drawn.
    const QString text = font.Width > 0 ? metrics.elidedText(fullText, Qt::ElideRight, font.Width) : fullText;
    const int width = metrics.horizontalAdvance(text);
    int left = font.X;
    // For a text 61 wide anchored at X 200, Right starts at 139 and Center at 170, as 61 / 2 gives
    // 30.
    if (font.Align == TextAlignment::Right) {
        left -= width;
    } else if (font.Align == TextAlignment::Center) {
        left -= width / 2;
    }
    painter.setFont(qfont);
    painter.setPen(QColor::fromRgba(font.Color));
    // drawText takes the baseline, so the ascent is added to put the top of the text at Y.
    painter.drawText(QPoint(left, font.Y + metrics.ascent()), text);
}

// One line, left-aligned and centred in the description box; line breaks become blanks and a text wider than the
// box ends in an ellipsis, so it never runs off the picture.
void DrawDescription(QPainter& painter, const SkinFont& font, const QString& text) {
    const QFont qfont = MakeQFont(font);
    const QRect box(font.X, font.Y, font.Width, kDescriptionBoxHeight);
    // simplified() trims the ends and joins each run of blanks and line breaks into one blank
    // before the width is measured; a negative width counts as 0.
    const QString line = QFontMetrics(qfont).elidedText(text.simplified(), Qt::ElideRight, std::max(font.Width, 0));
    painter.setFont(qfont);
    painter.setPen(QColor::fromRgba(font.Color));
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, line);
}

} // namespace

// A locale with a 12-hour clock but no PM text gets the pattern without a designator.
std::string PopupDatePattern(const FormatSettings& settings) {
    std::string pattern = "d mmmm yyyy hh:nn";
    if (settings.UsesTwelveHourClock() && !settings.TimePMString.empty()) {
        pattern += " ampm";
    }
    return pattern;
}

std::string PopupDateText(TDateTime start, const FormatSettings& settings) {
    return FormatDateTime(PopupDatePattern(settings), start, settings);
}

// The times count days, so a start 0.25 days ahead gives 21,600,000 ms. Rounding up keeps a wait
// from ending before the start: 0.4 ms left counts as 1. A start already past by a millisecond or
// more gives a negative result.
std::chrono::milliseconds TimeUntil(TDateTime start, TDateTime now) {
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil((start - now) * kMillisecondsPerDay)));
}

FormatSettings WithMonthNamesOf(FormatSettings settings, const std::string& language) {
    // QLocale is given the underscore form, so "pt-BR" becomes "pt_BR". A name it does not know
    // yields the C locale, and the settings then keep the month names they came with.
    const QLocale locale(QString::fromStdString(language).replace('-', '_'));
    if (locale.language() == QLocale::C) {
        return settings;
    }
    for (int month = 1; month <= 12; ++month) {
        // The form a month takes after its day: the genitive where the language has one.
        settings.LongMonthNames[static_cast<std::size_t>(month - 1)] =
            locale.monthName(month, QLocale::LongFormat).toStdString();
    }
    return settings;
}

PopupTexts PopupTextsOf(const EventDetails& event) {
    return {event.Title, DescriptionText(event.Description).PlainText(), event.MeetingLink};
}

QImage BuildPopupPicture(const PopupStyle& skin, const PopupTexts& texts, const std::string& dateText, qreal ratio) {
    QImage picture = PictureAtRatio(skin.Image, ratio);
    QPainter painter(&picture);
    BeginSkinPainting(painter);
    DrawAnchoredText(painter, skin.Title.Font, ToQString(texts.Summary));
    DrawDescription(painter, skin.Description.Font, ToQString(texts.Description));
    DrawAnchoredText(painter, skin.Time.Font, ToQString(dateText));
    return picture;
}

PopupWindow::PopupWindow() {
    // A reminder must not take the keyboard from what the user is doing; it gets it when the user switches to it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Done before anything can ask for this window's accessible interface: Qt keeps the first one
    // it makes for an object, and a factory installed later would not replace it.
    InstallPopupAccessibility();
    Timer.setSingleShot(true);
}

// Reached by a press on the picture itself; the buttons are child widgets and take their own
// presses.
void PopupWindow::FormMouseDown() {
    if (OnDismiss) {
        OnDismiss();
    }
}

// Escape does the same as a click on the picture. Other keys go on to the base class, and
// accepting Escape keeps it from being passed on as unhandled.
void PopupWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) {
        SkinnedWindow::keyPressEvent(event);
        return;
    }
    event->accept();
    if (OnDismiss) {
        OnDismiss();
    }
}

PopupWindowKind::PopupWindowKind(const Skin& skin, const Translations& localization)
    : skin_(skin)
    , localization_(localization)
    , window_(std::make_unique<PopupWindow>()) {
    // The buffer comes first: Size() reads it, and BuildButtons lays the buttons out from that
    // size.
    window_->Buffer = PictureAtRatio(skin.Notification.Image, window_->devicePixelRatioF());
    window_->UpdateLayered();
    window_->SetInputShape(window_->Buffer);
    window_->SetAlpha(255);
    // The dismissal, the timer and the close button share Done, whose done_ flag lets only the
    // first of them report.
    window_->OnDismiss = [this] { Done(); };
    QObject::connect(&window_->Timer, &QTimer::timeout, window_.get(), [this] { Done(); });
    BuildButtons(localization);
}

// Creates the buttons and menus once, as children of the window, which destroys them. Their
// handlers read Listed and the callbacks when clicked, so the owner may fill these in after
// construction; the visibility of Join and the listed events are set in Show.
void PopupWindowKind::BuildButtons(const Translations& localization) {
    const LocaleTexts& texts = localization.Texts();
    const QSize size = Size();
    btnClose_ = new QPushButton(window_.get());
    btnClose_->setObjectName("btnClose");
    btnClose_->setIcon(window_->style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    btnClose_->setToolTip(ToQString(texts.btnClose));
    btnClose_->setAccessibleName(ToQString(texts.btnClose));
    btnClose_->setFlat(true);
    btnClose_->setStyleSheet(kCloseButtonStyle);
    // In a window 400 wide the box starts at 400 - 5 - 22 = 373, which leaves 5 free at the right,
    // the same as at the top.
    btnClose_->setGeometry(size.width() - kButtonMargin / 2 - kCloseButtonSize, kButtonMargin / 2, kCloseButtonSize,
                           kCloseButtonSize);
    QObject::connect(btnClose_, &QPushButton::clicked, window_.get(), [this] { Done(); });

    btnOpen_ = new QPushButton(ToQString(texts.btnOpenEvent), window_.get());
    btnOpen_->setObjectName("btnOpenEvent");
    listedEvents_ = new QMenu(btnOpen_);
    listedEvents_->setObjectName("listedEvents");
    QObject::connect(btnOpen_, &QPushButton::clicked, window_.get(), [this] {
        // With listed events the click only offers the choice: the popup stays, OnOpen is not
        // called, and the chosen entry runs its own Open action.
        if (!Listed.empty()) {
            // Placed as the snooze menu is, for the same reason.
            listedEvents_->popup(window_->geometry().topLeft() + btnOpen_->geometry().bottomLeft());
            return;
        }
        if (OnOpen) {
            // Called while the popup is still shown; Done comes after it, so the handler can read
            // the event from a popup that has not been reported closed.
            OnOpen(*this);
        }
        Done();
    });

    btnSnooze_ = new QPushButton(ToQString(texts.btnSnooze), window_.get());
    btnSnooze_->setObjectName("btnSnooze");
    snoozeTimes_ = new QMenu(btnSnooze_);
    snoozeTimes_->setObjectName("snoozeTimes");
    // Whether the occurrence has begun is decided as the menu opens.
    QObject::connect(snoozeTimes_, &QMenu::aboutToShow, window_.get(), [this] { FillSnoozeMenu(); });
    // Placed from the window's geometry: the button's own mapping to the screen reads the popup's position as the
    // window's origin under some window managers, which put the menu in the screen's corner.
    QObject::connect(btnSnooze_, &QPushButton::clicked, window_.get(), [this] {
        snoozeTimes_->popup(window_->geometry().topLeft() + btnSnooze_->geometry().bottomLeft());
    });

    btnJoin_ = new QPushButton(ToQString(texts.btnJoinMeeting), window_.get());
    btnJoin_->setObjectName("btnJoinMeeting");
    QObject::connect(btnJoin_, &QPushButton::clicked, window_.get(), [this] {
        if (OnJoin) {
            OnJoin(*this);
        }
        Done();
    });

    // The row is laid out from the right. In a window of 400 by 200, an Open button 90 wide starts
    // at 390 - 90 = 300 and at height 200 - 10 - 26 = 164; the next button then ends at 390 - 95 =
    // 295, a gap of 5. Join is placed last, at the left end, so hiding it leaves no hole between
    // the others.
    int right = size.width() - kButtonMargin;
    for (QPushButton* button : {btnOpen_, btnSnooze_, btnJoin_}) {
        // Set before the width is asked for, since the style's padding and border are part of the
        // size hint.
        button->setStyleSheet(kButtonStyle);
        const int width = button->sizeHint().width();
        button->setGeometry(right - width, size.height() - kButtonMargin - kButtonHeight, width, kButtonHeight);
        right -= width + kButtonMargin / 2;
    }
    // Taken from the keyboard in the order the eye reads them, Enter pressing each: Snooze first.
    QWidget::setTabOrder(btnSnooze_, btnOpen_);
    QWidget::setTabOrder(btnOpen_, btnClose_);
    for (QPushButton* button : {btnSnooze_, btnOpen_, btnClose_}) {
        button->setFocusPolicy(Qt::StrongFocus);
        // A QPushButton answers Enter only when it is a default or auto-default button; without
        // this only Space would press it.
        button->setAutoDefault(true);
    }
    btnSnooze_->setFocus();
}

// Builds the menu anew on each call. clear() deletes the actions the menu owns, so repeated calls
// from Show and from aboutToShow do not double the entries.
void PopupWindowKind::FillSnoozeMenu() {
    const LocaleTexts& texts = localization_.Texts();
    QMenu& times = *snoozeTimes_;
    times.clear();
    for (const std::chrono::minutes time : kSnoozeTimes) {
        // 60 minutes compares equal to one hour and takes the hour's own caption; the other times
        // go through the plural forms with their count of minutes.
        const std::string caption = time == std::chrono::hours(1)
                                        ? texts.snoozeHour
                                        : localization_.CountText(texts.Plurals.snoozeMinutes, time.count());
        times.addAction(ToQString(caption), window_.get(), [this, time] { Snooze(time); });
    }
    // The entry is offered only while the start lies ahead. Its wait is worked out again on the
    // click: a menu opened 3 minutes before the start and used a minute later snoozes for 2.
    if (Now && TimeUntil(Start, Now()).count() > 0) {
        times.addSeparator();
        QAction* atStart = times.addAction(ToQString(texts.snoozeAtStart), window_.get(), [this] {
            // The start may have come while the menu was open: then the popup comes back at once.
            Snooze(std::max(TimeUntil(Start, Now()), std::chrono::milliseconds(0)));
        });
        atStart->setObjectName("snoozeAtStart");
    }
}

void PopupWindowKind::Snooze(std::chrono::milliseconds time) {
    // The timer must stop, or it would run out while the popup is hidden and Done would report it
    // closed. Unlike Done, this leaves done_ false, so the popup can be shown again and still
    // report its close later.
    window_->Timer.stop();
    Close();
    if (OnSnooze) {
        OnSnooze(*this, time);
    }
}

PopupWindowKind::~PopupWindowKind() = default;

QRect PopupWindowKind::Bounds() const {
    return window_->geometry();
}

void PopupWindowKind::MoveTo(QPoint topLeft) {
    window_->move(topLeft);
}

// Taken from the buffer, so it is valid before the window is shown, when ReminderPopups asks for
// it to place the popup. It is the logical size, the unit the button layout and the stacking work
// in.
QSize PopupWindowKind::Size() const {
    return LogicalSize(window_->Buffer);
}

// Runs again when a snoozed popup returns, so it sets every changing part afresh: the full display
// time, the menus, the Join button and the picture. The fields must be filled in before the call.
void PopupWindowKind::Show() {
    window_->Timer.start(DisplayTime);
    FillSnoozeMenu();
    btnJoin_->setVisible(!MeetingLink.empty());
    btnJoin_->setToolTip(ToQString(MeetingLink));
    // Without this a popup that returns from a snooze would list its events twice.
    listedEvents_->clear();
    for (const ListedEvent& event : Listed) {
        listedEvents_->addAction(ToQString(event.Caption), window_.get(), event.Open);
    }
    const std::string dateText = PopupDateText(Start, WithMonthNamesOf(DefaultFormatSettings(), localization_.Id()));
    // Draws from the skin's image and not from the current buffer, so the texts of an earlier
    // showing do not remain underneath.
    window_->Buffer =
        BuildPopupPicture(skin_.Notification, {Summary, Description}, dateText, window_->devicePixelRatioF());
    window_->UpdateLayered();
    // What the picture shows, for screen readers, which announce the alert as it comes up.
    window_->setAccessibleName(ToQString(Summary));
    window_->setAccessibleDescription(ToQString(Description.empty() ? dateText : dateText + "\n" + Description));
    window_->show();
    // Sent last, when the name and description are set and the window is visible, so that a screen
    // reader answering the alert finds them in place.
    QAccessibleEvent alert(window_.get(), QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void PopupWindowKind::Close() {
    window_->hide();
}

void PopupWindowKind::Done() {
    // A click that was already queued when the time ran out must not report the popup twice.
    if (done_) {
        return;
    }
    // Set before OnClose and never reset: after this the popup is finished and only waits to be
    // released.
    done_ = true;
    window_->Timer.stop();
    Close();
    if (OnClose) {
        OnClose(*this);
    }
}

ReminderPopups::ReminderPopups(const Skin& skin, const Translations& localization, PopupPlacement placement)
    : skin_(skin)
    , localization_(localization)
    , placement_(std::move(placement)) {
    // The timer is bound to the context object: when that is destroyed, the action is dropped.
    // Snoozed relies on this, as its action uses this object.
    StartTimer = [](QObject& context, std::chrono::milliseconds time, std::function<void()> action) {
        QTimer::singleShot(time, &context, std::move(action));
    };
    Now = [] { return SystemClock().Now(); };
}

ReminderPopups::~ReminderPopups() = default;

void ReminderPopups::SetDisplayTime(std::int32_t milliseconds) {
    if (milliseconds < 0) {
        throw std::invalid_argument("popup display time " + std::to_string(milliseconds) + " ms is negative");
    }
    // The default for later popups that are shown without a display time of their own; those
    // already created keep theirs.
    displayTime_ = milliseconds;
}

void ReminderPopups::Show(TDateTime occurrenceStart, const EventDetails& event, std::optional<std::int32_t> displayTime,
                          std::string reminderId, std::vector<ListedEvent> listed, std::string calendarName) {
    PopupTexts texts = PopupTextsOf(event);
    auto popup = std::make_unique<PopupWindowKind>(skin_, localization_);
    popup->DisplayTime = displayTime.value_or(displayTime_);
    popup->OnClose = [this](PopupWindowKind& sender) { PopupClosed(sender); };
    popup->OnSnooze = [this](PopupWindowKind& sender, std::chrono::milliseconds time) { Snoozed(sender, time); };
    // Asks this object's Now at each call instead of taking a copy, so a clock set later also
    // holds for popups already made.
    popup->Now = [this] { return Now(); };
    popup->OnOpen = [this](PopupWindowKind& sender) {
        if (OnOpenEvent) {
            OnOpenEvent(sender.CalendarName, sender.Event);
        }
    };
    popup->OnJoin = [this](PopupWindowKind& sender) {
        if (OnJoinMeeting) {
            OnJoinMeeting(sender.MeetingLink);
        }
    };
    popup->Event = event;
    popup->CalendarName = std::move(calendarName);
    popup->ReminderId = std::move(reminderId);
    popup->Listed = std::move(listed);
    popup->Summary = std::move(texts.Summary);
    popup->Description = std::move(texts.Description);
    popup->MeetingLink = std::move(texts.MeetingLink);
    popup->Start = occurrenceStart;
    // Moving the unique_ptr into the list does not move the popup itself, so this reference stays
    // valid.
    PopupWindowKind& shown = *popup;
    popups_.push_back(std::move(popup));
    // The popup must be in the list before it can get a place, and it is named because it is still
    // hidden. Showing it afterwards makes it appear where it belongs.
    Restack(&shown);
    shown.Show();
    if (OnReminderShown) {
        OnReminderShown();
    }
}

// Walks from the newest popup to the oldest, so the newest gets the base position and the others
// move away from it. With popups 120 high the offsets are 0, then 120 + kStackGap, then twice
// that; StackUpward subtracts them from Y, which moves the popups up the screen.
void ReminderPopups::Restack(const PopupWindowKind* incoming) {
    int offset = 0;
    for (auto popup = popups_.rbegin(); popup != popups_.rend(); ++popup) {
        PopupWindowKind& form = **popup;
        // Hidden ones (clicked away, snoozed) leave no gap; the incoming one is not shown yet but takes its place.
        if (form.Window().isHidden() && &form != incoming) {
            continue;
        }
        const QPoint base = placement_(form.Size());
        form.MoveTo(base + QPoint(0, StackUpward ? -offset : offset));
        offset += form.Size().height() + kStackGap;
    }
}

// The popup has already been hidden by Snooze. With a reminder id and a handler the wait belongs
// to the program and this popup is released, without OnDismissReminder; otherwise it stays in the
// list, hidden, until the timer brings it back.
void ReminderPopups::Snoozed(PopupWindowKind& popup, std::chrono::milliseconds time) {
    if (!popup.ReminderId.empty() && OnSnoozeReminder) {
        // The program brings it back, also after a restart.
        OnSnoozeReminder(popup.ReminderId, time);
        ReleaseLater(popup);
        return;
    }
    // Closes the gap the hidden popup left.
    Restack();
    const PopupWindowKind* snoozed = &popup;
    StartTimer(releaseContext_, time, [this, snoozed] {
        // The popup may have left the list during the wait, so the captured address is only
        // compared until it is found there.
        const auto held = std::find_if(popups_.begin(), popups_.end(),
                                       [snoozed](const auto& popup) { return popup.get() == snoozed; });
        if (held == popups_.end()) {
            return;
        }
        // Back as the newest, nearest the panel.
        std::rotate(held, held + 1, popups_.end());
        // Passed as incoming because it is still hidden and would otherwise be skipped.
        Restack(popups_.back().get());
        popups_.back()->Show();
        if (OnReminderShown) {
            OnReminderShown();
        }
    });
}

// Every end through Done arrives here, so a reminder counts as dismissed after Open, Join or a
// display time that ran out, just as after a click. A popup without an id has nothing to report.
void ReminderPopups::PopupClosed(PopupWindowKind& popup) {
    if (!popup.ReminderId.empty() && OnDismissReminder) {
        OnDismissReminder(popup.ReminderId);
    }
    ReleaseLater(popup);
}

void ReminderPopups::ReleaseLater(const PopupWindowKind& popup) {
    const PopupWindowKind* closed = &popup;
    // The closed popup is already hidden, so the others close up at once, while its destruction
    // waits until the handler that reported it has returned.
    Restack();
    QMetaObject::invokeMethod(
        &releaseContext_, [this, closed] { Release(closed); }, Qt::QueuedConnection);
}

// Compares addresses without reading the popup; one that is no longer in the list changes nothing.
void ReminderPopups::Release(const PopupWindowKind* popup) {
    std::erase_if(popups_, [popup](const std::unique_ptr<PopupWindowKind>& held) { return held.get() == popup; });
}

} // namespace pellmara
