#pragma once
// The requests of one CalDAV account, over the project's HTTP client (one kept-open connection) with the account's
// user name and password as HTTP Basic credentials. Redirects are followed to https:// addresses only; the
// credentials go only into the Authorization header, never into an address, a log or an error text.
//
// Writing is not done yet; a PUT with If-Match would be one more method over Send.

#include "platform/httpclient.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace pellmara {

struct DavCredentials {
    std::string User;
    std::string Password;
    bool operator==(const DavCredentials&) const = default;
};

struct DavAnswer {
    bool Reached = false;    // an HTTP answer came
    bool TlsFailure = false; // not Reached because TLS failed (the certificate, the handshake)
    int Status = 0;
    std::string Body;
    std::string Url;        // the address that answered, after redirects
    std::string RetryAfter; // the server's Retry-After, if it sent one
    std::string Error;      // what failed when not Reached, or the redirect refused; names the server's origin alone
};

class DavSession {
public:
    // shouldAbort is polled while a request runs.
    DavSession(DavCredentials credentials, std::function<bool()> shouldAbort,
               std::chrono::milliseconds timeout = kRequestTimeout);

    // PROPFIND or REPORT with the Depth header and an XML body; a 3xx with a Location is followed up to
    // kMaxRedirects times with the same method and body, to https:// addresses only.
    DavAnswer Send(const std::string& method, const std::string& url, int depth, const std::string& body);

    // What this session sent and received so far: requests, and the bytes of their bodies and header lines.
    int Requests() const { return requests_; }
    std::size_t BytesSent() const { return bytesSent_; }
    std::size_t BytesReceived() const { return bytesReceived_; }

    static constexpr int kMaxRedirects = 5;
    static constexpr std::chrono::milliseconds kRequestTimeout{60000};

private:
    HttpRequest Request(const std::string& method, const std::string& url, int depth, const std::string& body) const;

    const std::string authorization_;
    const std::function<bool()> shouldAbort_;
    const std::chrono::milliseconds timeout_;
    HttpClient client_;
    int requests_ = 0;
    std::size_t bytesSent_ = 0;
    std::size_t bytesReceived_ = 0;
};

} // namespace pellmara
