/*
 * Holds the emblem as one list of rounded rectangles with fills and renders it in two ways:
 * painted through QPainter, or written as SVG text. Both walk the same list in order, so later
 * shapes cover earlier ones and a change to the list reaches both. Coordinates stay in the glyph's
 * own units; painting scales them to the box, while the SVG leaves scaling to its view box.
 */
#include "calendarglyph.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QString>

namespace pellmara::tools {

namespace {

const QColor kAccent(76, 141, 255);
const QColor kAccentDark(58, 111, 224);
const QColor kPage(244, 246, 250);
const QColor kRing(46, 54, 74);
const QColor kDay(178, 186, 202);

// Equal colours mark a fill as flat; the SVG writer then emits a plain colour and no gradient.
GlyphFill Flat(const QColor& color) {
    return {color, color, 0, 0};
}

std::vector<GlyphShape> MakeShapes() {
    std::vector<GlyphShape> shapes;
    shapes.push_back({QRectF(5, 8, 54, 52), 10, Flat(kPage)});
    // The header: rounded at the top, square where it meets the page; one gradient across both pieces.
    const GlyphFill header{kAccent, kAccentDark, 8, 26};
    shapes.push_back({QRectF(5, 8, 54, 18), 10, header});
    // Squares off the lower corners of the piece above, where the page would otherwise show
    // through the rounding. Both end at y = 26.
    shapes.push_back({QRectF(5, 17, 54, 9), 0, header});
    for (const qreal x : {18.0, 42.0}) {
        shapes.push_back({QRectF(x - 3, 3, 6, 12), 3, Flat(kRing)});
    }
    // Columns start at 11, 22.5, 34 and 45.5 and rows at 31, 40.5 and 50, so the last cell ends at
    // (53.5, 56.5), inside the page. The accented cell starts at (34, 40.5).
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            const bool today = row == 1 && column == 2;
            shapes.push_back({QRectF(11 + column * 11.5, 31 + row * 9.5, 8, 6.5), 2, Flat(today ? kAccent : kDay)});
        }
    }
    return shapes;
}

// Drops the alpha, so a translucent colour would turn opaque in the SVG; the palette above is
// opaque.
QString SvgColor(const QColor& color) {
    return color.name(QColor::HexRgb);
}

QString SvgNumber(qreal value) {
    return QString::number(value, 'g', 6);
}

} // namespace

const std::vector<GlyphShape>& CalendarGlyphShapes() {
    // Built on the first call and kept, so the returned reference stays valid between calls.
    static const std::vector<GlyphShape> shapes = MakeShapes();
    return shapes;
}

void DrawCalendarGlyph(QPainter& painter, const QRectF& box) {
    // Only the width sets the scale: a box 48 wide gives 0.75, and a radius of 10 becomes 7.5.
    const qreal unit = box.width() / kGlyphUnits;
    const auto scaled = [&](qreal x, qreal y) { return QPointF(box.left() + x * unit, box.top() + y * unit); };
    for (const GlyphShape& shape : CalendarGlyphShapes()) {
        const QRectF rect(scaled(shape.rect.left(), shape.rect.top()), scaled(shape.rect.right(), shape.rect.bottom()));
        QPainterPath path;
        path.addRoundedRect(rect, shape.radius * unit, shape.radius * unit);
        // The ends are in glyph units, not relative to the shape, which lets the header's two
        // pieces share one unbroken gradient.
        QLinearGradient gradient(scaled(0, shape.fill.fromY), scaled(0, shape.fill.toY));
        gradient.setColorAt(0, shape.fill.top);
        gradient.setColorAt(1, shape.fill.bottom);
        painter.fillPath(path, gradient);
    }
}

std::string CalendarGlyphSvg() {
    QString defs;
    QString body;
    int gradients = 0;
    for (const GlyphShape& shape : CalendarGlyphShapes()) {
        QString fill = SvgColor(shape.fill.top);
        if (shape.fill.top != shape.fill.bottom) {
            const QString id = QStringLiteral("g%1").arg(++gradients);
            // userSpaceOnUse keeps these coordinates in view box units; the default would stretch
            // the gradient over each rectangle separately and break the header at the join.
            defs += QStringLiteral("<linearGradient id=\"%1\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"%2\" "
                                   "x2=\"0\" y2=\"%3\"><stop offset=\"0\" stop-color=\"%4\"/>"
                                   "<stop offset=\"1\" stop-color=\"%5\"/></linearGradient>")
                        .arg(id, SvgNumber(shape.fill.fromY), SvgNumber(shape.fill.toY), SvgColor(shape.fill.top),
                             SvgColor(shape.fill.bottom));
            fill = QStringLiteral("url(#%1)").arg(id);
        }
        // With ry left out, SVG takes it from rx, which matches the equal radii used when
        // painting.
        body += QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" fill=\"%6\"/>\n")
                    .arg(SvgNumber(shape.rect.x()), SvgNumber(shape.rect.y()), SvgNumber(shape.rect.width()),
                         SvgNumber(shape.rect.height()), SvgNumber(shape.radius), fill);
    }
    return QStringLiteral(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">\n"
               "  <defs>%1</defs>\n%2</svg>\n")
        .arg(defs, body)
        .toStdString();
}

} // namespace pellmara::tools
