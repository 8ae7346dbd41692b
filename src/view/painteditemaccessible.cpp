/*
 * Answers accessibility queries about one painted item by passing them, with the stored index, to
 * the control's interface. Nothing is cached, so an item whose index falls past the current count
 * turns invalid and gives empty answers. Where the control offers a table interface, the item also
 * acts as a cell, placed by its index.
 */
#include "view/painteditemaccessible.h"

#include "view/painteditemsaccessible.h"

#include <QWidget>

namespace pellmara {

PaintedItemAccessible::PaintedItemAccessible(PaintedItemsAccessible& control, int index)
    : control_(control)
    , index_(index) {}

bool PaintedItemAccessible::isValid() const {
    return control_.isValid() && index_ < control_.ItemCount();
}

QWindow* PaintedItemAccessible::window() const {
    return control_.window();
}

QAccessibleInterface* PaintedItemAccessible::parent() const {
    return &control_;
}

QString PaintedItemAccessible::text(QAccessible::Text t) const {
    return t == QAccessible::Name && isValid() ? control_.ItemName(index_) : QString();
}

QRect PaintedItemAccessible::rect() const {
    if (!isValid()) {
        return {};
    }
    const QRect box = control_.ItemRect(index_);
    return {control_.Widget()->mapToGlobal(box.topLeft()), box.size()};
}

QAccessible::Role PaintedItemAccessible::role() const {
    return control_.ItemRole();
}

QAccessible::State PaintedItemAccessible::state() const {
    if (!isValid()) {
        QAccessible::State gone;
        gone.invalid = true;
        return gone;
    }
    return control_.ItemState(index_);
}

void* PaintedItemAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TableCellInterface && Table() != nullptr) {
        // The result travels as void*, so the cast must pick the cell base; the address of the
        // other base would be misread by the caller.
        return static_cast<QAccessibleTableCellInterface*>(this);
    }
    return nullptr;
}

QAccessibleTableInterface* PaintedItemAccessible::Table() const {
    return control_.tableInterface();
}

bool PaintedItemAccessible::isSelected() const {
    return isValid() && control_.IsItemSelected(index_);
}

int PaintedItemAccessible::columnIndex() const {
    const QAccessibleTableInterface* table = Table();
    // Cells are counted row by row: with 7 columns, index 16 is column 16 % 7 = 2 in row 16 / 7 =
    // 2.
    return table != nullptr ? index_ % table->columnCount() : 0;
}

int PaintedItemAccessible::rowIndex() const {
    const QAccessibleTableInterface* table = Table();
    return table != nullptr ? index_ / table->columnCount() : index_;
}

QAccessibleInterface* PaintedItemAccessible::table() const {
    return Table() != nullptr ? &control_ : nullptr;
}

} // namespace pellmara
