/*
 * Compares, folds and parses text by ASCII ranges alone, so bytes outside the ASCII letters pass
 * through the case helpers unchanged.
 */
#include "platform/text.h"

#include <algorithm>

namespace pellmara {

namespace {

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string AsciiLowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), AsciiLower);
    return text;
}

bool AsciiEqualIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

bool AsciiStartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    // substr stops at the end of a shorter text, and the comparison then fails on the differing
    // lengths.
    return AsciiEqualIgnoringCase(text.substr(0, prefix.size()), prefix);
}

int AsciiHexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const char upper = AsciiUpper(c);
    // Folding first leaves one letter range to test: 'b' becomes 'B', and 1 + 10 gives 11.
    return upper >= 'A' && upper <= 'F' ? upper - 'A' + 10 : -1;
}

std::string RgbColor(std::string_view color) {
    // The length is checked first, so color[0] is not read from an empty view.
    if ((color.size() != 7 && color.size() != 9) || color[0] != '#' ||
        !std::all_of(color.begin() + 1, color.end(), [](char c) { return AsciiHexDigitValue(c) >= 0; })) {
        return {};
    }
    // Drops the alpha digits: "#1badf8ff" becomes "#1BADF8".
    std::string rgb(color.substr(0, 7));
    for (char& c : rgb) {
        c = AsciiUpper(c);
    }
    return rgb;
}

} // namespace pellmara
