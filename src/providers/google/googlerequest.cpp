/*
 * Builds an HTTP request from the arguments and limits, sends it and reduces the response to a
 * GoogleAnswer. The overload with a client leaves the body untouched; the other makes a client for
 * just one request, delegates to the first and then rewrites the line ends.
 */
#include "providers/google/googlerequest.h"

#include "platform/httpclient.h"

namespace pellmara {

// Accepts CR, LF and CR LF as line ends. "a\nb" becomes "a\r\nb\r\n", "a\n" becomes "a\r\n"
// without an extra empty line, and the empty text stays empty.
std::string WithCrLfLineEnds(const std::string& text) {
    std::string joined;
    joined.reserve(text.size() + text.size() / 64 + 2);
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
        std::size_t lineEnd = text.find_first_of("\r\n", lineStart);
        if (lineEnd == std::string::npos) {
            lineEnd = text.size();
        }
        joined.append(text, lineStart, lineEnd - lineStart);
        joined += "\r\n";
        // Steps over the LF of a CR LF pair; counted as two breaks, "a\r\nb" would gain an empty
        // line.
        if (lineEnd < text.size() && text[lineEnd] == '\r' && lineEnd + 1 < text.size() && text[lineEnd + 1] == '\n') {
            ++lineEnd;
        }
        lineStart = lineEnd + 1;
    }
    return joined;
}

GoogleAnswer SendGoogleRequest(const HttpClient& client, const std::string& method, const std::string& url,
                               const std::vector<std::string>& headers, const std::string& body,
                               const RequestLimits& limits) {
    HttpRequest request;
    request.method = method;
    request.url = url;
    request.headers = headers;
    request.contentType = "application/x-www-form-urlencoded";
    request.body = body;
    request.connectTimeout = limits.ConnectTimeout;
    request.timeout = limits.Timeout;
    request.maxBodyBytes = limits.MaxAnswerBytes;
    request.shouldAbort = limits.ShouldAbort;
    request.acceptCompressed = true;
    HttpResponse response = client.Send(request);
    // Only a transport failure counts as not received; an HTTP error status is passed on with its
    // body for the caller to judge.
    if (!response.transportOk) {
        return {false, {}, response.resultText, 0, {}};
    }
    return {true, std::move(response.body), {}, response.status, response.Header("Retry-After").value_or("")};
}

GoogleAnswer SendGoogleRequest(const std::string& method, const std::string& url,
                               const std::vector<std::string>& headers, const std::string& body,
                               const RequestLimits& limits) {
    const HttpClient client;
    GoogleAnswer answer = SendGoogleRequest(client, method, url, headers, body, limits);
    answer.Text = WithCrLfLineEnds(answer.Text);
    return answer;
}

} // namespace pellmara
