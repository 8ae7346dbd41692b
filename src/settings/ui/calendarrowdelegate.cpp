/*
 * Paints each list row as a dot and a name over a smaller line of details, and asks for a row
 * height that fits both. paint lets the style draw the background and icon, then places the two
 * lines itself; sizeHint adds up the same font heights and gap, so a change to one must be made in
 * the other.
 */
#include "settings/ui/calendarrowdelegate.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>

namespace pellmara {

namespace {

constexpr int kVerticalPadding = 6;
constexpr int kLineGap = 2;
constexpr int kDotGap = 6; // between the dot and the name

} // namespace

// A capital height of 10 gives a dot of 12; a very small font still gets 8.
int CalendarRowDelegate::DotSize(const QFont& font) {
    // As tall as a capital of the name, whatever the font's size.
    return std::max(8, QFontMetrics(font).capHeight() + 2);
}

QFont CalendarRowDelegate::DetailsFont(const QFont& font) {
    QFont details = font;
    details.setPointSizeF(font.pointSizeF() * 0.9);
    return details;
}

void CalendarRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem row = option;
    initStyleOption(&row, index);
    const QString name = row.text;
    // The name is kept aside and cleared from the option, or the style would draw it too, under
    // the two lines painted below.
    row.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &row, painter, widget); // the background and the icon

    const bool selected = (row.state & QStyle::State_Selected) != 0;
    const QPalette::ColorGroup group = (row.state & QStyle::State_Enabled) != 0 ? QPalette::Normal : QPalette::Disabled;
    QColor color = row.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    const QFont detailsFont = DetailsFont(row.font);
    const QFontMetrics nameMetrics(row.font);
    const QFontMetrics detailsMetrics(detailsFont);
    QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &row, widget).adjusted(2, 0, -2, 0);
    // Centres the two lines as one block: in a row 44 high with lines of 16 and 14 and the gap of
    // 2, the block of 32 starts 6 below the top.
    const int top = text.top() + (text.height() - nameMetrics.height() - kLineGap - detailsMetrics.height()) / 2;

    // The view uses the same painter for its other rows, so the font, pen, brush and antialiasing
    // set below are undone by the restore at the end.
    painter->save();
    // The dot stands before the name, centred on its line; both lines start after it.
    const int dotSize = DotSize(row.font);
    const QRectF dot(text.left() + 0.5, top + (nameMetrics.height() - dotSize) / 2.0 + 0.5, dotSize - 1, dotSize - 1);
    const QColor calendarColor(index.data(kColorRole).toString());
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(calendarColor.isValid() ? QPen(calendarColor.darker(130), 1) : QPen(color, 1));
    painter->setBrush(calendarColor.isValid() ? QBrush(calendarColor) : QBrush(Qt::NoBrush));
    painter->drawEllipse(dot);
    // Only the left edge moves, so the width shrinks by the dot and its gap and the elided texts
    // still end at the row's right edge.
    text.setLeft(text.left() + dotSize + kDotGap);
    painter->setFont(row.font);
    painter->setPen(color);
    painter->drawText(QRect(text.left(), top, text.width(), nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(name, Qt::ElideRight, text.width()));
    // The details read as secondary, yet stay legible on the selection.
    color.setAlphaF(selected ? 0.85 : 0.65);
    painter->setFont(detailsFont);
    painter->setPen(color);
    const QString details = index.data(kDetailsRole).toString();
    painter->drawText(QRect(text.left(), top + nameMetrics.height() + kLineGap, text.width(), detailsMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      detailsMetrics.elidedText(details, Qt::ElideRight, text.width()));
    painter->restore();
}

// Lines of 16 and 14 need 16 + 2 + 14 + 12 = 44. The base class's height wins when it is larger,
// for instance because of a tall icon.
QSize CalendarRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const int height = QFontMetrics(option.font).height() + kLineGap + QFontMetrics(DetailsFont(option.font)).height() +
                       2 * kVerticalPadding;
    size.setHeight(std::max(size.height(), height));
    return size;
}

} // namespace pellmara
