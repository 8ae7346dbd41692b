#pragma once
// Percent-encoding of the values the program puts into URLs and form bodies, so that no value can add or change a
// parameter or a path segment.

#include <string>

namespace pellmara {

// A query or form value: every byte except the unreserved characters (A-Z a-z 0-9 - . _ ~) and ":" and "/" is
// percent-encoded, so URIs stay readable while "&", "=", "+", "#", "?" and "%" cannot break out of the value.
std::string EncodeQueryValue(const std::string& value);

// One URL path segment: every byte except the unreserved characters is percent-encoded ("#" -> %23, "@" -> %40,
// "/" -> %2F).
std::string EncodePathSegment(const std::string& value);

// The reverse of either, for values the program receives ("+" stands for a blank, as in forms). Throws
// std::invalid_argument for a "%" that is not followed by two hexadecimal digits.
std::string DecodeQueryValue(const std::string& value);

// The host (with its port) of an absolute address, what may be named to the user: no user name or password, path or
// query. Empty when the text has no "scheme://".
std::string UrlHost(const std::string& url);

} // namespace pellmara
