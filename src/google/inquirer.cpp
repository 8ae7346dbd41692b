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

std::string EventsUrl(const std::string& calendarId, const std::string& pageToken) {
    std::string url = GoogleApiUrl() + "/calendar/v3/calendars/" + TGoogleInquirer::EscapeUrl(calendarId) +
                      "/events?maxResults=1000&singleEvents=false";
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
    GetLog().Debug(method + " " + url);
    TGoogleAnswer answer = SendGoogleRequest(method, url, headers, {}, limits);
    lastFailure_ = answer.Received ? std::string() : answer.FailureReason;
    return std::move(answer.Text);
}

void TGoogleInquirer::CheckApiAnswer(const std::string& answer) const {
    ParsedApiAnswer(answer);
}

nlohmann::ordered_json TGoogleInquirer::ParsedApiAnswer(const std::string& answer) const {
    if (answer.empty()) {
        throw std::runtime_error("no answer from the Google Calendar API" +
                                 (lastFailure_.empty() ? std::string() : ": " + lastFailure_));
    }
    Document document;
    RequireJsonNesting(answer, "the Google Calendar API's answer");
    try {
        document = Document::parse(answer);
    } catch (const Document::parse_error& error) {
        throw std::runtime_error(std::string("the Google Calendar API answered with something other than JSON: ") +
                                 error.what());
    }
    if (document.is_object() && document.contains("error")) {
        throw std::runtime_error(answer);
    }
    return document;
}

std::string TGoogleInquirer::GetCalendarList() {
    const std::string answer =
        SendRequest("GET", GoogleApiUrl() + "/calendar/v3/users/me/calendarList", {AuthorizationLine()});
    CheckApiAnswer(answer);
    return answer;
}

std::string TGoogleInquirer::GetEvents(const std::string& calendarId) {
    // Each page is checked, parsed and released before the next is asked for, so memory follows the events; a page
    // may only fill what the earlier ones left of the bound.
    std::size_t received = 0;
    const auto page = [&](const std::string& token) {
        if (received >= MaxEventsBytes) {
            throw std::runtime_error("the events of " + calendarId + " run to more than " +
                                     std::to_string(MaxEventsBytes) + " bytes");
        }
        TRequestLimits limits = Limits;
        limits.MaxAnswerBytes = std::min(Limits.MaxAnswerBytes, MaxEventsBytes - received);
        const std::string answer = SendRequest("GET", EventsUrl(calendarId, token), {AuthorizationLine()}, limits);
        received += answer.size();
        Document document = ParsedApiAnswer(answer);
        if (!document.is_object()) {
            throw std::runtime_error("the events of " + calendarId + " are no JSON object");
        }
        return document;
    };

    Document merged = page({});
    Document::array_t& items = ItemsOf(merged, calendarId);
    std::string token = NextPageToken(merged, calendarId);
    std::set<std::string> asked;
    while (!token.empty()) {
        if (!asked.insert(token).second) {
            throw std::runtime_error("the events of " + calendarId + " name the page \"" + token + "\" twice");
        }
        if (static_cast<int>(asked.size()) >= MaxPages) {
            throw std::runtime_error("the events of " + calendarId + " run to more than " + std::to_string(MaxPages) +
                                     " pages");
        }
        Document next = page(token);
        Document::array_t& nextItems = ItemsOf(next, calendarId);
        items.insert(items.end(), std::make_move_iterator(nextItems.begin()), std::make_move_iterator(nextItems.end()));
        token = NextPageToken(next, calendarId);
    }
    return merged.dump(2);
}

} // namespace pellmara
