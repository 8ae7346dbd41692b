#include "platform/jsondepth.h"

namespace pellmara {

void RequireJsonNesting(std::string_view text, const std::string& what, std::size_t limit) {
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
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
