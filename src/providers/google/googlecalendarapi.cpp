#include "providers/google/googlecalendarapi.h"

#include "platform/endpoints.h"
#include "platform/jsondepth.h"
#include "platform/jsonscan.h"
#include "platform/log.h"
#include "platform/urlencoding.h"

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

std::string EventsUrl(const std::string& calendarId, const std::string& syncToken, const std::string& pageToken) {
    std::string url = GoogleApiUrl() + "/calendar/v3/calendars/" + GoogleCalendarApi::EscapeUrl(calendarId) +
                      "/events?maxResults=1000&singleEvents=false";
    if (!syncToken.empty()) {
        url += "&syncToken=" + EncodeQueryValue(syncToken);
    }
    if (!pageToken.empty()) {
        url += "&pageToken=" + EncodeQueryValue(pageToken);
    }
    return url;
}

// The first "reason" of an error answer's "errors"; empty when there is none.
std::string ErrorReason(const Document& answer) {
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

bool GoogleApiError::Transient() const {
    return Status == 0 || RateLimitOrServerError(Status) ||
           (Status == 403 && (Reason == "rateLimitExceeded" || Reason == "userRateLimitExceeded"));
}

std::string GoogleCalendarApi::EscapeUrl(const std::string& calendarId) {
    return EncodePathSegment(calendarId);
}

std::string GoogleCalendarApi::AuthorizationLine() const {
    return "Authorization: " + TokenType + " " + AccessToken;
}

std::string GoogleCalendarApi::SendRequest(const std::string& method, const std::string& url,
                                           const std::vector<std::string>& headers) {
    return SendRequest(method, url, headers, Limits);
}

std::string GoogleCalendarApi::SendRequest(const std::string& method, const std::string& url,
                                           const std::vector<std::string>& headers, const RequestLimits& limits) {
    return WithCrLfLineEnds(Exchange(method, url, headers, limits));
}

std::string GoogleCalendarApi::Exchange(const std::string& method, const std::string& url,
                                        const std::vector<std::string>& headers, const RequestLimits& limits) {
    // A worker told to stop sends nothing more, also between the pages of a listing.
    if (limits.ShouldAbort && limits.ShouldAbort()) {
        lastFailure_ = "request abandoned";
        lastStatus_ = 0;
        lastRetryAfter_.clear();
        return {};
    }
    GetLog().Debug(method + " " + url);
    GoogleAnswer answer = SendGoogleRequest(connection_, method, url, headers, {}, limits);
    lastFailure_ = answer.Received ? std::string() : answer.FailureReason;
    lastStatus_ = answer.Status;
    lastRetryAfter_ = answer.RetryAfter;
    return std::move(answer.Text);
}

void GoogleCalendarApi::CheckApiAnswer(const std::string& answer) const {
    ParsedApiAnswer(answer);
}

nlohmann::ordered_json GoogleCalendarApi::ParsedApiAnswer(const std::string& answer) const {
    if (answer.empty() && lastStatus_ != 0) {
        // A rate limit or an overloaded server often answers without a body; it still said when to come back.
        throw GoogleApiError("the Google Calendar API answered HTTP " + std::to_string(lastStatus_) + " without a body",
                             lastStatus_, {}, lastRetryAfter_);
    }
    if (answer.empty()) {
        throw GoogleApiError("no answer from the Google Calendar API" +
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
            throw GoogleApiError(message, lastStatus_, {}, lastRetryAfter_);
        }
        throw std::runtime_error(message);
    }
    if (document.is_object() && document.contains("error")) {
        throw GoogleApiError(WithCrLfLineEnds(answer), lastStatus_, ErrorReason(document), lastRetryAfter_);
    }
    return document;
}

std::string GoogleCalendarApi::GetCalendarList() {
    const std::string answer =
        SendRequest("GET", GoogleApiUrl() + "/calendar/v3/users/me/calendarList", {AuthorizationLine()});
    CheckApiAnswer(answer);
    return answer;
}

GoogleCalendarApi::ApiPage GoogleCalendarApi::CheckedEventsPage(std::string answer,
                                                                const std::string& calendarId) const {
    if (answer.empty()) {
        ParsedApiAnswer(answer);
    }
    RequireJsonNesting(answer, "the Google Calendar API's answer");
    const auto fault = [&calendarId](const std::string& what) {
        return std::runtime_error("the events of " + calendarId + " " + what);
    };
    JsonTextWalk walk;
    ApiPage page;
    bool hasItems = false;
    try {
        std::optional<ondemand::object> top = walk.TopObject(answer);
        if (!top) {
            ParsedApiAnswer(answer); // an error answer that is no object, or no JSON at all, fails as such
            throw fault("are no JSON object");
        }
        for (ondemand::field member : *top) {
            const std::string_view name = member.unescaped_key();
            ondemand::value value = member.value();
            if (name == "error") {
                ParsedApiAnswer(answer);
            } else if (name == "items") {
                // Google always sends the member, empty when nothing is listed: taking its absence for no events
                // would wipe the calendar on one odd answer.
                if (value.type() != ondemand::json_type::array) {
                    throw fault("carry \"items\" that is no array");
                }
                hasItems = true;
            } else if (name == "nextPageToken") {
                std::string_view token;
                if (value.get_string().get(token) != simdjson::SUCCESS) {
                    throw fault("carry a \"nextPageToken\" that is no string");
                }
                page.NextPageToken = token;
            } else if (name == "nextSyncToken") {
                std::string_view token;
                page.NextSyncToken = value.get_string().get(token) == simdjson::SUCCESS ? token : std::string_view();
            }
        }
    } catch (const simdjson::simdjson_error& error) {
        // The answer is no JSON: failing as ParsedApiAnswer does keeps the error's kind (a server error page is
        // passing); what simdjson found otherwise.
        ParsedApiAnswer(answer);
        throw fault(std::string("cannot be read: ") + error.what());
    }
    if (!hasItems) {
        throw fault("carry no \"items\"");
    }
    page.Text = std::move(answer);
    return page;
}

GoogleCalendarApi::ApiPage GoogleCalendarApi::EventsPage(const std::string& url, const std::string& calendarId,
                                                         const RequestLimits& limits, std::size_t& received) {
    bool renewed = false;
    int failures = 0;
    for (int attempt = 1;; ++attempt) {
        try {
            ApiPage page = CheckedEventsPage(Exchange("GET", url, {AuthorizationLine()}, limits), calendarId);
            received += page.Text.size();
            return page;
        } catch (const GoogleApiError& error) {
            if (attempt >= kMaxPageAttempts) {
                throw;
            }
            // An access token may die before its time (revoked, or the clock was off): one renewal per page.
            if (error.Unauthorized() && !renewed && RenewToken && RenewToken()) {
                renewed = true;
                continue;
            }
            if (!error.Transient() || !RetryPage || !RetryPage(error, ++failures)) {
                throw;
            }
        }
    }
}

std::string GoogleCalendarApi::GetEventPages(const std::string& calendarId, const std::string& syncToken,
                                             const std::function<void(const std::string& page)>& onPage) {
    // Each page is checked and handed on before the next is asked for, so memory follows the events; a page may only
    // fill what the earlier ones left of the bound.
    std::size_t received = 0;
    std::set<std::string> asked;
    std::string pageToken;
    while (true) {
        if (received >= MaxEventsBytes) {
            throw std::runtime_error("the events of " + calendarId + " run to more than " +
                                     std::to_string(MaxEventsBytes) + " bytes");
        }
        RequestLimits limits = Limits;
        limits.MaxAnswerBytes = std::min(Limits.MaxAnswerBytes, MaxEventsBytes - received);
        const ApiPage page = EventsPage(EventsUrl(calendarId, syncToken, pageToken), calendarId, limits, received);
        onPage(page.Text);
        if (page.NextPageToken.empty()) {
            return page.NextSyncToken;
        }
        if (!asked.insert(page.NextPageToken).second) {
            throw std::runtime_error("the events of " + calendarId + " name the page \"" + page.NextPageToken +
                                     "\" twice");
        }
        if (static_cast<int>(asked.size()) >= MaxPages) {
            throw std::runtime_error("the events of " + calendarId + " run to more than " + std::to_string(MaxPages) +
                                     " pages");
        }
        pageToken = page.NextPageToken;
    }
}

std::string GoogleCalendarApi::GetEvents(const std::string& calendarId) {
    Document merged;
    GetEventPages(calendarId, {}, [&](const std::string& text) {
        Document page = Document::parse(text);
        ItemsOf(page, calendarId); // a page without events may leave "items" out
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
