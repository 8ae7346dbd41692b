/*
 * Scans forward to the first byte that ends the address, then steps back over closing punctuation.
 */
#include "model/webaddress.h"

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
    // Only trailing marks go: "a.b/c?d=1)." stops at the bracket, and "a.b/c?d=1." loses its last
    // dot.
    while (end > start && std::string_view(".,;:!?").find(text[end - 1]) != std::string_view::npos) {
        --end;
    }
    return end;
}

} // namespace pellmara
