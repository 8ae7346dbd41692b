#pragma once
// The accessible side of a control that paints its items itself (the month grid's days, the list's rows): the
// control's interface answers for each item by its index, and hands out one PaintedItemAccessible per item, kept
// until the control's interface goes.

#include <QAccessibleWidget>
#include <map>

namespace pellmara {

class PaintedItemsAccessible : public QAccessibleWidget {
public:
    PaintedItemsAccessible(QWidget* control, QAccessible::Role role, QAccessible::Role itemRole);
    ~PaintedItemsAccessible() override;
    PaintedItemsAccessible(const PaintedItemsAccessible&) = delete;
    PaintedItemsAccessible& operator=(const PaintedItemsAccessible&) = delete;

    virtual int ItemCount() const = 0;
    virtual QString ItemName(int index) const = 0;
    // The item's box in the control's coordinates.
    virtual QRect ItemRect(int index) const = 0;
    virtual bool IsItemSelected(int index) const = 0;
    // The item the keyboard is on, or -1; it is focused while the control has the focus.
    virtual int CurrentItem() const = 0;

    QWidget* Widget() const { return widget(); }
    QAccessible::Role ItemRole() const { return itemRole_; }
    QAccessible::State ItemState(int index) const;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    // Tells the screen reader that the current item changed: it is selected, and focused when the control has the
    // focus. Nothing while no reader listens.
    static void AnnounceCurrentItem(QWidget& control);

private:
    QAccessible::Role itemRole_;
    mutable std::map<int, QAccessible::Id> items_;
};

} // namespace pellmara
