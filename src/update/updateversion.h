#pragma once
// Version texts as the program and the update manifest write them: whole numbers separated by dots ("1.0.0.10"),
// compared number by number, a missing number counting as 0 ("1.2" equals "1.2.0.0").

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace pellmara {

class VersionError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The numbers of a version text. Throws VersionError, naming the text, for an empty part, a part that is not
// all decimal digits, a number above 999999999 or more than 16 parts.
std::vector<std::uint32_t> ParseVersion(std::string_view text);

// Whether published names a later version than running. Throws VersionError when either is no version text.
bool IsNewerVersion(std::string_view running, std::string_view published);

} // namespace pellmara
