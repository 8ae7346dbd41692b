/*
 * Reads calendars through the Google Calendar API and turns failed answers into exceptions.
 * Requests go through Exchange, which remembers the status, failure reason and retry hint for
 * ParsedApiAnswer, so an answer has to be parsed before the next request is sent. EventsPage wraps
 * the two in a retry loop for one page. GetEventPages follows the page tokens within bounds on
 * bytes and pages and gives each page to a callback, with which GetEvents merges them into one
 * text. The token fields must be filled first, as the authorization line is built from them.
 */
#include "google/inquirer.h"

#include "google/urlencoding.h"
#include "platform/endpoints.h"
#include "platform/jsondepth.h"
#include "platform/log.h"

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

namespace pellmara {
namespace {

using Document = nlohmann::ordered_json;

// A page is asked for at most this often, however the retry policy answers.
constexpr int kMaxPageAttempts = 12;

// Empty tokens are left out: the first page of a full fetch has neither, and a later page repeats
// the sync token next to its page token. With singleEvents=false a recurring event comes as one
// entry with its rule, not as one entry per occurrence.
std::string EventsUrl(const std::string& calendarId, const std::string& syncToken, const std::string& pageToken) {
    std::string url = GoogleApiUrl() + "/calendar/v3/calendars/" + TGoogleInquirer::EscapeUrl(calendarId) +
                      "/events?maxResults=1000&singleEvents=false";
    if (!syncToken.empty()) {
        url += "&syncToken=" + EncodeQueryValue(syncToken);
    }
    if (!pageToken.empty()) {
        url += "&pageToken=" + EncodeQueryValue(pageToken);
    }
    return url;
}

// The page's "nextPageToken"; empty when absent.
std::string NextPageToken(const Document& page, const std::string& calendarId) {
    const auto token = page.find("nextPageToken");
    if (token == page.end()) {
        return {};
    }
    if (!token->is_string()) {
        throw std::runtime_error("the events of " + calendarId + " carry a \"nextPageToken\" that is no string");
    }
    return token->get<std::string>();
}

// The last page's "nextSyncToken"; empty when absent or no string.
std::string NextSyncToken(const Document& page) {
    const auto token = page.find("nextSyncToken");
    return token != page.end() && token->is_string() ? token->get<std::string>() : std::string();
}

// The first "reason" of an error answer's "errors"; empty when there is none.
std::string ErrorReason(const Document& answer) {
    // The caller must have checked that "error" is present, as the const operator[] may not be
    // used with a missing key. {"error":{"errors":[{"reason":"rateLimitExceeded"}]}} gives
    // "rateLimitExceeded"; {"error":"denied"} gives the empty text.
    const Document& error = answer["error"];
    if (!error.is_object() || !error.contains("errors") || !error["errors"].is_array() || error["errors"].empty()) {
        return {};
    }
    const Document& first = error["errors"][0];
    return first.is_object() && first.contains("reason") && first["reason"].is_string()
               ? first["reason"].get<std::string>()
               : std::string();
}

bool RateLimitOrServerError(int status) {
    return status == 429 || status >= 500;
}

// Changes the page: operator[] adds a missing "items" as null, which then becomes an empty array,
// so callers can append without checking.
Document::array_t& ItemsOf(Document& page, const std::string& calendarId) {
    Document& items = page["items"]; // a page without events may leave it out
    if (items.is_null()) {
        items = Document::array();
    }
    if (!items.is_array()) {
        throw std::runtime_error("the events of " + calendarId + " carry \"items\" that is no array");
    }
    return items.get_ref<Document::array_t&>();
}

} // namespace

// Status 0 stands for no answer at all. A 403 counts only with a rate-limit reason, so a 403
// "forbidden" is final. A 401 is not transient either; EventsPage handles it through RenewToken.
bool EGoogleApiError::Transient() const {
    return Status == 0 || RateLimitOrServerError(Status) ||
           (Status == 403 && (Reason == "rateLimitExceeded" || Reason == "userRateLimitExceeded"));
}

std::string TGoogleInquirer::EscapeUrl(const std::string& calendarId) {
    return EncodePathSegment(calendarId);
}

std::string TGoogleInquirer::AuthorizationLine() const {
    return "Authorization: " + TokenType + " " + AccessToken;
}

std::string TGoogleInquirer::SendRequest(const std::string& method, const std::string& url,
                                         const std::vector<std::string>& headers) {
    return SendRequest(method, url, headers, Limits);
}

std::string TGoogleInquirer::SendRequest(const std::string& method, const std::string& url,
                                         const std::vector<std::string>& headers, const TRequestLimits& limits) {
    return WithCrLfLineEnds(Exchange(method, url, headers, limits));
}

std::string TGoogleInquirer::Exchange(const std::string& method, const std::string& url,
                                      const std::vector<std::string>& headers, const TRequestLimits& limits) {
    GetLog().Debug(method + " " + url);
    TGoogleAnswer answer = SendGoogleRequest(connection_, method, url, headers, {}, limits);
    lastFailure_ = answer.Received ? std::string() : answer.FailureReason;
    lastStatus_ = answer.Status;
    lastRetryAfter_ = answer.RetryAfter;
    return std::move(answer.Text);
}

void TGoogleInquirer::CheckApiAnswer(const std::string& answer) const {
    // The document is dropped; the call is made for the exceptions it throws.
    ParsedApiAnswer(answer);
}

nlohmann::ordered_json TGoogleInquirer::ParsedApiAnswer(const std::string& answer) const {
    if (answer.empty()) {
        throw EGoogleApiError("no answer from the Google Calendar API" +
                                  (lastFailure_.empty() ? std::string() : ": " + lastFailure_),
                              0, {}, {});
    }
    Document document;
    RequireJsonNesting(answer, "the Google Calendar API's answer");
    try {
        document = Document::parse(answer);
    } catch (const Document::parse_error& error) {
        const std::string message = "the Google Calendar API answered with something other than JSON (HTTP " +
                                    std::to_string(lastStatus_) + "): " + error.what();
        // A proxy's or load balancer's error page is as passing as Google's own error answer.
        if (RateLimitOrServerError(lastStatus_)) {
            throw EGoogleApiError(message, lastStatus_, {}, lastRetryAfter_);
        }
        throw std::runtime_error(message);
    }
    // The body decides, not the status: a JSON answer without "error" is returned whatever the
    // status was.
    if (document.is_object() && document.contains("error")) {
        throw EGoogleApiError(WithCrLfLineEnds(answer), lastStatus_, ErrorReason(document), lastRetryAfter_);
    }
    return document;
}

std::string TGoogleInquirer::GetCalendarList() {
    const std::string answer =
        SendRequest("GET", GoogleApiUrl() + "/calendar/v3/users/me/calendarList", {AuthorizationLine()});
    CheckApiAnswer(answer);
    return answer;
}

// Asks for one page until it succeeds or a failure is final. Only an EGoogleApiError can lead to
// another attempt; a page that is no object fails at once. The size is added to received after the
// checks, so failed attempts do not use up the bound.
Document TGoogleInquirer::EventsPage(const std::string& url, const std::string& calendarId,
                                     const TRequestLimits& limits, std::size_t& received) {
    bool renewed = false;
    int failures = 0;
    for (int attempt = 1;; ++attempt) {
        try {
            // The header is rebuilt on each attempt, so a token that RenewToken has put into
            // AccessToken is used by the next one.
            const std::string answer = Exchange("GET", url, {AuthorizationLine()}, limits);
            Document document = ParsedApiAnswer(answer);
            if (!document.is_object()) {
                throw std::runtime_error("the events of " + calendarId + " are no JSON object");
            }
            received += answer.size();
            return document;
        } catch (const EGoogleApiError& error) {
            if (attempt >= kMaxPageAttempts) {
                throw;
            }
            // An access token may die before its time (revoked, or the clock was off): one renewal per page.
            if (error.Unauthorized() && !renewed && RenewToken && RenewToken()) {
                renewed = true;
                continue;
            }
            // failures counts just the attempts put to RetryPage: a renewed 401 followed by a 503
            // calls it with 1, although this is attempt 2. A second 401 is thrown here, and so is
            // the first transient failure when RetryPage is not set.
            if (!error.Transient() || !RetryPage || !RetryPage(error, ++failures)) {
                throw;
            }
        }
    }
}

std::string TGoogleInquirer::GetEventPages(const std::string& calendarId, const std::string& syncToken,
                                           const std::function<void(Document& page)>& onPage) {
    // Each page is checked, parsed and handed on before the next is asked for, so memory follows the events; a page
    // may only fill what the earlier ones left of the bound.
    std::size_t received = 0;
    std::set<std::string> asked;
    std::string pageToken;
    while (true) {
        if (received >= MaxEventsBytes) {
            throw std::runtime_error("the events of " + calendarId + " run to more than " +
                                     std::to_string(MaxEventsBytes) + " bytes");
        }
        TRequestLimits limits = Limits;
        // With a bound of 32 MiB and 30 MiB received, the next page may take 2 MiB. The check
        // above keeps this unsigned subtraction from wrapping round.
        limits.MaxAnswerBytes = std::min(Limits.MaxAnswerBytes, MaxEventsBytes - received);
        Document page = EventsPage(EventsUrl(calendarId, syncToken, pageToken), calendarId, limits, received);
        ItemsOf(page, calendarId);
        // Both tokens are read before onPage, which may move the page's contents away, as
        // GetEvents does.
        const std::string next = NextPageToken(page, calendarId);
        const std::string nextSync = NextSyncToken(page);
        // The page is handed on before the checks below, so a caller can hold some pages when this
        // throws and must not take them for the whole calendar.
        onPage(page);
        if (next.empty()) {
            return nextSync;
        }
        if (!asked.insert(next).second) {
            throw std::runtime_error("the events of " + calendarId + " name the page \"" + next + "\" twice");
        }
        // Page n adds the n-th token. With MaxPages at 100 the hundredth page is still read, and
        // the request fails only if that page names another.
        if (static_cast<int>(asked.size()) >= MaxPages) {
            throw std::runtime_error("the events of " + calendarId + " run to more than " + std::to_string(MaxPages) +
                                     " pages");
        }
        pageToken = next;
    }
}

std::string TGoogleInquirer::GetEvents(const std::string& calendarId) {
    Document merged;
    GetEventPages(calendarId, {}, [&](Document& page) {
        // A page is an object and so never null, which makes a null merged the mark of the first
        // page. Pages of 1000, 1000 and 5 events end as 2005 items.
        if (merged.is_null()) {
            merged = std::move(page);
            return;
        }
        Document::array_t& items = ItemsOf(merged, calendarId);
        Document::array_t& pageItems = ItemsOf(page, calendarId);
        items.insert(items.end(), std::make_move_iterator(pageItems.begin()), std::make_move_iterator(pageItems.end()));
    });
    return merged.dump(2);
}

} // namespace pellmara
