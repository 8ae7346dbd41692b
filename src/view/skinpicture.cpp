/*
 * Converts between window units and device pixels for pictures that carry their own pixel ratio.
 * BlankPicture rounds pixel sizes up and LogicalSize rounds back down, so a size survives the
 * round trip. The drawing functions snap a target's edges to device pixels before Qt scales the
 * picture into it. OpaqueRegion goes the other way and folds pixel alpha back into window points.
 */
#include "view/skinpicture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

namespace pellmara {

std::string DoubleSizePath(const std::string& path) {
    const std::filesystem::path file(path);
    std::filesystem::path result = file;
    result.replace_filename(file.stem().string() + "@2x" + file.extension().string());
    return result.string();
}

namespace {

// Far below a pixel: absorbs the error of dividing by a ratio such as 1.25.
constexpr qreal kUnitTolerance = 1e-6;

qreal PainterRatio(const QPainter& painter) {
    return painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1;
}

// The window coordinate of the device pixel edge nearest to value.
qreal Snapped(qreal value, qreal ratio) {
    // At ratio 1.25, 7 maps to 8.75, rounds to pixel edge 9 and comes back as 7.2.
    return std::round(value * ratio) / ratio;
}

} // namespace

QSize LogicalSize(const QImage& picture) {
    // Ten units at 1.25 need 12.5 pixels, stored as 13; 13 / 1.25 is 10.4, which floors back to
    // 10.
    const qreal ratio = picture.devicePixelRatio();
    return {static_cast<int>(std::floor(picture.width() / ratio + kUnitTolerance)),
            static_cast<int>(std::floor(picture.height() / ratio + kUnitTolerance))};
}

QImage BlankPicture(QSize logicalSize, qreal ratio) {
    const qreal scale = std::max<qreal>(ratio, 1);
    QImage picture(static_cast<int>(std::ceil(logicalSize.width() * scale)),
                   static_cast<int>(std::ceil(logicalSize.height() * scale)), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(scale);
    // QImage leaves new pixels uninitialised, so this fill is what makes the picture transparent.
    picture.fill(Qt::transparent);
    return picture;
}

QImage PictureAtRatio(const QImage& picture, qreal ratio) {
    if (qFuzzyCompare(picture.devicePixelRatio(), std::max<qreal>(ratio, 1))) {
        return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    QImage result = BlankPicture(LogicalSize(picture), ratio);
    QPainter painter(&result);
    BeginSkinPainting(painter);
    // Source mode replaces the pixels, alpha included, instead of blending with them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRectF(QPointF(0, 0), picture.deviceIndependentSize()), picture);
    return result;
}

void BeginSkinPainting(QPainter& painter) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
}

void DrawPicture(QPainter& painter, QPoint at, const QImage& picture) {
    const qreal ratio = PainterRatio(painter);
    const QPointF corner(Snapped(at.x(), ratio), Snapped(at.y(), ratio));
    if (qFuzzyCompare(picture.devicePixelRatio(), ratio)) {
        painter.drawImage(corner, picture);
        return;
    }
    const QSizeF size = picture.deviceIndependentSize();
    // The end is snapped from the unrounded position, not from corner plus size. At ratio 1.25 a
    // picture ten units wide at 0 ends on pixel edge 13, and its neighbour at 10 starts on that
    // same edge.
    const QPointF end(Snapped(at.x() + size.width(), ratio), Snapped(at.y() + size.height(), ratio));
    painter.drawImage(QRectF(corner, end), picture);
}

void DrawPicturePart(QPainter& painter, const QRect& target, const QImage& picture, const QRect& source) {
    const qreal ratio = PainterRatio(painter);
    const qreal own = picture.devicePixelRatio();
    // drawImage takes the source in the picture's own pixels: at ratio 2, a part at 3 that is 5
    // wide becomes 6 and 10.
    const QRectF pixels(source.x() * own, source.y() * own, source.width() * own, source.height() * own);
    const QPointF corner(Snapped(target.x(), ratio), Snapped(target.y(), ratio));
    const QPointF end(Snapped(target.x() + target.width(), ratio), Snapped(target.y() + target.height(), ratio));
    painter.drawImage(QRectF(corner, end), picture, pixels);
}

QRegion OpaqueRegion(const QImage& picture) {
    const QImage alpha = picture.convertToFormat(QImage::Format_Alpha8);
    const QSize logical = LogicalSize(picture);
    const qreal ratio = picture.devicePixelRatio();
    // One rectangle per run of visible points in a row, in the top-to-bottom, left-to-right order setRects needs.
    std::vector<QRect> runs;
    std::vector<bool> visible(static_cast<std::size_t>(logical.width()));
    for (int y = 0; y < logical.height(); ++y) {
        std::fill(visible.begin(), visible.end(), false);
        const int firstLine = static_cast<int>(std::floor(y * ratio));
        const int endLine =
            std::min(alpha.height(), std::max(firstLine + 1, static_cast<int>(std::ceil((y + 1) * ratio))));
        for (int line = firstLine; line < endLine; ++line) {
            const uchar* pixels = alpha.constScanLine(line);
            for (int x = 0; x < alpha.width(); ++x) {
                if (pixels[x] != 0) {
                    // The min keeps leftover pixels in the last column: 15 pixels at ratio 2 make
                    // 7 columns, and pixel 14 would otherwise land in column 7, past the end.
                    visible[static_cast<std::size_t>(std::min(logical.width() - 1, static_cast<int>(x / ratio)))] =
                        true;
                }
            }
        }
        int x = 0;
        while (x < logical.width()) {
            while (x < logical.width() && !visible[static_cast<std::size_t>(x)]) {
                ++x;
            }
            const int start = x;
            while (x < logical.width() && visible[static_cast<std::size_t>(x)]) {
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

} // namespace pellmara
