/*
 * Shows the picture in Buffer as a frameless translucent window: UpdateLayered fits the window to
 * it and asks for a repaint, and paintEvent draws it with shownAlpha_ as its opacity.
 */
#include "view/layeredwindow.h"

#include <QPainter>

namespace pellmara {

TLayeredWindow::TLayeredWindow(Qt::WindowFlags kind)
    : QWidget(nullptr, kind | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The picture covers the whole window; nothing underneath needs drawing.
    setAttribute(Qt::WA_NoSystemBackground);
}

void TLayeredWindow::UpdateLayered() {
    windowSize_ = Buffer.size();
    resize(windowSize_);
    update();
}

void TLayeredWindow::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // Source replaces the pixels, so the transparent fill wipes the last frame; under SourceOver
    // it would change nothing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(shownAlpha_ / 255.0);
    painter.drawImage(0, 0, Buffer);
}

} // namespace pellmara
