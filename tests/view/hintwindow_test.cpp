#include "view/hintwindow.h"
#include "view/skinpicture.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <gtest/gtest.h>

namespace pellmara {
namespace {

QImage Filled(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// The example of a caption 60 wide and lines of 40 and 90: W = 90 with a 20 x 10 body and 16-high header and footer.
TEST(HintPicture, SizeIsTextWidthPlusBodyWidthByBandsPlusOne) {
    HintStyle hint;
    hint.HeaderImage = Filled(20, 16);
    hint.BodyImage = Filled(20, 10);
    hint.FooterImage = Filled(20, 16);
    EXPECT_EQ(HintPictureSize(90, hint, 2), QSize(110, 53));
    EXPECT_EQ(HintPictureSize(90, hint, 0), QSize(110, 33)); // no lines: header and footer only
}

// A band of five columns coloured 10, 20, 30, 40, 50 (red channel), so each drawn column shows its source.
QImage ColumnBand() {
    QImage band(5, 2, QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < 5; ++x) {
        for (int y = 0; y < 2; ++y) {
            band.setPixel(x, y, qRgba((x + 1) * 10, 0, 0, 255));
        }
    }
    return band;
}

std::vector<int> DrawnColumns(bool header) {
    QImage target(10, 2, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    {
        QPainter painter(&target);
        DrawHintBand(painter, ColumnBand(), 0, 3, header);
    }
    std::vector<int> columns;
    for (int x = 0; x < target.width(); ++x) {
        columns.push_back(qAlpha(target.pixel(x, 1)) == 0 ? 0 : qRed(target.pixel(x, 1)));
    }
    return columns;
}

// m = 2, W = 3: columns 0-1 at x 1-2, column 2 at x 3-5 (header: to 6), columns 3-4 from x 5.
TEST(HintPicture, BandsStretchByTheirMiddleColumn) {
    EXPECT_EQ(DrawnColumns(false), (std::vector<int>{0, 10, 20, 30, 30, 40, 50, 0, 0, 0}));
    EXPECT_EQ(DrawnColumns(true), (std::vector<int>{0, 10, 20, 30, 30, 40, 50, 0, 0, 0}));
}

TEST(HintPicture, PictureHasTheBandsAndTheText) {
    const Skin skin(PELLMARA_DEFAULT_SKIN);
    const HintStyle& hint = skin.Calendar.Hint;
    const QImage picture = BuildHintPicture(hint, "09:00 - 10:30", {"Team meeting", "Room 4"});
    EXPECT_EQ(picture.height(),
              hint.HeaderImage.height() + 2 * hint.BodyImage.height() + hint.FooterImage.height() + 1);
    EXPECT_GT(picture.width(), hint.BodyImage.width());
    EXPECT_EQ(qAlpha(picture.pixel(0, 10)), 0);                  // the transparent first column
    EXPECT_EQ(qAlpha(picture.pixel(picture.width() / 2, 0)), 0); // and first row
    EXPECT_GT(qAlpha(picture.pixel(picture.width() / 2, 10)), 200);
    // Some pixel of the caption's row differs from the plain header band behind it.
    const QImage plain = BuildHintPicture(hint, "", {"Team meeting", "Room 4"});
    bool captionDrawn = false;
    for (int x = 0; x < plain.width() && !captionDrawn; ++x) {
        captionDrawn = picture.pixel(x, 10) != plain.pixel(x, 10);
    }
    EXPECT_TRUE(captionDrawn);
}

class HintWindowTest : public ::testing::Test {
protected:
    Skin skin_{PELLMARA_DEFAULT_SKIN};
    HintWindow hint_{skin_};
    QRect screen_ = QGuiApplication::primaryScreen()->geometry();
};

TEST_F(HintWindowTest, PopsUpAtThePositionAndHidesAfterTheInterval) {
    hint_.Caption = "09:00 - 10:30";
    hint_.Lines = {"Team meeting"};
    hint_.AutoHide = true;
    hint_.HideInterval = 5000;
    hint_.Popup(screen_.topLeft() + QPoint(100, 50));
    EXPECT_TRUE(hint_.isVisible());
    EXPECT_EQ(hint_.pos(), screen_.topLeft() + QPoint(99, 49));
    EXPECT_EQ(hint_.size(), LogicalSize(hint_.Buffer));
    EXPECT_EQ(hint_.ShownAlpha(), 255);
    EXPECT_TRUE(hint_.HideTimerActive());
    // Under the pointer, it must leave the list's double-click to the list.
    EXPECT_TRUE(hint_.windowFlags().testFlag(Qt::WindowTransparentForInput));
}

TEST_F(HintWindowTest, IsHeldOnTheScreen) {
    hint_.Caption = "09:00 - 10:30";
    hint_.Popup(screen_.topLeft() + QPoint(screen_.width() - 5, screen_.height() - 5));
    EXPECT_EQ(hint_.pos().x() + hint_.width(), screen_.x() + screen_.width());
    EXPECT_EQ(hint_.pos().y() + hint_.height(), screen_.y() + screen_.height());
    EXPECT_FALSE(hint_.HideTimerActive());
}

} // namespace
} // namespace pellmara
