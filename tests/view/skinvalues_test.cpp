/*
 * Pins down how the text values of a skin become colours, font styles and alignments, above all
 * what malformed text yields. Colours and styles are tables: a row holds the input and the
 * expected value, and one test body compares them for the whole table. No case expects an error. A
 * colour that cannot be read comes out as transparent black, style text without a known word as
 * regular, and any other alignment text tried here as centred.
 */
#include "view/skinvalues.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace pellmara {
namespace {

// The name becomes part of the test's name, so it must be unique within the table and hold only
// letters, digits or underscores.
struct ColorCase {
    const char* name;
    std::string text;
    SkinColor expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the row
// type. Without it a failing row would be shown as raw bytes.
void PrintTo(const ColorCase& row, std::ostream* out) {
    *out << row.name;
}

class SkinColorTest : public ::testing::TestWithParam<ColorCase> {};

TEST_P(SkinColorTest, Parses) {
    // The text is quoted in the message so that blanks at its ends and an empty text can be seen.
    EXPECT_EQ(ParseSkinColor(GetParam().text), GetParam().expected) << "text: \"" << GetParam().text << "\"";
}

// Alpha comes last in eight digits, while Qt's own "#" form puts it first. Short forms double each
// digit: "#F008" gives FF, 00, 00 and alpha 88. Fractions round to the nearest step: 50% of 255 is
// 127.5 and gives 128, 25% is 63.75 and gives 64. Components out of range are clamped, so 300
// becomes 255 and -5 becomes 0, but a missing or unreadable one makes the whole colour
// transparent.
INSTANTIATE_TEST_SUITE_P(
    Forms, SkinColorTest,
    ::testing::Values(ColorCase{"EightDigitsRedOpaque", "FF0000FF", qRgba(255, 0, 0, 255)},
                      ColorCase{"EightDigitsAlphaLast", "11223344", qRgba(0x11, 0x22, 0x33, 0x44)},
                      ColorCase{"SixDigitsWithHash", "#00FF00", qRgba(0, 255, 0, 255)},
                      ColorCase{"ThreeDigitsDoubled", "abc", qRgba(0xAA, 0xBB, 0xCC, 255)},
                      ColorCase{"FourDigitsDoubled", "#F008", qRgba(255, 0, 0, 0x88)},
                      ColorCase{"MixedCaseAndBlanks", "  #aBcDeF80\t", qRgba(0xAB, 0xCD, 0xEF, 0x80)},
                      ColorCase{"TenDigitsTransparent", "77AABBCCDD", qRgba(0, 0, 0, 0)},
                      ColorCase{"FiveDigitsTransparent", "12345", qRgba(0, 0, 0, 0)},
                      ColorCase{"EmptyTransparent", "", qRgba(0, 0, 0, 0)},
                      ColorCase{"NotHexTransparent", "#GG0000", qRgba(0, 0, 0, 0)},
                      ColorCase{"DoubleHashTransparent", "##abc", qRgba(0, 0, 0, 0)},
                      ColorCase{"Name", "red", qRgba(255, 0, 0, 255)},
                      ColorCase{"NameAnyCase", "CornflowerBlue", qRgba(100, 149, 237, 255)},
                      ColorCase{"GreyIsGray", "grey", qRgba(128, 128, 128, 255)},
                      ColorCase{"DarkGreyIsDarkGray", "darkgrey", qRgba(169, 169, 169, 255)},
                      ColorCase{"TransparentKeyword", "transparent", qRgba(0, 0, 0, 0)},
                      ColorCase{"UnknownName", "reddish", qRgba(0, 0, 0, 0)},
                      ColorCase{"NameWithHashTransparent", "#red", qRgba(0, 0, 0, 0)},
                      ColorCase{"NameWithInnerBlankTransparent", "dark grey", qRgba(0, 0, 0, 0)},
                      ColorCase{"QtOnlyLongHexTransparent", "#111222333", qRgba(0, 0, 0, 0)},
                      ColorCase{"Rgb", "rgb(10, 20, 30)", qRgba(10, 20, 30, 255)},
                      ColorCase{"RgbPercent", "RGB(100%, 50%, 0%)", qRgba(255, 128, 0, 255)},
                      ColorCase{"RgbClamped", "rgb(300, -5, 20)", qRgba(255, 0, 20, 255)},
                      ColorCase{"Rgba", "rgba(10, 20, 30, 0.5)", qRgba(10, 20, 30, 128)},
                      ColorCase{"RgbaPercentAlpha", "rgba(10,20,30,25%)", qRgba(10, 20, 30, 64)},
                      ColorCase{"RgbBlankSeparated", "rgb(10 20 30 / 0)", qRgba(10, 20, 30, 0)},
                      ColorCase{"RgbWithAlpha", "rgb(1,2,3,1)", qRgba(1, 2, 3, 255)},
                      ColorCase{"RgbTooFewTransparent", "rgb(1, 2)", qRgba(0, 0, 0, 0)},
                      ColorCase{"RgbNoParenthesisTransparent", "rgb(1, 2, 3", qRgba(0, 0, 0, 0)},
                      ColorCase{"RgbWordTransparent", "rgb(1, x, 3)", qRgba(0, 0, 0, 0)},
                      ColorCase{"RgbEmptyComponentTransparent", "rgba(1,,3,1)", qRgba(0, 0, 0, 0)}),
    [](const ::testing::TestParamInfo<ColorCase>& info) { return std::string(info.param.name); });

// In expected the first two flags are bold and italic, the third is underline and the fourth
// strikeout; {} leaves all four off.
struct StyleCase {
    const char* name;
    std::string text;
    FontStyles expected;
};

void PrintTo(const StyleCase& row, std::ostream* out) {
    *out << row.name;
}

class FontStyleTest : public ::testing::TestWithParam<StyleCase> {};

TEST_P(FontStyleTest, FindsWordsCaseSensitively) {
    EXPECT_EQ(ParseFontStyle(GetParam().text), GetParam().expected) << "text: \"" << GetParam().text << "\"";
}

// Words are found as substrings, with no separator needed: "underlined" sets underline and
// "bolditalic" sets two flags.
INSTANTIATE_TEST_SUITE_P(Texts, FontStyleTest,
                         ::testing::Values(StyleCase{"ItalicCommaBold", "italic,bold", {true, true, false, false}},
                                           StyleCase{"CapitalisedIsRegular", "Bold", {}},
                                           StyleCase{"SubstringUnderlined", "underlined", {false, false, true, false}},
                                           StyleCase{
                                               "AllFour", "strikeout underline bold italic", {true, true, true, true}},
                                           StyleCase{"EmptyIsRegular", "", {}},
                                           StyleCase{"Glued", "bolditalic", {true, true, false, false}}),
                         [](const ::testing::TestParamInfo<StyleCase>& info) { return std::string(info.param.name); });

// The whole text must match: " left" is not trimmed, unlike a colour with blanks around it.
TEST(AlignmentTest, OnlyExactLowerCaseWordsAlign) {
    EXPECT_EQ(ParseAlignment("left"), TextAlignment::Left);
    EXPECT_EQ(ParseAlignment("right"), TextAlignment::Right);
    EXPECT_EQ(ParseAlignment("Right"), TextAlignment::Center);
    EXPECT_EQ(ParseAlignment("center"), TextAlignment::Center);
    EXPECT_EQ(ParseAlignment(" left"), TextAlignment::Center);
    EXPECT_EQ(ParseAlignment(""), TextAlignment::Center);
}

} // namespace
} // namespace pellmara
