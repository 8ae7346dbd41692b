#include "view/calendarpalette.h"

#include <gtest/gtest.h>

namespace pellmara {
namespace {

const QColor kDarkSkin(0x1B, 0x20, 0x2B);
const QColor kLightSkin(0xF4, 0xF4, 0xF4);

struct ReadableCase {
    const char* name;
    QColor wanted;
    QColor background;
    bool kept; // readable as it is
};

class ReadableColorTest : public ::testing::TestWithParam<ReadableCase> {};

// A colour that stands out is kept; one too close to the skin is moved away from it, never further than needed.
TEST_P(ReadableColorTest, ReachesTheDotContrastAndNoMore) {
    const ReadableCase& row = GetParam();
    const QColor readable = ReadableColor(row.wanted, row.background);
    EXPECT_GE(ContrastRatio(readable, row.background), kDotContrast);
    if (row.kept) {
        EXPECT_EQ(readable, row.wanted);
    } else {
        EXPECT_NE(readable, row.wanted);
        // A lighter (on dark) or darker (on light) version of the same hue, not white or black outright.
        EXPECT_NE(readable, QColor(Qt::white));
        EXPECT_NE(readable, QColor(Qt::black));
        EXPECT_NEAR(readable.hueF(), row.wanted.hueF(), 0.01);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ReadableColorTest,
    ::testing::Values(ReadableCase{"AmberOnDark", QColor(0xFF, 0xB5, 0x47), kDarkSkin, true},
                      ReadableCase{"GoogleBlueberryOnDarkIsLifted", QColor(0x3F, 0x51, 0xB5), kDarkSkin, false},
                      ReadableCase{"NavyOnDarkIsLifted", QColor(0x00, 0x00, 0x80), kDarkSkin, false},
                      ReadableCase{"NavyOnLight", QColor(0x00, 0x00, 0x80), kLightSkin, true},
                      ReadableCase{"YellowOnLightIsDarkened", QColor(0xF6, 0xBF, 0x26), kLightSkin, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadableColor, BlackOnBlackBecomesAGreyThatJustStandsOut) {
    const QColor grey = ReadableColor(Qt::black, Qt::black);
    EXPECT_GE(ContrastRatio(grey, Qt::black), kDotContrast);
    EXPECT_LT(ContrastRatio(grey, Qt::black), 5.0) << "not lifted further than needed";
    EXPECT_EQ(grey.red(), grey.green());
    EXPECT_EQ(grey.green(), grey.blue());
}

TEST(CalendarPalette, EachCalendarsOwnColourElseTheSkinsAsItIs) {
    const std::map<std::string, std::string> colors = {
        {"work", "#33B679"}, {"night", "#000080"}, {"broken", "#nothex"}};
    const SkinColor skinDot = qRgba(0x20, 0x20, 0x20, 0xFF); // too dark, but the skin's own choice
    const CalendarPalette palette(colors, skinDot, kDarkSkin);
    EXPECT_EQ(palette.ColorOf("work"), QColor(0x33, 0xB6, 0x79));
    EXPECT_GE(ContrastRatio(palette.ColorOf("night"), kDarkSkin), kDotContrast);
    EXPECT_EQ(palette.ColorOf("broken").rgba(), skinDot);
    EXPECT_EQ(palette.ColorOf("home").rgba(), skinDot);
}

} // namespace
} // namespace pellmara
