#pragma once
// The value forms of skin.json: colours, font styles and alignments. Pure text-to-value functions.

#include <QRgb>
#include <cstdint>
#include <string_view>

namespace pellmara {

// A colour as unpremultiplied ARGB, the form QColor::fromRgba takes.
using SkinColor = QRgb;

// Horizontal text alignment about an anchor point or within a box.
enum class TextAlignment : std::int32_t { Left = 0, Right = 1, Center = 2 };

struct FontStyles {
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;

    bool operator==(const FontStyles&) const = default;
};

// Accepts, case-insensitively and with blanks around ignored: 8 hex digits RRGGBBAA, 6 digits RRGGBB, 3 digits RGB
// and 4 digits RGBA (each digit doubled), each with an optional leading "#"; CSS colour names and "transparent";
// rgb(...) and rgba(...) with comma- or blank-separated numbers or percentages. Any other text is fully transparent.
SkinColor ParseSkinColor(std::string_view text);

// Each of the words "bold", "italic", "underline" and "strikeout" found anywhere in the text, case-sensitively,
// adds that style.
FontStyles ParseFontStyle(std::string_view text);

// Exactly "left" or "right"; anything else centres.
TextAlignment ParseAlignment(std::string_view text);

} // namespace pellmara
