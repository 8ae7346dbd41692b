#pragma once
// The two read requests of the Google Calendar API v3: the user's calendar list, and all events of one calendar with
// their pages merged into one document.

#include "google/googlerequest.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace pellmara {

class TGoogleInquirer {
public:
    // The most pages one events request follows (a million events); a server that never stops paging fails.
    static constexpr int kMaxPages = 1000;

    // The calendar-list answer as received. Only its first page is used.
    std::string GetCalendarList();

    // All events of the calendar: the first page's document, written with two-space indentation, whose "items" hold
    // the events of every page in page order; its other members are the first page's. Any failing page fails the
    // whole request; no page is asked for twice.
    std::string GetEvents(const std::string& calendarId);

    // One request with the Authorization line and the given header lines; the answer's body whatever its status,
    // the empty text when no answer came.
    std::string SendRequest(const std::string& method, const std::string& url, const std::vector<std::string>& headers);

    // A calendar id as one URL path segment ("#" -> %23, "@" -> %40, and every other reserved character likewise).
    static std::string EscapeUrl(const std::string& calendarId);

    // Raises std::runtime_error for an empty answer (no answer came), an answer that is not JSON, and an API error
    // answer (a JSON object with "error"), whose message is then the whole answer text.
    void CheckApiAnswer(const std::string& answer) const;

    std::string TokenType;
    std::string AccessToken;
    TRequestLimits Limits;

private:
    std::string AuthorizationLine() const;
    nlohmann::ordered_json ParsedApiAnswer(const std::string& answer) const;
    std::string lastFailure_; // why the last request got no answer
};

} // namespace pellmara
