#pragma once
// Turns the skin's fonts into Qt fonts.

#include "view/skinstyles.h"

#include <QFont>

namespace pellmara {

// The text height that a font size of 0 (or less) stands for.
inline constexpr int kDefaultFontSize = 12;

// The face, size (text height in pixels) and style of font.
QFont MakeQFont(const SkinFont& font);

// The Qt flag of a horizontal alignment.
int HorizontalFlag(TextAlignment align);

} // namespace pellmara
