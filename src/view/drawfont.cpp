#include "view/drawfont.h"

namespace pellmara {

QFont MakeQFont(const TDrawFont& font) {
    QFont result(QString::fromStdString(font.Name));
    result.setPixelSize(font.Size > 0 ? font.Size : kDefaultFontSize);
    result.setBold(font.Style.Bold);
    result.setItalic(font.Style.Italic);
    result.setUnderline(font.Style.Underline);
    result.setStrikeOut(font.Style.StrikeOut);
    return result;
}

int HorizontalFlag(TAlignment align) {
    switch (align) {
    case TAlignment::Right:
        return Qt::AlignRight;
    case TAlignment::Center:
        return Qt::AlignHCenter;
    case TAlignment::Left:
        break;
    }
    return Qt::AlignLeft;
}

} // namespace pellmara
