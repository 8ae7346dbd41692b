#pragma once
// A frameless, per-pixel translucent top-level window whose whole look is one picture, Buffer. The owner draws into
// Buffer (made at the window's device pixel ratio, see view/skinpicture.h) and calls UpdateLayered; the window never
// draws anything else.

#include "view/skinpicture.h"

#include <QImage>
#include <QRegion>
#include <QWidget>
#include <cstdint>

namespace pellmara {

class TranslucentWindow : public QWidget {
public:
    // kind: the window kind and its hints (Qt::Tool, Qt::ToolTip, ...); frameless is always added.
    explicit TranslucentWindow(Qt::WindowFlags kind);

    // The window's picture, premultiplied ARGB; its logical size becomes the window's size at the next UpdateLayered.
    QImage Buffer;

    // Sizes the window to Buffer and shows Buffer, each pixel's alpha scaled by ShownAlpha, in one paint.
    void UpdateLayered();

    // Only the picture's visible pixels take the mouse; clicks on the transparent ones reach the window below.
    void SetInputShape(const QImage& picture);

    std::uint8_t ShownAlpha() const { return shownAlpha_; }
    QSize WindowSize() const { return windowSize_; }

protected:
    void SetShownAlpha(std::uint8_t alpha) { shownAlpha_ = alpha; }
    void paintEvent(QPaintEvent* event) override;

private:
    std::uint8_t shownAlpha_ = 0;
    QSize windowSize_;
};

} // namespace pellmara
