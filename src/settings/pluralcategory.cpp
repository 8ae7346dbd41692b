#include "settings/pluralcategory.h"

namespace pellmara {

namespace {

bool IsLanguage(std::string_view code, std::string_view language) {
    return code.starts_with(language) &&
           (code.size() == language.size() || code[language.size()] == '-' || code[language.size()] == '_');
}

// one: n % 10 = 1 and n % 100 != 11; few: n % 10 = 2..4 and n % 100 != 12..14; many: every other integer.
std::string_view RussianCategory(std::uint64_t count) {
    const std::uint64_t lastDigit = count % 10;
    const std::uint64_t lastTwo = count % 100;
    if (lastDigit == 1 && lastTwo != 11) {
        return "one";
    }
    if (lastDigit >= 2 && lastDigit <= 4 && (lastTwo < 12 || lastTwo > 14)) {
        return "few";
    }
    return "many";
}

} // namespace

std::string_view PluralCategoryOf(std::string_view language, std::int64_t count) {
    // The magnitude without negating the smallest value, which has no positive counterpart.
    const std::uint64_t magnitude =
        count < 0 ? static_cast<std::uint64_t>(-(count + 1)) + 1 : static_cast<std::uint64_t>(count);
    if (IsLanguage(language, "ru")) {
        return RussianCategory(magnitude);
    }
    return magnitude == 1 ? "one" : "other";
}

} // namespace pellmara
