#pragma once
// One request to a Google endpoint, as the OAuth client and the Calendar API requests send it.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace pellmara {

class HttpClient;

// Bounds of one request, so that a server that never answers or answers without end cannot hold a thread.
struct RequestLimits {
    std::chrono::milliseconds ConnectTimeout{15000};
    std::chrono::milliseconds Timeout{120000}; // the whole request
    std::size_t MaxAnswerBytes = 64u * 1024u * 1024u;
    // Polled while a request runs; true abandons it promptly (an answer not received).
    std::function<bool()> ShouldAbort;
};

struct GoogleAnswer {
    bool Received = false;     // false: no HTTP answer at all (refused, time-out, TLS failure, too large)
    std::string Text;          // the body, whatever the status; empty without an answer
    std::string FailureReason; // what failed when nothing was received
    int Status = 0;            // the HTTP status when received
    std::string RetryAfter;    // the answer's Retry-After value, empty when it has none
};

// Sends method to url over the client's connection with the header lines and a form body (content type
// "application/x-www-form-urlencoded", also for a request without a body); the body comes back as received. Never
// throws for a transport failure: that is an answer not received.
GoogleAnswer SendGoogleRequest(const HttpClient& client, const std::string& method, const std::string& url,
                               const std::vector<std::string>& headers, const std::string& body,
                               const RequestLimits& limits);
// The same over a connection of its own, the body with CR LF line ends.
GoogleAnswer SendGoogleRequest(const std::string& method, const std::string& url,
                               const std::vector<std::string>& headers, const std::string& body,
                               const RequestLimits& limits);

// The text read as lines and joined with CR LF line ends (a line break after every line).
std::string WithCrLfLineEnds(const std::string& text);

} // namespace pellmara
