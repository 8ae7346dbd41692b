#pragma once
// JSON text written directly, where building a JSON value first would cost more than the text itself.

#include <string>
#include <string_view>

namespace pellmara {

// Appends the text as a JSON string, quotes included: '"' and '\' escaped, control characters below 32 as \b, \f,
// \n, \r, \t or \u00XX, well-formed UTF-8 passed through unchanged. A byte that is no part of a well-formed UTF-8
// sequence is written as U+FFFD, so the result is always valid JSON.
void AppendJsonString(std::string& out, std::string_view text);

} // namespace pellmara
