#pragma once
// Placement rules of the self-drawn windows, as pure functions of rectangles.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

class QScreen;

namespace pellmara {

// Edges closer than this many pixels snap.
inline constexpr int kSnapDistance = 10;

// Where a window of size at topLeft goes once snapped: its left and top edges to the monitor's left and top, then its
// bottom and right edges to the work area's bottom and right, each when strictly closer than kSnapDistance. Each
// step works on the position the previous steps left.
QPoint SnapToScreenEdges(QPoint topLeft, QSize size, const QRect& monitor, const QRect& workArea);

// The index of the screen that contains point, else of the one nearest to it; -1 for no screens.
int NearestScreenIndex(const std::vector<QRect>& screens, QPoint point);

// The screen nearest to point; nullptr when there is none.
QScreen* NearestScreen(QPoint point);

// Moves a window that reaches past the right or bottom edge of screen back onto it.
QPoint HoldOnScreen(const QRect& window, const QRect& screen);

} // namespace pellmara
