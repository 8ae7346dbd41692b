/*
 * Turns the text values of a skin into colours, font styles and alignments; text that matches
 * nothing gets a default instead of an error. ParseSkinColor trims and lower-cases its text once,
 * then tries the hexadecimal, functional and named forms in that order, each parser returning
 * nullopt to pass the text on. SplitComponents cuts the functional form into views and
 * ParseComponent checks each piece. Those views point into ParseSkinColor's lower-cased string,
 * which lives until the colour is built.
 */
#include "view/skinvalues.h"

#include "platform/text.h"

#include <QColor>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace pellmara {

namespace {

constexpr SkinColor kTransparent = 0;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::optional<SkinColor> ParseHexColor(std::string_view digits) {
    if (!digits.empty() && digits.front() == '#') {
        digits.remove_prefix(1);
    }
    if (digits.size() != 3 && digits.size() != 4 && digits.size() != 6 && digits.size() != 8) {
        return std::nullopt;
    }
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return AsciiHexDigitValue(c) >= 0; })) {
        return std::nullopt;
    }
    const bool doubled = digits.size() <= 4;
    const std::size_t channels = doubled ? digits.size() : digits.size() / 2;
    // Alpha comes last and stays 255 when the text has three or six digits.
    int value[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < channels; ++i) {
        // Multiplying by 17 repeats a digit: 8 becomes 0x88, or 136, so "#f80" gives 255, 136, 0.
        value[i] = doubled ? AsciiHexDigitValue(digits[i]) * 17
                           : AsciiHexDigitValue(digits[2 * i]) * 16 + AsciiHexDigitValue(digits[2 * i + 1]);
    }
    return qRgba(value[0], value[1], value[2], value[3]);
}

// One component of rgb()/rgba(): a number, or a percentage of full. Returns a fraction of full, clamped to 0..1.
std::optional<double> ParseComponent(std::string_view token, double full) {
    token = Trim(token);
    bool percent = false;
    if (!token.empty() && token.back() == '%') {
        percent = true;
        token.remove_suffix(1);
    }
    if (token.empty()) {
        return std::nullopt;
    }
    double number = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), number);
    // The whole token must be a number, which refuses "12px" and also "50 %", where a blank is
    // left once the sign is gone. from_chars reads "inf" and "nan" too, so isfinite has to turn
    // them away.
    if (error != std::errc() || end != token.data() + token.size() || !std::isfinite(number)) {
        return std::nullopt;
    }
    // With full at 255, "300" clamps to 1; "50%" gives 0.5 whatever full is.
    return std::clamp(percent ? number / 100.0 : number / full, 0.0, 1.0);
}

std::vector<std::string_view> SplitComponents(std::string_view arguments) {
    std::vector<std::string_view> parts;
    if (arguments.find(',') != std::string_view::npos) {
        std::size_t start = 0;
        for (std::size_t comma = arguments.find(','); comma != std::string_view::npos;
             start = comma + 1, comma = arguments.find(',', start)) {
            // Empty pieces are kept, so "1,,2,3" yields four parts and fails in ParseComponent;
            // dropping the empty one would let it pass as a valid colour.
            parts.push_back(arguments.substr(start, comma - start));
        }
        parts.push_back(arguments.substr(start));
        return parts;
    }
    // The blank-separated form: "r g b" or "r g b / a".
    std::size_t position = 0;
    while (position < arguments.size()) {
        if (IsBlank(arguments[position])) {
            ++position;
            continue;
        }
        if (arguments[position] == '/') {
            parts.push_back("/");
            ++position;
            continue;
        }
        const std::size_t start = position;
        while (position < arguments.size() && !IsBlank(arguments[position]) && arguments[position] != '/') {
            ++position;
        }
        parts.push_back(arguments.substr(start, position - start));
    }
    // "255 0 0 / 50%" gives five parts and loses its slash. Four parts without a slash are
    // cleared, and the caller then refuses the empty list. A misplaced slash among three parts, as
    // in "1 / 2", fails in ParseComponent.
    if (parts.size() == 5 && parts[3] == "/") {
        parts.erase(parts.begin() + 3);
    } else if (parts.size() != 3) {
        parts.clear();
    }
    return parts;
}

std::optional<SkinColor> ParseFunctionalColor(std::string_view text) {
    std::string_view arguments;
    // Both prefixes accept three or four components, so "rgb(" may carry an alpha and "rgba(" may
    // omit it.
    if (text.starts_with("rgba(")) {
        arguments = text.substr(5);
    } else if (text.starts_with("rgb(")) {
        arguments = text.substr(4);
    } else {
        return std::nullopt;
    }
    if (arguments.empty() || arguments.back() != ')') {
        return std::nullopt;
    }
    arguments.remove_suffix(1);
    const std::vector<std::string_view> parts = SplitComponents(arguments);
    if (parts.size() != 3 && parts.size() != 4) {
        return std::nullopt;
    }
    double channel[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::optional<double> value = ParseComponent(parts[i], i < 3 ? 255.0 : 1.0);
        if (!value) {
            return std::nullopt;
        }
        channel[i] = *value;
    }
    // Rounds to the nearest byte: an alpha of 0.5 is 127.5 and becomes 128.
    const auto byte = [](double fraction) { return static_cast<int>(std::lround(fraction * 255.0)); };
    return qRgba(byte(channel[0]), byte(channel[1]), byte(channel[2]), byte(channel[3]));
}

std::optional<SkinColor> ParseColorName(const std::string& name) {
    // Only plain words reach Qt, which would otherwise also accept its own "#..." forms and names with blanks.
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
        return std::nullopt;
    }
    const QColor color = QColor::fromString(QLatin1StringView(name.data(), static_cast<qsizetype>(name.size())));
    if (!color.isValid()) {
        return std::nullopt;
    }
    return color.rgba();
}

} // namespace

SkinColor ParseSkinColor(std::string_view text) {
    const std::string lower = AsciiLowerCase(std::string(Trim(text)));
    if (auto color = ParseHexColor(lower)) {
        return *color;
    }
    if (auto color = ParseFunctionalColor(lower)) {
        return *color;
    }
    // Unreadable text gives the same value as a colour written as fully transparent black, so
    // callers can't tell the two apart.
    return ParseColorName(lower).value_or(kTransparent);
}

FontStyles ParseFontStyle(std::string_view text) {
    // A plain, case-sensitive substring search: "bold italic" and "bolditalic" both set two flags,
    // "Bold" sets none.
    const auto has = [text](std::string_view word) { return text.find(word) != std::string_view::npos; };
    return FontStyles{has("bold"), has("italic"), has("underline"), has("strikeout")};
}

TextAlignment ParseAlignment(std::string_view text) {
    if (text == "left") {
        return TextAlignment::Left;
    }
    if (text == "right") {
        return TextAlignment::Right;
    }
    // Covers "center" but also empty, misspelt or capitalised text such as "Left".
    return TextAlignment::Center;
}

} // namespace pellmara
