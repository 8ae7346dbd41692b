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
    // The most pages one events request follows by default; a server that never stops paging fails within seconds.
    static constexpr int kMaxPages = 100;

    // The calendar-list answer as received. Only its first page is used.
    std::string GetCalendarList();

    // All events of the calendar: the first page's document, written with two-space indentation, whose "items" hold
    // the events of every page in page order; its other members are the first page's. Any failing page fails the
    // whole request; no page is asked for twice. The answers of all pages together may hold MaxEventsBytes at most.
    std::string GetEvents(const std::string& calendarId);

    // One request with the Authorization line and the given header lines; the answer's body whatever its status,
    // the empty text when no answer came.
    std::string SendRequest(const std::string& method, const std::string& url, const std::vector<std::string>& headers);
    std::string SendRequest(const std::string& method, const std::string& url, const std::vector<std::string>& headers,
                            const TRequestLimits& limits);

    // A calendar id as one URL path segment ("#" -> %23, "@" -> %40, and every other reserved character likewise).
    static std::string EscapeUrl(const std::string& calendarId);

    // Raises std::runtime_error for an empty answer (no answer came), an answer that is not JSON, and an API error
    // answer (a JSON object with "error"), whose message is then the whole answer text.
    void CheckApiAnswer(const std::string& answer) const;

    std::string TokenType;
    std::string AccessToken;
    TRequestLimits Limits;
    int MaxPages = kMaxPages;
    // Bounds the merged events document, which takes several times its text's size in memory.
    std::size_t MaxEventsBytes = 32u * 1024u * 1024u;

private:
    std::string AuthorizationLine() const;
    nlohmann::ordered_json ParsedApiAnswer(const std::string& answer) const;
    std::string lastFailure_; // why the last request got no answer
};

} // namespace pellmara
