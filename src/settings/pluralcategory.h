#pragma once
// The CLDR plural category a whole number takes in a language, which picks the form of a text with that number.

#include <cstdint>
#include <string_view>

namespace pellmara {

// "one", "few", "many" or "other", by the CLDR cardinal rules for integers of the language of a locale code
// ("ru-ru"): Russian's rules for "ru", the English rule (1 is "one", every other number "other") for every other
// code. The sign of the count does not matter.
std::string_view PluralCategoryOf(std::string_view language, std::int64_t count);

} // namespace pellmara
