/*
 * Compares a screen's rectangle with its work area to find the strip a panel takes, then turns
 * that strip, or a tray icon's rectangle, into a window's top-left corner. GetTaskbarPosition and
 * DesktopScreens read the live screens from Qt; the other functions work purely on the rectangles
 * passed in. Right and bottom edges are exclusive throughout, so neighbouring strips and windows
 * meet without a gap or an overlap.
 */
#include "view/taskbar.h"

#include "view/screengeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace pellmara {

TaskbarPosition TaskbarPositionOf(const QRect& screen, const QRect& workArea) {
    // Summed by hand because QRect::right() names the last pixel inside: x 0 and width 1920 give
    // 1920 here, but right() gives 1919.
    const int screenRight = screen.x() + screen.width();
    const int screenBottom = screen.y() + screen.height();
    const int workRight = workArea.x() + workArea.width();
    const int workBottom = workArea.y() + workArea.height();
    if (workArea.left() > screen.left()) {
        return {TaskbarEdge::Left, screen.left(), screen.top(), workArea.left(), screenBottom};
    }
    if (workArea.top() > screen.top()) {
        return {TaskbarEdge::Top, screen.left(), screen.top(), screenRight, workArea.top()};
    }
    if (screenBottom > workBottom) {
        return {TaskbarEdge::Bottom, screen.left(), workBottom, screenRight, screenBottom};
    }
    return {TaskbarEdge::Right, workRight, screen.top(), screenRight, screenBottom};
}

TaskbarPosition GetTaskbarPosition() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return {};
    }
    return TaskbarPositionOf(screen->geometry(), screen->availableGeometry());
}

QPoint PlaceBesideTaskbar(const TaskbarPosition& taskbar, const QRect& screen, QSize window) {
    const int right = screen.x() + screen.width() - window.width();
    const int bottom = screen.y() + screen.height() - window.height();
    switch (taskbar.Edge) {
    case TaskbarEdge::Left:
        return {taskbar.Right, bottom};
    case TaskbarEdge::Top:
        return {right, taskbar.Bottom};
    case TaskbarEdge::Bottom:
        // With a strip starting at y 1040 and a window 300 high, the window's top lands at 740 and
        // its lower edge touches the panel.
        return {right, taskbar.Top - window.height()};
    case TaskbarEdge::Right:
        break;
    }
    return {taskbar.Left - window.width(), bottom};
}

std::optional<QPoint> PlaceNextToIcon(const QRect& icon, const std::vector<ScreenArea>& screens, QSize window) {
    std::vector<QRect> geometries;
    geometries.reserve(screens.size());
    for (const ScreenArea& screen : screens) {
        geometries.push_back(screen.Geometry);
    }
    const int index = NearestScreenIndex(geometries, icon.center());
    // A negative index has to be caught before the cast below, which would turn it into a huge
    // subscript.
    if (index < 0) {
        return std::nullopt;
    }
    const QRect& work = screens[static_cast<std::size_t>(index)].WorkArea;
    // Edges just past the last pixel, as the panel strip meets the work area.
    const int workRight = work.x() + work.width();
    const int workBottom = work.y() + work.height();
    const int iconRight = icon.x() + icon.width();
    const int iconBottom = icon.y() + icon.height();
    int left = icon.center().x() - window.width() / 2;
    int top = icon.center().y() - window.height() / 2;
    // Above and below are tested first, so an icon diagonal to a corner of the work area is placed
    // by top or bottom. The coordinate that is not replaced stays centred on the icon.
    if (iconBottom <= work.top()) {
        top = work.top();
    } else if (icon.top() >= workBottom) {
        top = workBottom - window.height();
    } else if (iconRight <= work.left()) {
        left = work.left();
    } else if (icon.left() >= workRight) {
        left = workRight - window.width();
    } else {
        top = icon.center().y() < work.center().y() ? iconBottom : icon.top() - window.height();
    }
    // A window larger than the work area keeps its top-left corner inside.
    left = std::max(std::min(left, workRight - window.width()), work.left());
    // The minimum has to come first: a window 900 high in a work area from 0 to 800 gives -100,
    // which the maximum then lifts back to 0.
    top = std::max(std::min(top, workBottom - window.height()), work.top());
    return QPoint(left, top);
}

std::vector<ScreenArea> DesktopScreens() {
    std::vector<ScreenArea> result;
    for (const QScreen* screen : QGuiApplication::screens()) {
        result.push_back({screen->geometry(), screen->availableGeometry()});
    }
    return result;
}

} // namespace pellmara
