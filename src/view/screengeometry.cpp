/*
 * Works out window positions on one or more screens. The rules take plain rectangles and touch no
 * shared state; only NearestScreen asks Qt for the real screens, and it leaves the choice to
 * NearestScreenIndex.
 */
#include "view/screengeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>
#include <limits>

namespace pellmara {

namespace {

// QRect::right() and bottom() are the last pixel; these rules need the edge just past it.
int RightEdge(const QRect& rect) {
    return rect.x() + rect.width();
}

int BottomEdge(const QRect& rect) {
    return rect.y() + rect.height();
}

bool Near(int edge, int target) {
    // Counts both ways: for a target of 100, edges from 91 to 109 are near, 90 and 110 are not.
    return std::abs(edge - target) < kSnapDistance;
}

} // namespace

// On a 1920x1080 monitor whose work area ends at 1040, a 300x200 window at (5, 835) goes to (0,
// 840): left 5 snaps to 0, and bottom 1035 snaps to 1040.
QPoint SnapToScreenEdges(QPoint topLeft, QSize size, const QRect& monitor, const QRect& workArea) {
    int left = topLeft.x();
    int top = topLeft.y();
    if (Near(left, monitor.left())) {
        left = monitor.left();
    }
    if (Near(top, monitor.top())) {
        top = monitor.top();
    }
    // Runs after the top edge, so the bottom wins when both are near: with height 1035, top 3
    // first becomes 0, then 1040 - 1035 = 5.
    if (Near(top + size.height(), BottomEdge(workArea))) {
        top = BottomEdge(workArea) - size.height();
    }
    if (Near(left + size.width(), RightEdge(workArea))) {
        left = RightEdge(workArea) - size.width();
    }
    return {left, top};
}

int NearestScreenIndex(const std::vector<QRect>& screens, QPoint point) {
    int nearest = -1;
    long long nearestDistance = std::numeric_limits<long long>::max();
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const QRect& screen = screens[i];
        // The + 1 makes both sides count alike: for a screen from 0 to 1919, x = -1 and x = 1920
        // are both 1 away, and 0 is left for points inside.
        const long long dx = point.x() < screen.left()        ? screen.left() - point.x()
                             : point.x() >= RightEdge(screen) ? point.x() - RightEdge(screen) + 1
                                                              : 0;
        const long long dy = point.y() < screen.top()          ? screen.top() - point.y()
                             : point.y() >= BottomEdge(screen) ? point.y() - BottomEdge(screen) + 1
                                                               : 0;
        // Squared as long long, since 50,000 pixels squared no longer fits a 32-bit int. The
        // strict comparison below keeps the first of equally near screens.
        const long long distance = dx * dx + dy * dy;
        if (distance < nearestDistance) {
            nearest = static_cast<int>(i);
            nearestDistance = distance;
        }
    }
    return nearest;
}

QScreen* NearestScreen(QPoint point) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    std::vector<QRect> geometries;
    geometries.reserve(static_cast<std::size_t>(screens.size()));
    for (const QScreen* screen : screens) {
        geometries.push_back(screen->geometry());
    }
    const int index = NearestScreenIndex(geometries, point);
    // The rectangles were gathered in the order of screens, so the index fits both lists.
    return index < 0 ? nullptr : screens[index];
}

QPoint HoldOnScreen(const QRect& window, const QRect& screen) {
    QPoint topLeft = window.topLeft();
    if (RightEdge(window) > RightEdge(screen)) {
        topLeft.setX(RightEdge(screen) - window.width());
    }
    if (BottomEdge(window) > BottomEdge(screen)) {
        topLeft.setY(BottomEdge(screen) - window.height());
    }
    return topLeft;
}

} // namespace pellmara
