#include "view/taskbar.h"

#include <QGuiApplication>
#include <QScreen>

namespace pellmara {

TTaskbarPosition TaskbarPositionOf(const QRect& screen, const QRect& workArea) {
    const int screenRight = screen.x() + screen.width();
    const int screenBottom = screen.y() + screen.height();
    const int workRight = workArea.x() + workArea.width();
    const int workBottom = workArea.y() + workArea.height();
    if (workArea.left() > screen.left()) {
        return {TTaskbarEdge::Left, screen.left(), screen.top(), workArea.left(), screenBottom};
    }
    if (workArea.top() > screen.top()) {
        return {TTaskbarEdge::Top, screen.left(), screen.top(), screenRight, workArea.top()};
    }
    if (screenBottom > workBottom) {
        return {TTaskbarEdge::Bottom, screen.left(), workBottom, screenRight, screenBottom};
    }
    return {TTaskbarEdge::Right, workRight, screen.top(), screenRight, screenBottom};
}

TTaskbarPosition GetTaskbarPosition() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return {};
    }
    return TaskbarPositionOf(screen->geometry(), screen->availableGeometry());
}

QPoint PlaceBesideTaskbar(const TTaskbarPosition& taskbar, const QRect& screen, QSize window) {
    const int right = screen.x() + screen.width() - window.width();
    const int bottom = screen.y() + screen.height() - window.height();
    switch (taskbar.Edge) {
    case TTaskbarEdge::Left:
        return {taskbar.Right, bottom};
    case TTaskbarEdge::Top:
        return {right, taskbar.Bottom};
    case TTaskbarEdge::Bottom:
        return {right, taskbar.Top - window.height()};
    case TTaskbarEdge::Right:
        break;
    }
    return {taskbar.Left - window.width(), bottom};
}

} // namespace pellmara
