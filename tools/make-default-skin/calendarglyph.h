#pragma once
// The program's emblem, a small desk calendar, as a list of shapes on a 64-unit square. The same list is painted
// into the tray picture, the popup's emblem and the icon theme's pictures, and written as the scalable icon, so
// every size shows one drawing.

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <string>
#include <vector>

namespace pellmara::tools {

// A vertical gradient from top to bottom between the units fromY and toY; a flat fill has top == bottom.
struct GlyphFill {
    QColor top;
    QColor bottom;
    qreal fromY = 0;
    qreal toY = 0;
};

struct GlyphShape {
    QRectF rect; // in units of the 64-unit square
    qreal radius = 0;
    GlyphFill fill;
};

inline constexpr qreal kGlyphUnits = 64;

const std::vector<GlyphShape>& CalendarGlyphShapes();

// Paints the glyph scaled into box (a square).
void DrawCalendarGlyph(QPainter& painter, const QRectF& box);

// The glyph as an SVG document with a 64 x 64 view box.
std::string CalendarGlyphSvg();

} // namespace pellmara::tools
