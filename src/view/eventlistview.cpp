/*
 * Holds the rows of one day with a selection and a scroll offset, and paints them into Buffer.
 * Mouse, wheel and keys end in SetFocusedRow or ScrollBy, which store the new state first and then
 * call OnSelectionChange or OnScroll, where the repaint happens. Clear and AddItem repaint
 * nothing, so a caller fills the list and then calls Render. Painting and hit testing place a row
 * by the same sum, its index times the row height plus offsetY_, and have to change together.
 */
#include "view/eventlistview.h"

#include "platform/formatsettings.h"
#include "view/drawfont.h"
#include "view/focusmark.h"
#include "view/painteditemsaccessible.h"
#include "view/skinpicture.h"
#include "view/translucentwindow.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

namespace pellmara {

namespace {

constexpr int kInitialSize = 100;
constexpr int kDotRadius = 4;
constexpr int kDotCentreX = 7;
constexpr int kWheelNotch = 120;
constexpr int kEmptyTextMargin = 12;
constexpr int kJoinMargin = 6;  // between the button and the row's right end
constexpr int kJoinPadding = 8; // beside the caption
constexpr int kJoinRadius = 5;

QFont ListFont(const SkinFont& font) {
    QFont result = MakeQFont(font);
    result.setStyleStrategy(font.AntiAlias ? QFont::PreferAntialias : QFont::NoAntialias);
    return result;
}

} // namespace

// Painting and the accessible names both take their times from here. An event that starts at 22:00
// and runs past midnight gives "22:00" and the Continues text on its first day, and the Continues
// text and its end time on its last.
std::pair<std::string, std::string> ItemTimeLines(const ListRow& item, const ListTexts& texts) {
    const std::string format = HourMinutePattern();
    switch (item.Span) {
    case DaySpan::AllDay:
        return {texts.AllDay, {}};
    case DaySpan::StartsHere:
        return {FormatDateTime(format, item.StartTime), texts.Continues};
    case DaySpan::EndsHere:
        return {texts.Continues, FormatDateTime(format, item.EndTime)};
    case DaySpan::Times:
        break;
    }
    return {FormatDateTime(format, item.StartTime), FormatDateTime(format, item.EndTime)};
}

EventListView::EventListView(QWidget* owner)
    : QWidget(owner)
    , Buffer(kInitialSize, kInitialSize, QImage::Format_ARGB32_Premultiplied) {
    Buffer.fill(Qt::transparent);
    resize(kInitialSize, kInitialSize);
    // These are only defaults: an owner that assigns its own handler replaces the repaint too and
    // has to call Render itself.
    OnSelectionChange = [this](int /*row*/) { Render(); };
    OnScroll = [this] { Render(); };
}

// Resets selection and scroll without calling OnSelectionChange or OnScroll. Dropping the
// selection here keeps focusedRow_ from pointing past the new rows.
void EventListView::Clear() {
    items_.clear();
    focusedRow_ = -1;
    offsetY_ = 0;
}

void EventListView::AddItem(const ListRow& item) {
    items_.push_back(item);
}

void EventListView::SetFocusedRow(int row) {
    // -1 is accepted and clears the selection. Selecting the row that is already selected does
    // nothing, so handlers hear only of real changes.
    if (row < -1 || row >= RowCount() || row == focusedRow_) {
        return;
    }
    focusedRow_ = row;
    if (OnSelectionChange) {
        OnSelectionChange(row);
    }
    PaintedItemsAccessible::AnnounceCurrentItem(*this);
}

void EventListView::ScrollBy(int pixels) {
    // Ten rows of 20 in a height of 100 give -100, which puts the last row at the bottom edge.
    // Rows that all fit give 0, so nothing scrolls; the min also keeps the lower bound of the
    // clamp from passing the upper one.
    const int lowest = std::min(0, height() - RowCount() * RowHeight());
    const int offset = std::clamp(offsetY_ + pixels, lowest, 0);
    if (offset == offsetY_) {
        return;
    }
    offsetY_ = offset;
    if (OnScroll) {
        OnScroll();
    }
}

QRect EventListView::RowRect(int row) const {
    return {0, row * RowHeight() + offsetY_, width(), RowHeight()};
}

int EventListView::RowAt(int y) const {
    const int shifted = y - offsetY_;
    // Tested before the division, which rounds towards zero: with rows of 20, a shifted value of
    // -5 would otherwise give row 0.
    if (shifted < 0) {
        return -1;
    }
    const int row = shifted / RowHeight();
    return row < RowCount() ? row : -1;
}

std::vector<QRect> EventListView::EmptyTextBoxes() const {
    const QSize area = Background != nullptr ? LogicalSize(*Background) : size();
    const QFontMetrics metrics(ListFont(SummaryFont));
    const int width = std::max(area.width() - 2 * kEmptyTextMargin, 1);
    const int gap = metrics.height() / 2;
    std::vector<QRect> boxes;
    int top = 0;
    for (const std::string& text : EmptyTexts) {
        const QRect needed = metrics.boundingRect(QRect(0, 0, width, area.height()),
                                                  Qt::AlignHCenter | Qt::TextWordWrap, QString::fromStdString(text));
        boxes.emplace_back(kEmptyTextMargin, top, width, needed.height());
        top += needed.height() + gap;
    }
    // The loop adds a gap after the last paragraph too, which is taken off here. Two paragraphs of
    // 20 with a gap of 10 leave top at 60 and a height of 50; in an area of 150 both move down by
    // 50, to 50 and 80.
    const int height = boxes.empty() ? 0 : top - gap;
    for (QRect& box : boxes) {
        box.translate(0, (area.height() - height) / 2);
    }
    return boxes;
}

// The boxes span the list's width less its margins, so a point beside a short paragraph still hits
// it, while the gap between two paragraphs gives -1.
int EventListView::EmptyTextAt(QPoint point) const {
    const std::vector<QRect> boxes = EmptyTextBoxes();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (boxes[i].contains(point)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QRect EventListView::JoinButtonBox() const {
    // The row is tested first because Item throws for -1. The empty rectangle contains no point,
    // so mousePressEvent needs no test of its own for a missing button.
    if (focusedRow_ < 0 || Item(focusedRow_).MeetingLink.empty() || JoinText.empty()) {
        return {};
    }
    const QFontMetrics metrics(ListFont(SummaryFont));
    // The narrower of the control and the picture sets the edge. At a width of 220 with a caption
    // of 40, right is 214, the button is 56 wide and it starts at 158.
    const int right =
        std::min(width(), Background != nullptr ? LogicalSize(*Background).width() : width()) - kJoinMargin;
    const int buttonWidth = metrics.horizontalAdvance(QString::fromStdString(JoinText)) + 2 * kJoinPadding;
    const int buttonHeight = std::min(metrics.height() + kJoinPadding / 2, RowHeight() - 2);
    const int top = focusedRow_ * RowHeight() + offsetY_ + (RowHeight() - buttonHeight) / 2;
    return {right - buttonWidth, top, buttonWidth, buttonHeight};
}

// Leaves its own font, pen and brush on the painter; Render sets them again before it draws the
// next row.
void EventListView::DrawJoinButton(QPainter& painter, const ListRow& item) const {
    const QRect box = JoinButtonBox();
    // The calendar's colour, with the caption in black or white, whichever reads on it.
    const QColor fill = QColor::fromRgba(item.Color);
    // qGray weighs green most and blue least: pure yellow comes to 215 and gets a black caption,
    // pure blue to 39 and a white one.
    const bool light = qGray(fill.rgb()) > 150;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, kJoinRadius, kJoinRadius);
    QFont font = ListFont(SummaryFont);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(light ? Qt::black : Qt::white);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(JoinText));
}

const QRegion& EventListView::BackgroundShape() {
    // The shape is kept by the picture's address, not its content, so it is worked out once per
    // picture and not on each repaint. Background must be set when this is called, as Render makes
    // sure.
    if (shapeOf_ != Background) {
        backgroundShape_ = OpaqueRegion(*Background);
        shapeOf_ = Background;
    }
    return backgroundShape_;
}

void EventListView::Render() {
    const QSize area = Background != nullptr ? LogicalSize(*Background) : size();
    Buffer = BlankPicture(area, devicePixelRatioF());
    QPainter painter(&Buffer);
    BeginSkinPainting(painter);
    if (Background != nullptr) {
        DrawPicture(painter, QPoint(0, 0), *Background);
    }
    painter.setRenderHint(QPainter::Antialiasing);

    const QFont timeFont = ListFont(DateTimeFont);
    const QFont summaryFont = ListFont(SummaryFont);
    const QFontMetrics timeMetrics(timeFont);
    const QFontMetrics summaryMetrics(summaryFont);
    const int h = RowHeight();
    if (RowCount() == 0) {
        const std::vector<QRect> boxes = EmptyTextBoxes();
        painter.setPen(QColor::fromRgba(DateTimeFont.Color));
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            QFont font = summaryFont;
            font.setUnderline(i > 0);
            painter.setFont(font);
            painter.drawText(boxes[i], Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                             QString::fromStdString(EmptyTexts[i]));
        }
    }
    // Only the rows that can reach the picture are laid out: a day may hold hundreds of events, and shaping their
    // texts costs far more than drawing the few in view. A row's texts may stand out of its box (the fonts' offsets, a
    // time of two lines centred on it), hence the margin.
    const int margin = h + std::max(std::abs(DateTimeFont.Y), std::abs(SummaryFont.Y)) +
                       2 * std::max(timeMetrics.height(), summaryMetrics.height());
    // With rows of 20, a margin of 60 and an offset of -200, the first row is (200 - 60) / 20 = 7,
    // and in an area of 100 the last is (100 + 200 + 60) / 20 = 18. An empty list gives a last row
    // of -1, so the loop does not run.
    const int firstRow = std::max(0, (-offsetY_ - margin) / h);
    const int lastRow = std::min(RowCount() - 1, (area.height() - offsetY_ + margin) / h);
    for (int i = firstRow; i <= lastRow; ++i) {
        const ListRow& item = items_[static_cast<std::size_t>(i)];
        const int top = i * h + offsetY_;
        if (i == focusedRow_) {
            // Within the background's shape: a rounded list keeps its corners. A wholly transparent background
            // gives no shape to keep.
            painter.save();
            if (Background != nullptr && !BackgroundShape().isEmpty()) {
                painter.setClipRegion(BackgroundShape());
            }
            painter.fillRect(QRect(0, top, width(), h), QColor::fromRgba(SelectionColor));
            painter.restore();
        }

        const auto [firstLine, secondLine] = ItemTimeLines(item, Texts);
        const QString times = QString::fromStdString(secondLine.empty() ? firstLine : firstLine + "\n" + secondLine);
        // For two lines this is the width of the wider one.
        const int timeWidth = timeMetrics.boundingRect(QRect(), Qt::AlignLeft, times).width();
        painter.setFont(timeFont);
        painter.setPen(QColor::fromRgba(DateTimeFont.Color));
        painter.drawText(QRect(DateTimeFont.X, top + DateTimeFont.Y, DateTimeFont.Width, DefaultNodeHeight),
                         HorizontalFlag(DateTimeFont.Align) | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextDontClip,
                         times);

        // A summary longer than its box ends in an ellipsis; the box ends at the picture's edge at the latest, and
        // before the Join button of the selected row.
        const QRect join = i == focusedRow_ ? JoinButtonBox() : QRect();
        const int summaryEnd = join.isEmpty() ? area.width() : join.left() - kJoinMargin;
        // With a summary box of 200 at x = 60 and times 40 wide, the box allows 180 and a picture
        // of 220 allows 160, so 160 is used. A Join button starting at 158 moves the end to 152
        // and leaves 92.
        const int summaryWidth = std::min(SummaryFont.Width - timeWidth / 2, summaryEnd - SummaryFont.X);
        const QString summary =
            summaryMetrics.elidedText(QString::fromStdString(item.Summary), Qt::ElideRight, std::max(summaryWidth, 0));
        painter.setFont(summaryFont);
        painter.setPen(QColor::fromRgba(SummaryFont.Color));
        painter.drawText(QRect(SummaryFont.X, top + SummaryFont.Y, summaryWidth, summaryMetrics.height()),
                         HorizontalFlag(SummaryFont.Align) | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                         summary);

        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(item.Color));
        painter.drawEllipse(QPoint(kDotCentreX, top + h / 2), kDotRadius, kDotRadius);
        if (!join.isEmpty()) {
            DrawJoinButton(painter, item);
        }
        // Drawn after the row's dot, texts and button, so that none of them covers the mark.
        if (i == focusedRow_ && hasFocus()) {
            DrawFocusMark(painter, QRect(0, top, width(), h));
        }
    }
    // With the keyboard on the list but no row yet (or none at all), the list as a whole is marked.
    if (hasFocus() && (focusedRow_ < 0 || focusedRow_ >= RowCount())) {
        DrawFocusMark(painter, QRect(QPoint(0, 0), area));
    }
}

