#include "view/translucentwindow.h"

#include <QPainter>
#include <vector>

namespace pellmara {

QRegion OpaqueRegion(const QImage& picture) {
    const QImage alpha = picture.convertToFormat(QImage::Format_Alpha8);
    // One rectangle per run of visible pixels in a row, in the top-to-bottom, left-to-right order setRects needs.
    std::vector<QRect> runs;
    for (int y = 0; y < alpha.height(); ++y) {
        const uchar* line = alpha.constScanLine(y);
        int x = 0;
        while (x < alpha.width()) {
            while (x < alpha.width() && line[x] == 0) {
                ++x;
            }
            const int start = x;
            while (x < alpha.width() && line[x] != 0) {
                ++x;
            }
            if (x > start) {
                runs.emplace_back(start, y, x - start, 1);
            }
        }
    }
    QRegion region;
    region.setRects(runs.data(), static_cast<int>(runs.size()));
    return region;
}

TranslucentWindow::TranslucentWindow(Qt::WindowFlags kind)
    : QWidget(nullptr, kind | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The picture covers the whole window; nothing underneath needs drawing.
    setAttribute(Qt::WA_NoSystemBackground);
}

void TranslucentWindow::UpdateLayered() {
    windowSize_ = Buffer.size();
    resize(windowSize_);
    update();
}

void TranslucentWindow::SetInputShape(const QImage& picture) {
    setMask(OpaqueRegion(picture));
}

void TranslucentWindow::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(shownAlpha_ / 255.0);
    painter.drawImage(0, 0, Buffer);
}

} // namespace pellmara
