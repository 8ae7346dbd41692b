#pragma once
// The localized texts as the widgets take them.

#include "settings/translations.h"

#include <QString>
#include <string>

namespace pellmara {

inline QString UiText(const Translations& localization, const char* name) {
    return QString::fromStdString(localization.Translate(name));
}

inline QString UiText(const Translations& localization, const char* name, const std::string& value) {
    return QString::fromStdString(FormatText(localization.Translate(name), value));
}

} // namespace pellmara