// Taking the press keeps it from the window, which would start dragging itself and, losing the activation to the
// window manager's move, hide before the second click of a double-click.
void EventListView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Does not return: while the list stays empty there is no button and RowAt gives -1, so the
    // rest changes nothing.
    if (RowCount() == 0 && OnEmptyClick) {
        OnEmptyClick(EmptyTextAt(event->position().toPoint()));
    }
    if (JoinButtonBox().contains(event->position().toPoint())) {
        if (OnJoin) {
            // The handler gets a reference into the stored row, which lasts only until the handler
            // clears the list.
            OnJoin(Item(focusedRow_).MeetingLink);
        }
        event->accept();
        return;
    }
    // A click below the last row gives -1 and so clears the selection.
    SetFocusedRow(RowAt(static_cast<int>(event->position().y())));
    event->accept();
}

void EventListView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt's default handler calls mousePressEvent, so the row under the pointer is selected before
    // OnDoubleClick runs. Below the last row that leaves no selection, and OnDoubleClick is still
    // called, so its handler has to check FocusedRow.
    QWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && OnDoubleClick) {
        OnDoubleClick();
    }
}

void EventListView::keyPressEvent(QKeyEvent* event) {
    int row = FocusedRow();
    switch (event->key()) {
    case Qt::Key_Up:
        // With nothing selected, Up and Down both go to row 0. In an empty list Down gives -1 and
        // stops at the test below, and Up gives 0, which SetFocusedRow turns down.
        row = std::max(row - 1, 0);
        break;
    case Qt::Key_Down:
        row = std::min(row + 1, RowCount() - 1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (row >= 0 && OnDoubleClick) {
            OnDoubleClick();
        }
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (row >= 0) {
        // Scrolling comes first, so the row already has its final place when SetFocusedRow
        // announces it.
        ScrollToRow(row);
        SetFocusedRow(row);
    }
}

// With rows of 20 in a height of 100 and no scrolling, row 6 has its top at 120, so the rows move
// by 100 - 120 - 20 = -40 and it ends at the bottom edge.
void EventListView::ScrollToRow(int row) {
    const int top = row * RowHeight() + offsetY_;
    if (top < 0) {
        ScrollBy(-top);
    } else if (top + RowHeight() > height()) {
        ScrollBy(height() - top - RowHeight());
    }
}

// A positive delta moves towards earlier rows. Multiplying before dividing keeps small steps: a
// delta of 30 with rows of 20 gives 5 pixels, where 30 / 120 alone would be 0.
void EventListView::wheelEvent(QWheelEvent* event) {
    // One row per notch; a touchpad's smaller steps add up to the same.
    ScrollBy(event->angleDelta().y() * RowHeight() / kWheelNotch);
    event->accept();
}

} // namespace pellmara
