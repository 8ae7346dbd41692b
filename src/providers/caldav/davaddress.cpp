/*
 * Cuts and joins addresses as plain text, without percent-decoding. PathStart is the common base:
 * DavOrigin is what stands before it, DavPath what follows up to a query or fragment, and
 * ResolveDavHref puts the origin or folder of the base before an href that is no full address.
 */
#include "providers/caldav/davaddress.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace pellmara {
namespace {

constexpr std::string_view kHttps = "https://";

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool HasHttpsScheme(const std::string& url) {
    return Lower(url.substr(0, kHttps.size())) == kHttps;
}

// Where the path starts: after "https://host[:port]".
std::size_t PathStart(const std::string& url) {
    const std::size_t host = url.find("://");
    const std::size_t from = host == std::string::npos ? 0 : host + 3;
    const std::size_t path = url.find_first_of("/?#", from);
    return path == std::string::npos ? url.size() : path;
}

} // namespace

std::string CalDavServerUrl(const std::string& typed) {
    std::string text = typed;
    const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), space));
    // base() of the reverse iterator points just after the last character that is no space.
    text.erase(std::find_if_not(text.rbegin(), text.rend(), space).base(), text.end());
    if (text.empty()) {
        throw std::invalid_argument("no server address");
    }
    if (std::any_of(text.begin(), text.end(), space)) {
        throw std::invalid_argument("the server address holds a space");
    }
    if (text.find("://") == std::string::npos) {
        text = std::string(kHttps) + text;
    } else if (!HasHttpsScheme(text)) {
        throw std::invalid_argument("the server address is not https://");
    }
    const std::string authority = text.substr(kHttps.size(), PathStart(text) - kHttps.size());
    if (authority.empty()) {
        throw std::invalid_argument("the server address names no host");
    }
    // Looked for in the host part alone; an @ in the path is allowed.
    if (authority.find('@') != std::string::npos) {
        // The password goes in its own field, never into an address that may be logged.
        throw std::invalid_argument("the server address holds a user name");
    }
    return text;
}

std::string ResolveDavHref(const std::string& base, const std::string& href) {
    if (href.find("://") != std::string::npos) {
        if (!HasHttpsScheme(href)) {
            throw std::invalid_argument("the server names an address that is not https://: " + DavOrigin(href));
        }
        return href;
    }
    // Must stand before the test for one slash, which "//host/dav" would pass too.
    if (href.starts_with("//")) {
        return "https:" + href;
    }
    if (href.starts_with("/")) {
        return DavOrigin(base) + href;
    }
    std::string folder = base.substr(0, base.find_first_of("?#", PathStart(base)));
    folder = folder.substr(0, std::max(folder.rfind('/') + 1, PathStart(folder)));
    return (folder.size() == PathStart(folder) ? folder + "/" : folder) + href;
}

std::string DavOrigin(const std::string& url) {
    return url.substr(0, PathStart(url));
}

std::string DavPath(const std::string& url) {
    const std::size_t start = PathStart(url);
    // With a query right after the host, the path starts and ends at the question mark; it is
    // empty, and "/" is returned.
    const std::size_t end = url.find_first_of("?#", start);
    const std::string path = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return path.empty() ? "/" : path;
}

} // namespace pellmara
