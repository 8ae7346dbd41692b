#pragma once
// The date form of HTTP header values (Retry-After, Last-Modified).

#include <cstdint>
#include <optional>
#include <string>

namespace pellmara {

// The instant of an HTTP date as UTC seconds since 1970, in any of the three forms a recipient must accept:
// "Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT" (a two-digit year below 70 is 20yy) and
// "Sun Nov  6 08:49:37 1994". Nothing for any other text or an impossible date or time.
std::optional<std::int64_t> HttpDateToUtcSeconds(const std::string& text);

} // namespace pellmara
