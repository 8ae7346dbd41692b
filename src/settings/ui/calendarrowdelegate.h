#pragma once
// Draws a row of the options window's calendar list in two lines, as desktop settings list accounts: the calendar's
// colour dot and name, and under it, smaller and quieter, what the calendar is and how its syncing goes (the item's
// kDetailsRole). The colour is the item's kColorRole ("#RRGGBB"); a calendar without one, which takes the skin's,
// shows an empty ring as the colour button does.

#include <QStyledItemDelegate>

namespace pellmara {

class CalendarRowDelegate : public QStyledItemDelegate {
public:
    static constexpr int kDetailsRole = Qt::UserRole + 1;
    static constexpr int kColorRole = Qt::UserRole + 2;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    static QFont DetailsFont(const QFont& font);
    static int DotSize(const QFont& font);
};

} // namespace pellmara
