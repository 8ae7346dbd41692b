#pragma once
// ASCII text: the outside formats the program reads (rule names, skin actions, HTTP headers, hex digits) ignore the
// case of ASCII letters only, whatever the locale.

#include <string>
#include <string_view>

namespace pellmara {

std::string AsciiLowerCase(std::string text);

// Whether two texts are equal when ASCII letters are compared without their case.
bool AsciiEqualIgnoringCase(std::string_view a, std::string_view b);

// Whether the text starts with the prefix when ASCII letters are compared without their case.
bool AsciiStartsWithIgnoringCase(std::string_view text, std::string_view prefix);

// The value of a hexadecimal digit of either case; -1 for any other character.
int AsciiHexDigitValue(char c);

// A colour as calendars write it, "#1BADF8" or with alpha last "#1BADF8FF", as "#1BADF8"; anything else (names,
// other lengths, stray spaces) as nothing.
std::string RgbColor(std::string_view color);

} // namespace pellmara
