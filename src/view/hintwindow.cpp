#include "view/hintwindow.h"

#include "view/drawfont.h"
#include "view/screengeometry.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScreen>
#include <algorithm>

namespace pellmara {

namespace {

// Text is written this far below the top of its band.
constexpr int kTextTop = 4;

void WriteText(QPainter& painter, const SkinFont& font, QPoint topLeft, const std::string& text) {
    const QFont qfont = MakeQFont(font);
    painter.setFont(qfont);
    painter.setPen(QColor::fromRgba(font.Color));
    painter.drawText(topLeft + QPoint(0, QFontMetrics(qfont).ascent()), QString::fromStdString(text));
}

int TextWidth(const SkinFont& font, const std::string& text) {
    return QFontMetrics(MakeQFont(font)).horizontalAdvance(QString::fromStdString(text));
}

} // namespace

QSize HintPictureSize(int textWidth, const HintStyle& hint, int lineCount) {
    const QSize body = LogicalSize(hint.BodyImage);
    return {textWidth + body.width(), LogicalSize(hint.HeaderImage).height() + lineCount * body.height() +
                                          LogicalSize(hint.FooterImage).height() + 1};
}

void DrawHintBand(QPainter& painter, const QImage& band, int y, int textWidth, bool header) {
    const QSize size = LogicalSize(band);
    const int width = size.width();
    if (width == 0) {
        return;
    }
    const int middle = width / 2;
    const int height = size.height();
    // QPainter reads a source width of 0 as "to the picture's edge", so empty parts are skipped.
    if (middle > 0) {
        DrawPicturePart(painter, QRect(1, y, middle, height), band, QRect(0, 0, middle, height));
    }
    // The middle column stretches over the text in one piece: single columns side by side would each be scaled on
    // their own at a fractional ratio and show seams.
    const int lastRepeat = middle + textWidth + (header ? 1 : 0);
    if (lastRepeat > middle) {
        DrawPicturePart(painter, QRect(middle + 1, y, lastRepeat - middle, height), band, QRect(middle, 0, 1, height));
    }
    const int right = width - middle - 1;
    if (right > 0) {
        DrawPicturePart(painter, QRect(middle + textWidth, y, right, height), band,
                        QRect(middle + 1, 0, right, height));
    }
}

QImage BuildHintPicture(const HintStyle& hint, const std::string& caption, const std::vector<std::string>& lines,
                        qreal ratio) {
    int textWidth = TextWidth(hint.Header.Font, caption);
    for (const std::string& line : lines) {
        textWidth = std::max(textWidth, TextWidth(hint.Body.Font, line));
    }
    const int lineCount = static_cast<int>(lines.size());
    QImage picture = BlankPicture(HintPictureSize(textWidth, hint, lineCount), ratio);

    QPainter painter(&picture);
    BeginSkinPainting(painter);
    const int bodyTop = 1 + LogicalSize(hint.HeaderImage).height();
    const int bodyHeight = LogicalSize(hint.BodyImage).height();
    DrawHintBand(painter, hint.HeaderImage, 1, textWidth, true);
    for (int k = 0; k < lineCount; ++k) {
        DrawHintBand(painter, hint.BodyImage, bodyTop + k * bodyHeight, textWidth, false);
    }
    DrawHintBand(painter, hint.FooterImage, bodyTop + lineCount * bodyHeight, textWidth, false);

    const int x = LogicalSize(hint.FooterImage).height() / 2;
    WriteText(painter, hint.Header.Font, {x, kTextTop}, caption);
    for (int k = 0; k < lineCount; ++k) {
        WriteText(painter, hint.Body.Font, {x, (k + 1) * bodyHeight + kTextTop}, lines[static_cast<std::size_t>(k)]);
    }
    return picture;
}

HintWindow::HintWindow(const Skin& skinManager)
    // The hint opens under the pointer on a click in the event list; taking no input, it lets the list receive the
    // second click of a double-click. Stays-on-top is what a tooltip implies anyway: left out, X11 recreates the
    // window when showing it and the new window loses the input transparency.
    : TranslucentWindow(Qt::ToolTip | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                        Qt::WindowTransparentForInput)
    , skinManager_(skinManager) {
    // Showing the hint must not take the activation from the calendar, which hides when it loses it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    SetShownAlpha(255);
    hideTimer_.setSingleShot(true);
    connect(&hideTimer_, &QTimer::timeout, this, &QWidget::hide);
}

void HintWindow::Popup(QPoint position) {
    Buffer = BuildHintPicture(skinManager_.Calendar.Hint, Caption, Lines, devicePixelRatioF());
    // The picture keeps a transparent first column and row, so the visible hint starts at position.
    QPoint topLeft = position - QPoint(1, 1);
    if (const QScreen* screen = NearestScreen(position)) {
        topLeft = HoldOnScreen(QRect(topLeft, LogicalSize(Buffer)), screen->geometry());
    }
    move(topLeft);
    UpdateLayered();
    show();
    if (AutoHide) {
        hideTimer_.start(HideInterval);
    }
}

} // namespace pellmara
