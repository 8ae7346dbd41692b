#pragma once
// WebDAV answers as CalDAV servers send them: a multistatus (RFC 4918) of PROPFIND, of a sync-collection REPORT
// (RFC 6578) and of a calendar-multiget (RFC 4791), and the error body of a failed precondition. Elements are matched
// by namespace and local name, whatever prefixes the server chose. Qt-free, on libxml2.
//
// The text is checked against its bounds before and while it is read: a document type declaration is refused (no
// entities, no DTD, nothing fetched from the network), as are texts over kMaxDavAnswerBytes, elements nested deeper
// than kMaxDavXmlDepth and more than kMaxDavResponses responses.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pellmara {

// What failed in reading a WebDAV answer, with the bound or the parser's message.
class DavError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::size_t kMaxDavAnswerBytes = 64u * 1024u * 1024u;
inline constexpr int kMaxDavXmlDepth = 32;
inline constexpr std::size_t kMaxDavResponses = 100'000;

// One response of a multistatus: the resource's href as the server wrote it, and the properties it answered with
// 200 (a property in a propstat of another status reads as absent).
struct DavResource {
    std::string Href;
    int Status = 0; // the response's own status (404 for a member gone from a sync-collection); 0 when it has none
    std::string DisplayName;
    std::string CalendarColor; // Apple's calendar-color, as written ("#3A87ADFF")
    std::string ETag;
    std::string CTag; // CalendarServer's getctag
    std::string SyncToken;
    std::string CalendarData;
    std::string CurrentUserPrincipal;    // the href inside current-user-principal
    std::string CalendarHomeSet;         // the first href inside calendar-home-set
    bool IsCollection = false;           // resourcetype holds DAV:collection
    bool IsCalendar = false;             // resourcetype holds CalDAV's calendar
    bool HasComponentSet = false;        // supported-calendar-component-set was answered
    std::vector<std::string> Components; // its comp names ("VEVENT", "VTODO"), as written

    // Whether the collection may hold events: it names VEVENT, or the server left the set out (all kinds allowed).
    bool HoldsEvents() const;
};

struct DavMultistatus {
    std::vector<DavResource> Responses;
    std::string SyncToken; // the multistatus' own sync-token (a sync-collection REPORT)
};

// Throws DavError for a text that is not a well-formed multistatus within the bounds.
DavMultistatus ReadDavMultistatus(std::string_view text);

// The local names of the conditions a DAV:error body names ("valid-sync-token"); none for any other text.
std::vector<std::string> ReadDavErrorConditions(std::string_view text);

// The code of an HTTP status line ("HTTP/1.1 404 Not Found" is 404); 0 for a line that is none.
int DavStatusCode(std::string_view line);

} // namespace pellmara
