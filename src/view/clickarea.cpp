#include "view/clickarea.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

namespace pellmara {

ClickArea::ClickArea(QWidget* owner)
    : QWidget(owner) {}

// Taking the press keeps it from the window, which would start dragging itself.
void ClickArea::mousePressEvent(QMouseEvent* event) {
    leftPressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

// A click is a left press and release inside the panel.
void ClickArea::mouseReleaseEvent(QMouseEvent* event) {
    const bool click =
        leftPressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    leftPressed_ = false;
    if (click && OnClick) {
        OnClick(event->position().toPoint());
    }
}

void ClickArea::mouseDoubleClickEvent(QMouseEvent* event) {
    leftPressed_ = false;
    if (event->button() == Qt::LeftButton && OnDoubleClick) {
        OnDoubleClick(event->position().toPoint());
    }
}

void ClickArea::contextMenuEvent(QContextMenuEvent* event) {
    if (event->reason() == QContextMenuEvent::Keyboard) {
        if (OnKeyboardMenu) {
            OnKeyboardMenu();
        }
        return;
    }
    if (OnContextMenu) {
        OnContextMenu(event->pos(), event->globalPos());
    }
}

void ClickArea::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (OnMouseLeave) {
        OnMouseLeave();
    }
}

} // namespace pellmara
