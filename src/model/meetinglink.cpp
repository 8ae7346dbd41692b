#include "model/meetinglink.h"

#include "model/webaddress.h"
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace pellmara {

namespace {

constexpr std::string_view kScheme = "https://";

enum class HostMatch {
    Exact,          // the host itself only
    WithSubdomains, // the host and any host under it (us02web.zoom.us)
    SubdomainsOnly  // only hosts under it: a company's own site of the service (acme.webex.com)
};

struct MeetingService {
    std::string_view Host;
    HostMatch Match;
    // A meeting's path starts with one of these and goes on past it.
    std::array<std::string_view, 5> Paths;
};

constexpr MeetingService kServices[] = {
    {"meet.google.com", HostMatch::Exact, {"/"}},
    {"zoom.us", HostMatch::WithSubdomains, {"/j/", "/my/", "/w/", "/s/", "/wc/join/"}},
    {"zoomgov.com", HostMatch::WithSubdomains, {"/j/", "/my/", "/w/", "/s/", "/wc/join/"}},
    {"teams.microsoft.com", HostMatch::Exact, {"/l/meetup-join/", "/meet/"}},
    {"teams.live.com", HostMatch::Exact, {"/meet/"}},
    {"meet.jit.si", HostMatch::Exact, {"/"}},
    {"webex.com", HostMatch::SubdomainsOnly, {"/"}},
};

bool HostMatches(std::string_view host, const MeetingService& service) {
    if (host == service.Host) {
        return service.Match != HostMatch::SubdomainsOnly;
    }
    if (service.Match == HostMatch::Exact || host.size() <= service.Host.size() + 1) {
        return false;
    }
    return host.ends_with(service.Host) && host[host.size() - service.Host.size() - 1] == '.';
}

bool PathMatches(std::string_view path, const MeetingService& service) {
    return std::any_of(service.Paths.begin(), service.Paths.end(), [path](std::string_view prefix) {
        return !prefix.empty() && path.size() > prefix.size() && path.starts_with(prefix);
    });
}

// A host made only of ASCII letters, digits, dots and hyphens, lower-cased; empty for any other (a user name, a port,
// an escape or a non-ASCII look-alike).
std::string PlainHost(std::string_view authority) {
    std::string host;
    for (const char c : authority) {
        const auto byte = static_cast<unsigned char>(c);
        if (!std::isalnum(byte) && c != '.' && c != '-') {
            return {};
        }
        host += static_cast<char>(std::tolower(byte));
    }
    return host;
}

// Whether the address (after its scheme) leads to a meeting of a known service.
bool IsMeetingAddress(std::string_view rest) {
    const std::size_t hostEnd = std::min(rest.find_first_of("/?#"), rest.size());
    const std::string host = PlainHost(rest.substr(0, hostEnd));
    std::string_view path = rest.substr(hostEnd);
    path = path.substr(0, std::min(path.find_first_of("?#"), path.size()));
    return !host.empty() && std::any_of(std::begin(kServices), std::end(kServices), [&](const MeetingService& service) {
        return HostMatches(host, service) && PathMatches(path, service);
    });
}

std::string WithoutAmpersandEntities(std::string_view text) {
    constexpr std::string_view kEntity = "&amp;";
    std::string result;
    std::size_t from = 0;
    for (std::size_t at = text.find(kEntity); at != std::string_view::npos; at = text.find(kEntity, from)) {
        result.append(text.substr(from, at - from)).append("&");
        from = at + kEntity.size();
    }
    return result.append(text.substr(from));
}

} // namespace

std::string FindMeetingLink(std::string_view text) {
    // Thousands of descriptions are searched per request: only a "://" is looked at closely.
    constexpr std::string_view kSeparator = "://";
    constexpr std::size_t kSchemeName = kScheme.size() - kSeparator.size();
    for (std::size_t found = text.find(kSeparator, kSchemeName); found != std::string_view::npos;
         found = text.find(kSeparator, found + 1)) {
        const std::size_t at = found - kSchemeName;
        if (!AsciiStartsWithIgnoringCase(text.substr(at), kScheme)) {
            continue;
        }
        const std::size_t restStart = at + kScheme.size();
        const std::string rest =
            WithoutAmpersandEntities(text.substr(restStart, WebAddressEnd(text, restStart) - restStart));
        if (IsMeetingAddress(rest)) {
            return std::string(kScheme) + rest;
        }
    }
    return {};
}

std::string MeetingLink(const CalendarEvent& event) {
    for (const std::string* source : {&event.HangoutLink, &event.ConferenceLink, &event.Location, &event.Description}) {
        if (std::string link = FindMeetingLink(*source); !link.empty()) {
            return link;
        }
    }
    return {};
}

} // namespace pellmara
