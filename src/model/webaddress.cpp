#include "model/webaddress.h"

#include <algorithm>
#include <cctype>

namespace pellmara {

std::size_t WebAddressEnd(std::string_view text, std::size_t start) {
    constexpr std::string_view kStops = "\"'<>()[]{}`|\\^";
    std::size_t end = start;
    while (end < text.size()) {
        const auto byte = static_cast<unsigned char>(text[end]);
        if (byte <= 0x20 || byte >= 0x7f || kStops.find(text[end]) != std::string_view::npos) {
            break;
        }
        ++end;
    }
    while (end > start && std::string_view(".,;:!?").find(text[end - 1]) != std::string_view::npos) {
        --end;
    }
    return end;
}

bool StartsWithLowerCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}

} // namespace pellmara
