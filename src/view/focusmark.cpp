/*
 * Draws two nested one-pixel frames and leaves the painter's state as it was.
 */
#include "view/focusmark.h"

namespace pellmara {

void DrawFocusMark(QPainter& painter, const QRect& box) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0, 210), 1));
    // drawRect's outline reaches one pixel past the rectangle's size, hence the -1.
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.setPen(QPen(QColor(255, 255, 255, 235), 1));
    painter.drawRect(box.adjusted(1, 1, -2, -2));
    painter.restore();
}

} // namespace pellmara
