#pragma once
// Draws a row of the options window's calendar list in two lines, as desktop settings list accounts: the calendar's
// name, and under it, smaller and quieter, what the calendar is and how its syncing goes (the item's kDetailsRole).

#include <QStyledItemDelegate>

namespace pellmara {

class CalendarRowDelegate : public QStyledItemDelegate {
public:
    static constexpr int kDetailsRole = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    static QFont DetailsFont(const QFont& font);
};

} // namespace pellmara
