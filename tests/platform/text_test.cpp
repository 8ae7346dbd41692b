/*
 * Checks the ASCII text helpers and the colour parser at the edges of what they accept. The inputs
 * sit just outside the valid ranges or lengths, where an off-by-one comparison would show.
 */
#include "platform/text.h"

#include <gtest/gtest.h>
#include <utility>

namespace pellmara {
namespace {

TEST(AsciiText, HexDigitsOfEitherCaseAndNothingAroundThem) {
    // The refused characters / and :, @ and G, and ` and g stand directly beside the three valid
    // ranges. 0xC3 is negative where char is signed.
    const std::pair<char, int> cases[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'f', 15},  {'A', 10},
                                          {'F', 15}, {'/', -1}, {':', -1}, {'@', -1},  {'G', -1},
                                          {'`', -1}, {'g', -1}, {' ', -1}, {'\0', -1}, {'\xC3', -1}};
    for (const auto& [digit, value] : cases) {
        EXPECT_EQ(AsciiHexDigitValue(digit), value) << "digit code " << static_cast<int>(digit);
    }
}

TEST(AsciiText, EqualityIgnoresTheCaseOfAsciiLettersOnly) {
    EXPECT_TRUE(AsciiEqualIgnoringCase("Bearer", "bEARER"));
    EXPECT_TRUE(AsciiEqualIgnoringCase("", ""));
    EXPECT_FALSE(AsciiEqualIgnoringCase("RRULE", "RRULES"));
    EXPECT_TRUE(AsciiStartsWithIgnoringCase("HTTPS://Example", "https://"));
    EXPECT_TRUE(AsciiStartsWithIgnoringCase("webcal://", "webcal://"));
    EXPECT_FALSE(AsciiStartsWithIgnoringCase("http", "https://"));
    EXPECT_FALSE(AsciiStartsWithIgnoringCase("https:/x", "https://"));
    // These two codes, 0x40 and 0x60, differ only in the bit that separates upper from lower case,
    // so blindly masking that bit would call them equal.
    EXPECT_FALSE(AsciiEqualIgnoringCase("@", "`"));               // neighbours of the letters are no letters
    EXPECT_FALSE(AsciiEqualIgnoringCase("\xC3\xA4", "\xC3\x84")); // UTF-8 "ä" and "Ä" differ
    EXPECT_EQ(AsciiLowerCase("Mixed ÄSCII"), "mixed Äscii");
}

TEST(RgbColorText, SixHexDigitsWithAlphaLastDroppedAndNothingElse) {
    // Valid colours come back in upper case.
    const std::pair<const char*, const char*> rows[] = {
        {"#1badf8", "#1BADF8"}, {"#1BADF8FF", "#1BADF8"}, {"#000000", "#000000"}, {"", ""},         {"1badf8", ""},
        {"#fff", ""},           {"#1badf", ""},           {"#1badf8f", ""},       {" #1badf8", ""}, {"#1badg8", ""},
        {"teal", ""},           {"#1BADF8FF00", ""},
    };
    for (const auto& [text, expected] : rows) {
        EXPECT_EQ(RgbColor(text), expected) << '"' << text << '"';
    }
}

} // namespace
} // namespace pellmara
