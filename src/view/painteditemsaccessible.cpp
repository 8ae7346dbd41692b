/*
 * Presents the items a widget paints itself as accessible children of that widget. A derived class
 * supplies the count, names, boxes, selection and current item; child() builds an item's interface
 * on first request and keeps its id in items_, so later requests reach the same object. Hit
 * testing and focus lookup both end in child(), while AnnounceCurrentItem sends events that carry
 * only an index.
 */
#include "view/painteditemsaccessible.h"

#include "view/painteditemaccessible.h"

#include <QWidget>

namespace pellmara {

PaintedItemsAccessible::PaintedItemsAccessible(QWidget* control, QAccessible::Role role, QAccessible::Role itemRole)
    : QAccessibleWidget(control, role)
    , itemRole_(itemRole) {}

PaintedItemsAccessible::~PaintedItemsAccessible() {
    // The registry owns the item interfaces and each holds a reference to this object, so they
    // must go before it does.
    for (const auto& [index, id] : items_) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

QAccessible::State PaintedItemsAccessible::ItemState(int index) const {
    QAccessible::State state;
    state.selectable = true;
    state.focusable = true;
    state.selected = IsItemSelected(index);
    state.focused = index == CurrentItem() && widget()->hasFocus();
    // A row scrolled out of the list is there, out of sight.
    state.offscreen = !ItemRect(index).intersects(widget()->rect());
    return state;
}

int PaintedItemsAccessible::childCount() const {
    return ItemCount();
}

QAccessibleInterface* PaintedItemsAccessible::child(int index) const {
    // Checked before the map: after the count shrinks, an interface may still be kept for an index
    // that no longer exists.
    if (index < 0 || index >= ItemCount()) {
        return nullptr;
    }
    auto item = items_.find(index);
    if (item == items_.end()) {
        // Owned by Qt's registry from here on, released with this interface.
        auto* made = new PaintedItemAccessible(const_cast<PaintedItemsAccessible&>(*this), index);
        item = items_.emplace(index, QAccessible::registerAccessibleInterface(made)).first;
    }
    return QAccessible::accessibleInterface(item->second);
}

int PaintedItemsAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const auto* item = dynamic_cast<const PaintedItemAccessible*>(child);
    // Items of another control are told apart by address, and an index past the current count
    // gives -1.
    return item != nullptr && &item->Control() == this && item->Index() < ItemCount() ? item->Index() : -1;
}

QAccessibleInterface* PaintedItemsAccessible::childAt(int x, int y) const {
    // The query comes in screen coordinates, ItemRect in the widget's. Where boxes overlap, the
    // lowest index wins.
    const QPoint point = widget()->mapFromGlobal(QPoint(x, y));
    for (int index = 0; index < ItemCount(); ++index) {
        if (ItemRect(index).contains(point)) {
            return child(index);
        }
    }
    return nullptr;
}

QAccessibleInterface* PaintedItemsAccessible::focusChild() const {
    if (widget()->hasFocus() && CurrentItem() >= 0) {
        return child(CurrentItem());
    }
    return QAccessibleWidget::focusChild();
}

void PaintedItemsAccessible::AnnounceCurrentItem(QWidget& control) {
    if (!QAccessible::isActive()) {
        return; // no reader listens: nothing to make interfaces for
    }
    const auto* items = dynamic_cast<PaintedItemsAccessible*>(QAccessible::queryAccessibleInterface(&control));
    if (items == nullptr || items->CurrentItem() < 0) {
        return;
    }
    QAccessibleEvent selection(&control, QAccessible::Selection);
    selection.setChild(items->CurrentItem());
    QAccessible::updateAccessibility(&selection);
    if (control.hasFocus()) {
        QAccessibleEvent focus(&control, QAccessible::Focus);
        focus.setChild(items->CurrentItem());
        QAccessible::updateAccessibility(&focus);
    }
}

} // namespace pellmara
