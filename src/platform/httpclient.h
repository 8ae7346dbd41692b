#pragma once
// HTTP(S) requests over libcurl with OpenSSL. TLS peers are always verified; the environment variable
// PELLMARA_CA_FILE (tests only) adds one trusted CA to the system's.

#include "platform/version.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellmara {

struct ByteRange {
    std::int64_t first = 0;
    std::optional<std::int64_t> last; // inclusive; open-ended when absent
};

struct HttpRequest {
    std::string method = "GET"; // GET, POST, HEAD, ...
    std::string url;
    std::vector<std::string> headers; // "Name: value" lines
    std::string contentType;          // sent as Content-Type when not empty
    std::string body;
    std::chrono::milliseconds connectTimeout{15000};
    std::chrono::milliseconds timeout{60000}; // the whole request
    std::optional<ByteRange> range;
    std::string userAgent = kUserAgent; // empty: none
    // Asks for a compressed answer (every encoding libcurl can decode); body and maxBodyBytes are the decoded bytes.
    bool acceptCompressed = false;
    std::size_t maxBodyBytes = 256u * 1024u * 1024u; // larger answers fail as a transport failure
    // When set, the body goes to it piece by piece as it arrives instead of into HttpResponse::body; false abandons
    // the transfer (a transport failure). maxBodyBytes bounds what it is given in all.
    std::function<bool(std::string_view piece)> bodySink;
    // Polled while the request runs; returning true abandons it promptly (a transport failure).
    std::function<bool()> shouldAbort;
};

struct HttpResponse {
    bool transportOk = false;         // false: no HTTP answer (refused, time-out, TLS failure, abandoned, too large)
    bool tlsFailure = false;          // no answer because the TLS handshake or the server's certificate failed
    int status = 0;                   // the HTTP status code when transportOk
    std::string resultText;           // the reason phrase, or what failed in transport
    std::vector<std::string> headers; // the final answer's header lines, without the status line
    std::string body;

    // The value of the first header of that name (case-insensitive), if any.
    std::optional<std::string> Header(const std::string& name) const;
};

// One client keeps its connection open between requests (HTTP keep-alive), so the pages of one sync, asked for one
// after the other, share one TLS connection. When the server has closed it, the next connection still reuses the CA
// store the client built (for a day), so a client kept for a worker's every pass reads the CA bundle once. A client
// serves one thread at a time.
class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(HttpClient&&) noexcept;
    HttpClient& operator=(HttpClient&&) noexcept;

    HttpResponse Send(const HttpRequest& request) const;

private:
    class Connection;
    mutable std::unique_ptr<Connection> connection_; // opened by the first request
};

// Frees the TLS library's state of the calling thread. A worker thread calls it after its last request, so that
// nothing of that state outlives the worker's reported end.
void ReleaseThreadNetworkState();

} // namespace pellmara
