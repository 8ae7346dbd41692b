#pragma once
// Letter case of ASCII text: the outside formats the program reads (rule names, skin actions) ignore the case of
// ASCII letters only, whatever the locale.

#include <string>

namespace pellmara {

std::string AsciiUpperCase(std::string text);
std::string AsciiLowerCase(std::string text);

}  // namespace pellmara
