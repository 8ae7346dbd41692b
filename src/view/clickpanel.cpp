#include "view/clickpanel.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

namespace pellmara {

TClickPanel::TClickPanel(QWidget* owner)
    : QWidget(owner) {}

// Taking the press keeps it from the window, which would start dragging itself.
void TClickPanel::mousePressEvent(QMouseEvent* event) {
    leftPressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

// A click is a left press and release inside the panel.
void TClickPanel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click =
        leftPressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    leftPressed_ = false;
    if (click && OnClick) {
        OnClick(event->position().toPoint());
    }
}

void TClickPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    leftPressed_ = false;
    if (event->button() == Qt::LeftButton && OnDoubleClick) {
        OnDoubleClick(event->position().toPoint());
    }
}

void TClickPanel::contextMenuEvent(QContextMenuEvent* event) {
    if (OnContextMenu) {
        OnContextMenu(event->pos(), event->globalPos());
    }
}

void TClickPanel::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (OnMouseLeave) {
        OnMouseLeave();
    }
}

} // namespace pellmara
