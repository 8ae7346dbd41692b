// Skin pictures at device pixel ratios: the double-size file names, sizes in window units, the window shape, and
// the hint's stretched bands without seams.
#include "view/hintwindow.h"
#include "view/skinpicture.h"

#include <gtest/gtest.h>

namespace pellmara {
namespace {

TEST(DoubleSizePath, PutsTheSuffixBeforeTheExtension) {
    EXPECT_EQ(DoubleSizePath("/skins/moSkin/background.png"), "/skins/moSkin/background@2x.png");
    EXPECT_EQ(DoubleSizePath("skin/pictures/tile.v2.png"), "skin/pictures/tile.v2@2x.png");
    EXPECT_EQ(DoubleSizePath("skin/tile"), "skin/tile@2x");
}

TEST(BlankPicture, HoldsTheLogicalSizeInDevicePixels) {
    const QImage picture = BlankPicture(QSize(301, 20), 1.5);
    EXPECT_EQ(picture.size(), QSize(452, 30)); // 451.5 rounded up: the last window unit is covered
    EXPECT_EQ(picture.devicePixelRatio(), 1.5);
    EXPECT_EQ(LogicalSize(picture), QSize(301, 20));
    EXPECT_EQ(LogicalSize(BlankPicture(QSize(1, 23), 1.25)), QSize(1, 23)); // 2 x 29 pixels
    EXPECT_EQ(qAlpha(picture.pixel(451, 29)), 0);
    EXPECT_EQ(BlankPicture(QSize(3, 2), 0.5).size(), QSize(3, 2)) << "never below one pixel per unit";
}

TEST(PictureAtRatio, ScalesASinglePictureSmoothly) {
    QImage picture(2, 1, QImage::Format_ARGB32_Premultiplied);
    picture.setPixel(0, 0, qRgba(0, 0, 0, 255));
    picture.setPixel(1, 0, qRgba(200, 200, 200, 255));
    const QImage doubled = PictureAtRatio(picture, 2);
    ASSERT_EQ(doubled.size(), QSize(4, 2));
    EXPECT_EQ(LogicalSize(doubled), QSize(2, 1));
    // Bilinear: the two middle pixels lie between the two colours, the outer ones keep theirs.
    EXPECT_EQ(qRed(doubled.pixel(0, 0)), 0);
    EXPECT_GT(qRed(doubled.pixel(1, 0)), 0);
    EXPECT_LT(qRed(doubled.pixel(2, 0)), 200);
    EXPECT_EQ(qRed(doubled.pixel(3, 0)), 200);
}

TEST(OpaqueRegion, OfADoublePictureIsInWindowUnits) {
    QImage picture(8, 6, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    picture.setDevicePixelRatio(2);
    picture.setPixel(3, 5, qRgba(0, 0, 0, 1)); // unit (1, 2)
    picture.setPixel(6, 0, qRgba(9, 9, 9, 255));
    picture.setPixel(7, 1, qRgba(9, 9, 9, 255)); // both unit (3, 0)
    EXPECT_EQ(OpaqueRegion(picture), QRegion(1, 2, 1, 1) + QRegion(3, 0, 1, 1));
}

QImage Band(QSize size, qreal ratio) {
    QImage band(size * ratio, QImage::Format_ARGB32_Premultiplied);
    band.setDevicePixelRatio(ratio);
    band.fill(Qt::white);
    return band;
}

// Opaque bands stretched over text of odd widths leave no pixel between the first row and column and the picture's
// far edges less than opaque: a seam would show the desktop through the hint.
TEST(HintPicture, StretchedBandsLeaveNoSeamAtAnyRatio) {
    for (const qreal bandRatio : {1.0, 2.0}) {
        HintStyle hint;
        hint.HeaderImage = Band(QSize(7, 9), bandRatio);
        hint.BodyImage = Band(QSize(7, 5), bandRatio);
        hint.FooterImage = Band(QSize(7, 3), bandRatio);
        for (const qreal ratio : {1.0, 1.25, 1.5, 2.0}) {
            const QImage picture = BuildHintPicture(hint, "Stand-up", {"Room 4", "a"}, ratio);
            ASSERT_EQ(picture.devicePixelRatio(), ratio);
            const QSize size = LogicalSize(picture);
            EXPECT_EQ(size.height(), 9 + 2 * 5 + 3 + 1);
            const int first = static_cast<int>(std::ceil(ratio));
            const int right = static_cast<int>((size.width() - 1) * ratio) - 1;
            const int bottom = static_cast<int>((size.height() - 1) * ratio) - 1;
            int seams = 0;
            for (int y = first; y <= bottom; ++y) {
                for (int x = first; x <= right; ++x) {
                    seams += qAlpha(picture.pixel(x, y)) != 255 ? 1 : 0;
                }
            }
            EXPECT_EQ(seams, 0) << "bands at " << bandRatio << ", picture at " << ratio;
        }
    }
}

} // namespace
} // namespace pellmara
