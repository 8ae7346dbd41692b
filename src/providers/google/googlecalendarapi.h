#pragma once
// The two read requests of the Google Calendar API v3: the user's calendar list, and all events of one calendar with
// their pages merged into one document.

#include "platform/httpclient.h"
#include "providers/google/googlerequest.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace pellmara {

// An error answer of the Calendar API (or no answer at all, Status 0); the message is the whole answer text, or
// what failed when none came. An answer of an error status without a body keeps its status and Retry-After.
class GoogleApiError : public std::runtime_error {
public:
    GoogleApiError(const std::string& message, int status, std::string reason, std::string retryAfter)
        : std::runtime_error(message)
        , Status(status)
        , Reason(std::move(reason))
        , RetryAfter(std::move(retryAfter)) {}

    // No answer, a rate limit (429, 403 "rateLimitExceeded" or "userRateLimitExceeded") or a server error (5xx):
    // a fault that may pass if the same request is asked again later.
    bool Transient() const;
    // 410: the sync token is no longer valid; only a full sync helps.
    bool SyncTokenGone() const { return Status == 410; }
    bool Unauthorized() const { return Status == 401; }

    const int Status;
    const std::string Reason;     // the first "reason" of the answer's "errors", if any
    const std::string RetryAfter; // the answer's Retry-After value, if any
};

class GoogleCalendarApi {
public:
    // The most pages one events request follows by default; a server that never stops paging fails within seconds.
    static constexpr int kMaxPages = 100;

    // The calendar-list answer as received. Only its first page is used.
    std::string GetCalendarList();

    // Asked after a page failed with a transient error (attempt 1 for the first failure of that page): true asks for
    // the same page again, after whatever wait it chose; false (or unset) fails the request with that error.
    using PageRetry = std::function<bool(const GoogleApiError& error, int attempt)>;
    // Asked once per page when its answer is 401: true when the access token was renewed and the page may be asked
    // for again. A second 401 for the same page fails the request.
    using TokenRenewal = std::function<bool()>;

    // The calendar's events page by page, each checked and handed to onPage in order as the text received (a JSON
    // object whose "items" is an array: Google always sends it, so a page without it is a fault, never an empty
    // page). No request goes out once Limits.ShouldAbort says so. With a sync token only what changed since it is asked
    // for. Returns the last page's "nextSyncToken" (empty when it has none). The pages follow the bounds of GetEvents;
    // a failing page fails the request (after RetryPage and RenewToken had their say) with GoogleApiError for an error
    // answer or no answer, std::runtime_error for other faults.
    std::string GetEventPages(const std::string& calendarId, const std::string& syncToken,
                              const std::function<void(const std::string& page)>& onPage);

    // All events of the calendar: the first page's document, written with two-space indentation, whose "items" hold
    // the events of every page in page order; its other members are the first page's. Any failing page fails the
    // whole request; no page is asked for twice. The answers of all pages together may hold MaxEventsBytes at most.
    std::string GetEvents(const std::string& calendarId);

    // One request with the Authorization line and the given header lines; the answer's body whatever its status,
    // read as lines joined with CR LF line ends, the empty text when no answer came.
    std::string SendRequest(const std::string& method, const std::string& url, const std::vector<std::string>& headers);
    std::string SendRequest(const std::string& method, const std::string& url, const std::vector<std::string>& headers,
                            const RequestLimits& limits);

    // A calendar id as one URL path segment ("#" -> %23, "@" -> %40, and every other reserved character likewise).
    static std::string EscapeUrl(const std::string& calendarId);

    // Raises GoogleApiError for an empty answer (no answer came, or only a status) and an API error answer (a JSON
    // object with "error", or a rate limit or server error answer that is not JSON), whose message is then the whole
    // answer text; std::runtime_error for another answer that is not JSON.
    void CheckApiAnswer(const std::string& answer) const;

    std::string TokenType;
    std::string AccessToken;
    RequestLimits Limits;
    int MaxPages = kMaxPages;
    PageRetry RetryPage;
    TokenRenewal RenewToken;
    // Bounds the events of one sync: the store keeps their text, the cache about twice that; a stored file holds
    // them all (StoredGoogleEvents::kMaxFileBytes).
    std::size_t MaxEventsBytes = 60u * 1024u * 1024u;

private:
    // The answer's body as received; notes the status, Retry-After and what failed.
    std::string Exchange(const std::string& method, const std::string& url, const std::vector<std::string>& headers,
                         const RequestLimits& limits);
    std::string AuthorizationLine() const;
    nlohmann::ordered_json ParsedApiAnswer(const std::string& answer) const;
    struct ApiPage {
        std::string Text;
        std::string NextPageToken;
        std::string NextSyncToken;
    };
    ApiPage EventsPage(const std::string& url, const std::string& calendarId, const RequestLimits& limits,
                       std::size_t& received);
    // Checks an events answer as ParsedApiAnswer does, reading only its top level; the page's tokens.
    ApiPage CheckedEventsPage(std::string answer, const std::string& calendarId) const;
    HttpClient connection_;   // the pages of a sync follow each other over one connection
    std::string lastFailure_; // why the last request got no answer
    int lastStatus_ = 0;
    std::string lastRetryAfter_;
};

} // namespace pellmara
