#pragma once
// Skin pictures at the screen's device pixel ratio. A picture knows its own ratio (QImage::devicePixelRatio): a
// skin's "name@2x.png" has 2, everything else 1, and each is measured and placed in window coordinates. The windows'
// pictures are made at their screen's ratio, so text and shapes are drawn at full resolution and a skin picture of
// another ratio is scaled smoothly onto them.

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRegion>
#include <string>

namespace pellmara {

// The ratio of the pictures a skin ships for screens above 1.
inline constexpr int kDoubleRatio = 2;

// The file of the double-size picture beside path: "@2x" before the extension of the file name ("a/b.png" gives
// "a/b@2x.png", "a/b" gives "a/b@2x").
std::string DoubleSizePath(const std::string& path);

// The picture's size in window coordinates: its pixels divided by its ratio, rounded down (the size BlankPicture was
// given).
QSize LogicalSize(const QImage& picture);

// A transparent premultiplied picture of logicalSize window units at ratio (a ratio below 1 counts as 1).
QImage BlankPicture(QSize logicalSize, qreal ratio);

// A new picture of picture's logical size at ratio, holding picture (scaled smoothly where the ratios differ).
QImage PictureAtRatio(const QImage& picture, qreal ratio);

// Prepares a painter on a window's picture: smooth scaling of skin pictures and anti-aliased text. Shapes stay
// aliased, so tiles that meet at a fractional device pixel leave no seam between them.
void BeginSkinPainting(QPainter& painter);

// Draws picture with its top-left corner at the device pixel nearest to at. A picture of the painter's ratio is
// copied pixel for pixel; one of another ratio is scaled to whole device pixels, so pictures side by side meet
// without a seam at any ratio.
void DrawPicture(QPainter& painter, QPoint at, const QImage& picture);

// Draws the part source (in window coordinates of picture) of picture stretched over target, its edges on whole
// device pixels.
void DrawPicturePart(QPainter& painter, const QRect& target, const QImage& picture, const QRect& source);

// The window points where the picture is not fully transparent: a point is in if any of its device pixels is.
QRegion OpaqueRegion(const QImage& picture);

} // namespace pellmara
