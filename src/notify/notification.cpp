/*
 * Draws an event's title, description and time onto the skin's notification background and shows
 * the result as a popup. TmoNotification reads the event text, fills a TPopupForm, places it and
 * keeps it; the form drives a TPopupWindow, whose click and timer both end in Done. Done hides the
 * window and reports once through OnClose, and the owner then destroys the form from the event
 * queue, since the report comes from inside the window's own event handling.
 */
#include "notify/notification.h"

#include "notify/eventtext.h"
#include "platform/log.h"
#include "view/drawfont.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <stdexcept>

namespace pellmara {

namespace {

QString ToQString(const std::string& text) {
    return QString::fromStdString(text);
}

// The type is checked before get, which would throw for a member such as null or a number.
std::string TextMember(const nlohmann::json& object, const char* name) {
    const auto member = object.find(name);
    return member != object.end() && member->is_string() ? member->get<std::string>() : std::string();
}

// Writes text with its top at the font's Y and its anchor at the font's X, aligned about that point.
void DrawAnchoredText(QPainter& painter, const TDrawFont& font, const QString& text) {
    const QFont qfont = MakeQFont(font);
    const QFontMetrics metrics(qfont);
    const int width = metrics.horizontalAdvance(text);
    int left = font.X;
    // With X at 100 and a text 41 wide, Right starts at 59, Center at 80 (41 / 2 gives 20) and any
    // other alignment at 100.
    if (font.Align == TAlignment::Right) {
        left -= width;
    } else if (font.Align == TAlignment::Center) {
        left -= width / 2;
    }
    painter.setFont(qfont);
    // fromRgba keeps the alpha of the font's colour, which QColor's plain QRgb constructor would
    // ignore.
    painter.setPen(QColor::fromRgba(font.Color));
    // drawText takes the baseline, so the ascent is added to put the top of the text at Y.
    painter.drawText(QPoint(left, font.Y + metrics.ascent()), text);
}

// One line, left-aligned and centred in the description box; line breaks become blanks and a text wider than the
// box ends in an ellipsis, so it never runs off the picture.
void DrawDescription(QPainter& painter, const TDrawFont& font, const QString& text) {
    const QFont qfont = MakeQFont(font);
    const QRect box(font.X, font.Y, font.Width, kDescriptionBoxHeight);
    // simplified() also trims the ends and joins runs of blanks: "Room 4\n  2nd floor" becomes
    // "Room 4 2nd floor". A negative width counts as 0.
    const QString line = QFontMetrics(qfont).elidedText(text.simplified(), Qt::ElideRight, std::max(font.Width, 0));
    painter.setFont(qfont);
    painter.setPen(QColor::fromRgba(font.Color));
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, line);
}

} // namespace

// The designator needs both a 12-hour clock and a PM text; with either missing the pattern stays
// "d mmmm yyyy hh:nn".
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

TPopupTexts ReadPopupTexts(const std::string& eventText) {
    const nlohmann::json event = ParseEventText(eventText);
    return {TextMember(event, "summary"), TextMember(event, "description")};
}

QImage BuildPopupPicture(const TNotificationSkin& skin, const TPopupTexts& texts, const std::string& dateText) {
    // The result may still share its pixels with the skin's image; painting detaches it, so the
    // skin's background stays free of text for the next popup.
    QImage picture = skin.Image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    DrawAnchoredText(painter, skin.Title.Font, ToQString(texts.Summary));
    DrawDescription(painter, skin.Description.Font, ToQString(texts.Description));
    DrawAnchoredText(painter, skin.Time.Font, ToQString(dateText));
    return picture;
}

TPopupWindow::TPopupWindow() {
    // A reminder must not take the keyboard from what the user is doing.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    Timer.setSingleShot(true);
}

void TPopupWindow::FormMouseDown() {
    if (OnClick) {
        OnClick();
    }
}

TPopupForm::TPopupForm(const TmoSkinManager& skin)
    : skin_(skin)
    , window_(std::make_unique<TPopupWindow>()) {
    // The background is set here already because Size() reads the buffer, and the popup is placed
    // by its size before Show draws the texts.
    window_->Buffer = skin.Notification.Image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    window_->UpdateLayered();
    window_->SetAlpha(255);
    window_->OnClick = [this] { Done(); };
    QObject::connect(&window_->Timer, &QTimer::timeout, window_.get(), [this] { Done(); });
}

TPopupForm::~TPopupForm() = default;

QRect TPopupForm::Bounds() const {
    return window_->geometry();
}

void TPopupForm::MoveTo(QPoint topLeft) {
    window_->move(topLeft);
}

QSize TPopupForm::Size() const {
    return window_->Buffer.size();
}

// The texts, Start and DisplayTime are read now, so they must be set before this call. A
// DisplayTime of 0 ends the popup as soon as the event loop handles the timer.
void TPopupForm::Show() {
    window_->Timer.start(DisplayTime);
    window_->Buffer = BuildPopupPicture(skin_.Notification, {Summary, Description}, PopupDateText(Start));
    window_->UpdateLayered();
    window_->show();
}

void TPopupForm::Close() {
    window_->hide();
}

void TPopupForm::Done() {
    // A click that was already queued when the time ran out must not report the popup twice.
    if (done_) {
        return;
    }
    // Set before OnClose runs and never reset, so a form reports at most once.
    done_ = true;
    window_->Timer.stop();
    Close();
    if (OnClose) {
        OnClose(*this);
    }
}

TmoNotification::TmoNotification(const TmoSkinManager& skin, TPopupPlacement placement)
    : skin_(skin)
    , placement_(std::move(placement)) {}

TmoNotification::~TmoNotification() = default;

void TmoNotification::SetDisplayTime(std::int32_t milliseconds) {
    if (milliseconds < 0) {
        throw std::invalid_argument("popup display time " + std::to_string(milliseconds) + " ms is negative");
    }
    // Read when a popup is created: popups already on the screen keep the time they started with.
    displayTime_ = milliseconds;
}

bool TmoNotification::Show(TDateTime occurrenceStart, const std::string& eventText) {
    TPopupTexts texts;
    try {
        texts = ReadPopupTexts(eventText);
    } catch (const std::invalid_argument& error) {
        GetLog().Warning(std::string("Alarm popup not shown: ") + error.what());
        return false;
    }
    auto popup = std::make_unique<TPopupForm>(skin_);
    popup->DisplayTime = displayTime_;
    popup->OnClose = [this](TPopupForm& sender) { PopupClosed(sender); };
    popup->Summary = std::move(texts.Summary);
    popup->Description = std::move(texts.Description);
    popup->Start = occurrenceStart;
    // The placement function must be set; calling an empty std::function throws
    // std::bad_function_call.
    popup->MoveTo(placement_(popup->Size()));
    popup->Show();
    popups_.push_back(std::move(popup));
    return true;
}

// The form is still running Done here, so it is destroyed from the queue. Until then Popups()
// still lists it, though hidden.
void TmoNotification::PopupClosed(TPopupForm& popup) {
    const TPopupForm* closed = &popup;
    QMetaObject::invokeMethod(
        &releaseContext_, [this, closed] { Release(closed); }, Qt::QueuedConnection);
}

void TmoNotification::Release(const TPopupForm* popup) {
    std::erase_if(popups_, [popup](const std::unique_ptr<TPopupForm>& held) { return held.get() == popup; });
}

} // namespace pellmara
