/*
 * Translates the skin's font and alignment values into what Qt's painting calls take.
 */
#include "view/drawfont.h"

namespace pellmara {

QFont MakeQFont(const SkinFont& font) {
    QFont result(QString::fromStdString(font.Name));
    // A pixel size, unlike a point size, does not change with the screen's DPI; Qt refuses one of
    // 0 or less.
    result.setPixelSize(font.Size > 0 ? font.Size : kDefaultFontSize);
    result.setBold(font.Style.Bold);
    result.setItalic(font.Style.Italic);
    result.setUnderline(font.Style.Underline);
    result.setStrikeOut(font.Style.StrikeOut);
    return result;
}

int HorizontalFlag(TextAlignment align) {
    switch (align) {
    case TextAlignment::Right:
        return Qt::AlignRight;
    case TextAlignment::Center:
        return Qt::AlignHCenter;
    case TextAlignment::Left:
        break;
    }
    return Qt::AlignLeft;
}

} // namespace pellmara
