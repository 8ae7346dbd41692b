#pragma once
// One painted item of a PaintedItemsAccessible (a day of the grid, a row of the list): it has no widget of its own and
// asks its control for its name, state and place. In a table it is also a table cell.

#include <QAccessible>

namespace pellmara {

class PaintedItemsAccessible;

class PaintedItemAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    PaintedItemAccessible(PaintedItemsAccessible& control, int index);

    const PaintedItemsAccessible& Control() const { return control_; }
    int Index() const { return index_; }

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
    QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text /*t*/, const QString& /*text*/) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override;
    int rowIndex() const override;
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override;

private:
    // The table the item is a cell of; nullptr in a list.
    QAccessibleTableInterface* Table() const;

    PaintedItemsAccessible& control_;
    int index_;
};

} // namespace pellmara
