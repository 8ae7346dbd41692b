#pragma once
// Where the desktop's panel is, so that the calendar and the popups open beside it.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <optional>
#include <vector>

namespace pellmara {

enum class TaskbarEdge : std::int32_t { Left = 0, Right = 1, Top = 2, Bottom = 3 };

// Rectangle edges as the panel covers them: right and bottom are exclusive.
struct TaskbarPosition {
    TaskbarEdge Edge = TaskbarEdge::Right;
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;

    bool operator==(const TaskbarPosition&) const = default;
};

// The panel's edge from the work area: left when the work area starts right of the screen's left edge, else top
// when it starts below the top, else bottom when it ends above the bottom, else right (also when no panel reserves
// any room). The rectangle is the strip between screen and work area on that edge (empty when there is none).
TaskbarPosition TaskbarPositionOf(const QRect& screen, const QRect& workArea);

// The panel of the primary screen; right with an empty strip at the screen's right edge when there is no screen.
TaskbarPosition GetTaskbarPosition();

// The top-left corner of a window of that size opening beside the panel, in the corner of the screen nearest to it.
QPoint PlaceBesideTaskbar(const TaskbarPosition& taskbar, const QRect& screen, QSize window);

struct ScreenArea {
    QRect Geometry;
    QRect WorkArea;
};

// Where a window of that size opens next to a tray icon (its rectangle, or a pixel at the pointer): on the screen
// holding the icon (else the nearest), against the work area's side where the icon's panel lies, centred on the
// icon along it, and held inside the work area. An icon inside the work area (a panel that reserves no room) gets
// the window below it in the screen's upper half, above it in the lower. Nothing without screens.
std::optional<QPoint> PlaceNextToIcon(const QRect& icon, const std::vector<ScreenArea>& screens, QSize window);

// The screens of the desktop with their work areas.
std::vector<ScreenArea> DesktopScreens();

} // namespace pellmara
