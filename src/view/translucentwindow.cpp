/*
 * Shows one picture as a window: UpdateLayered takes the size from Buffer and schedules a repaint,
 * and paintEvent clears the window and draws Buffer at the current opacity.
 */
#include "view/translucentwindow.h"

#include <QPainter>

namespace pellmara {

TranslucentWindow::TranslucentWindow(Qt::WindowFlags kind)
    : QWidget(nullptr, kind | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The picture covers the whole window; nothing underneath needs drawing.
    setAttribute(Qt::WA_NoSystemBackground);
}

void TranslucentWindow::UpdateLayered() {
    windowSize_ = LogicalSize(Buffer);
    resize(windowSize_);
    update();
}

void TranslucentWindow::SetInputShape(const QImage& picture) {
    setMask(OpaqueRegion(picture));
}

void TranslucentWindow::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // Source mode overwrites the old pixels; blending a transparent colour over them would leave
    // the previous picture showing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(shownAlpha_ / 255.0);
    painter.drawImage(0, 0, Buffer);
}

} // namespace pellmara
