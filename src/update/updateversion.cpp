/*
 * Splits dotted version texts into numbers and compares them from the left, so that "1.10" is
 * newer than "1.9". IsNewerVersion parses both texts first, hence a bad one throws even where the
 * first number would decide.
 */
#include "update/updateversion.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace pellmara {

namespace {

constexpr std::size_t kMaxParts = 16;
constexpr std::size_t kMaxDigits = 9; // every such number fits 32 bits

std::uint32_t ParsePart(std::string_view part, std::string_view text) {
    // These tests make the unchecked from_chars below sound: at most nine digits give at most
    // 999999999, which a 32-bit number holds.
    if (part.empty() || part.size() > kMaxDigits ||
        !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        throw VersionError("not a version: \"" + std::string(text) + "\"");
    }
    std::uint32_t number = 0;
    std::from_chars(part.data(), part.data() + part.size(), number);
    return number;
}

} // namespace

std::vector<std::uint32_t> ParseVersion(std::string_view text) {
    std::vector<std::uint32_t> numbers;
    std::size_t start = 0;
    while (true) {
        if (numbers.size() == kMaxParts) {
            throw VersionError("a version of more than " + std::to_string(kMaxParts) + " parts: \"" +
                               std::string(text.substr(0, 80)) + "\"");
        }
        const std::size_t dot = text.find('.', start);
        // For "1.2" the first round takes "1" and moves start to 2, the second finds no dot and
        // takes the rest. A trailing dot leaves an empty last part, which ParsePart refuses.
        numbers.push_back(ParsePart(text.substr(start, dot == std::string_view::npos ? dot : dot - start), text));
        if (dot == std::string_view::npos) {
            return numbers;
        }
        start = dot + 1;
    }
}

bool IsNewerVersion(std::string_view running, std::string_view published) {
    const std::vector<std::uint32_t> current = ParseVersion(running);
    const std::vector<std::uint32_t> offered = ParseVersion(published);
    const std::size_t parts = std::max(current.size(), offered.size());
    for (std::size_t i = 0; i < parts; ++i) {
        const std::uint32_t a = i < current.size() ? current[i] : 0;
        const std::uint32_t b = i < offered.size() ? offered[i] : 0;
        if (a != b) {
            return b > a;
        }
    }
    return false;
}

} // namespace pellmara
