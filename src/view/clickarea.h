#pragma once
// An invisible area of a self-drawn window that reports clicks, double clicks, the context menu (from the mouse or
// the keyboard) and the mouse leaving it, with positions relative to its own top-left corner.

#include <QPoint>
#include <QWidget>
#include <functional>

namespace pellmara {

class ClickArea : public QWidget {
public:
    explicit ClickArea(QWidget* owner);

    std::function<void(QPoint position)> OnClick;
    std::function<void(QPoint position)> OnDoubleClick;
    std::function<void(QPoint position, QPoint globalPosition)> OnContextMenu;
    // The menu key asked for the menu of what the area shows as focused; it has no position of its own.
    std::function<void()> OnKeyboardMenu;
    std::function<void()> OnMouseLeave;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool leftPressed_ = false;
};

} // namespace pellmara
