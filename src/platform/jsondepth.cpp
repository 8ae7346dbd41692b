#include "platform/jsondepth.h"

#include <cstring>

namespace pellmara {
namespace {

// Where the string opened just before `from` ends: its closing quote, or the end of the text. A quote after an odd
// run of backslashes is escaped. Strings are most of a document, and memchr crosses them many bytes at a time.
std::size_t StringEnd(std::string_view text, std::size_t from) {
    std::size_t at = from;
    while (at < text.size()) {
        const void* found = std::memchr(text.data() + at, '"', text.size() - at);
        if (found == nullptr) {
            return text.size();
        }
        const std::size_t quote = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        std::size_t backslashes = 0;
        while (quote - backslashes > from && text[quote - backslashes - 1] == '\\') {
            ++backslashes;
        }
        if (backslashes % 2 == 0) {
            return quote;
        }
        at = quote + 1;
    }
    return text.size();
}

} // namespace

void RequireJsonNesting(std::string_view text, const std::string& what, std::size_t limit) {
    std::size_t depth = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        switch (text[at]) {
        case '"':
            at = StringEnd(text, at + 1);
            break;
        case '[':
        case '{':
            if (++depth > limit) {
                throw JsonTooDeep(what + " nests arrays and objects more than " + std::to_string(limit) +
                                  " levels deep");
            }
            break;
        case ']':
        case '}':
            // Unbalanced closers are the parser's to report; they must not lower the count below zero.
            if (depth > 0) {
                --depth;
            }
            break;
        default:
            break;
        }
    }
}

} // namespace pellmara
