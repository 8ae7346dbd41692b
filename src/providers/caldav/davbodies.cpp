/*
 * Builds request bodies by joining strings, with no XML library. Property lists are fixed XML
 * written here and go in unescaped, while tokens and hrefs come from outside and pass through
 * Escaped. The properties asked for are those that the multistatus reader knows, so a new one must
 * be added in both places.
 */
#include "providers/caldav/davbodies.h"

namespace pellmara {
namespace {

constexpr const char* kHead = R"(<?xml version="1.0" encoding="utf-8"?>)";

// Enough for text between tags; quotes are left as they are, so the result does not suit an
// attribute value.
std::string Escaped(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// props may use the prefixes d, c, cs and a, which are declared here.
std::string Propfind(const std::string& props) {
    return std::string(kHead) +
           R"(<d:propfind xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav" )"
           R"(xmlns:cs="http://calendarserver.org/ns/" xmlns:a="http://apple.com/ns/ical/"><d:prop>)" +
           props + "</d:prop></d:propfind>";
}

} // namespace

std::string PrincipalPropfindBody() {
    return Propfind("<d:current-user-principal/><c:calendar-home-set/><d:resourcetype/>");
}

std::string CalendarsPropfindBody() {
    return Propfind("<d:resourcetype/><d:displayname/><a:calendar-color/><c:supported-calendar-component-set/>"
                    "<cs:getctag/><d:sync-token/>");
}

std::string CollectionTokensPropfindBody() {
    return Propfind("<cs:getctag/><d:sync-token/>");
}

// resourcetype lets ReadListing leave out collections inside this one.
std::string MemberTagsPropfindBody() {
    return Propfind("<d:resourcetype/><d:getetag/>");
}

// sync-level 1 limits the answer to direct members; an empty token leaves the token element empty,
// which asks for all of them.
std::string SyncCollectionBody(const std::string& syncToken) {
    return std::string(kHead) + R"(<d:sync-collection xmlns:d="DAV:"><d:sync-token>)" + Escaped(syncToken) +
           "</d:sync-token><d:sync-level>1</d:sync-level><d:prop><d:getetag/></d:prop></d:sync-collection>";
}

std::string MultigetBody(const std::vector<std::string>& hrefs) {
    std::string body = std::string(kHead) +
                       R"(<c:calendar-multiget xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">)"
                       "<d:prop><d:getetag/><c:calendar-data/></d:prop>";
    for (const std::string& href : hrefs) {
        body += "<d:href>" + Escaped(href) + "</d:href>";
    }
    return body + "</c:calendar-multiget>";
}

} // namespace pellmara
