#pragma once
// The addresses of a CalDAV account: the server address the user typed, and the hrefs of the server's answers
// resolved against the address they answered. Only https:// addresses are ever formed.

#include <string>

namespace pellmara {

// The typed address as an https:// address: a bare host ("cal.example.org", "cal.example.org/dav") is tried as
// https://host. Throws std::invalid_argument for an empty text, another scheme (http:// included), an address with a
// user or password in it, or one with spaces.
std::string CalDavServerUrl(const std::string& typed);

// The href as an address: a full https:// address as it is, an absolute path on the base's server, a relative one
// against the base's folder. Throws std::invalid_argument for an href of another scheme.
std::string ResolveDavHref(const std::string& base, const std::string& href);

// "https://host[:port]" of an address: what may be named in a log or an error.
std::string DavOrigin(const std::string& url);

// The path of an address ("/" when it has none), without query or fragment.
std::string DavPath(const std::string& url);

} // namespace pellmara
