/*
 * Sends the account's WebDAV requests one at a time and follows redirects by hand, so that each
 * target passes through ResolveDavHref before it is asked. Send builds a fresh request per hop
 * with Request, adds it to the running totals and returns a DavAnswer for failures as well as for
 * answers.
 */
#include "providers/caldav/davsession.h"

#include "platform/encoding.h"
#include "providers/caldav/davaddress.h"
#include "providers/caldav/davmultistatus.h"

#include <stdexcept>

namespace pellmara {
namespace {

// 304 and other 3xx codes are not redirects here; Send hands them back as ordinary answers.
bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// libcurl's text of a failure names the whole address; only its origin stays.
std::string WithOriginOnly(std::string text, const std::string& url) {
    // The search resumes behind the inserted origin, so an address that equals its own origin is
    // not found again at the same place forever.
    const std::string origin = DavOrigin(url);
    for (std::size_t at = text.find(url); at != std::string::npos; at = text.find(url, at + origin.size())) {
        text.replace(at, url.size(), origin);
    }
    return text;
}

} // namespace

// The credentials are encoded once and kept only as a finished header line: user "a" with password
// "b" ends in "Basic YTpi".
DavSession::DavSession(DavCredentials credentials, std::function<bool()> shouldAbort, std::chrono::milliseconds timeout)
    : authorization_("Authorization: Basic " + Base64Encode(credentials.User + ":" + credentials.Password))
    , shouldAbort_(std::move(shouldAbort))
    , timeout_(timeout) {}

HttpRequest DavSession::Request(const std::string& method, const std::string& url, int depth,
                                const std::string& body) const {
    HttpRequest request;
    request.method = method;
    request.url = url;
    request.userAgent = "Pellmara";
    request.acceptCompressed = true;
    // The same bound the multistatus reader applies to its text.
    request.maxBodyBytes = kMaxDavAnswerBytes;
    request.timeout = timeout_;
    request.shouldAbort = shouldAbort_;
    request.contentType = "application/xml; charset=utf-8";
    request.body = body;
    request.headers = {authorization_, "Depth: " + std::to_string(depth)};
    return request;
}

DavAnswer DavSession::Send(const std::string& method, const std::string& url, int depth, const std::string& body) {
    DavAnswer answer;
    answer.Url = url;
    // The first request and up to five followed redirects make at most six requests; a sixth
    // redirect ends the loop and gives the error below it.
    for (int redirect = 0; redirect <= kMaxRedirects; ++redirect) {
        const HttpResponse response = client_.Send(Request(method, answer.Url, depth, body));
        // Counted before the outcome is looked at, so failed tries and redirects add to the totals
        // too.
        ++requests_;
        bytesSent_ += body.size() + method.size() + answer.Url.size() + authorization_.size();
        bytesReceived_ += response.body.size();
        for (const std::string& line : response.headers) {
            bytesReceived_ += line.size() + 2;
        }
        if (!response.transportOk) {
            answer.TlsFailure = response.tlsFailure;
            answer.Error =
                "cannot reach " + DavOrigin(answer.Url) + ": " + WithOriginOnly(response.resultText, answer.Url);
            return answer;
        }
        const std::optional<std::string> location = response.Header("Location");
        // A redirect status without a Location falls through and is returned as the answer.
        if (IsRedirect(response.status) && location) {
            try {
                answer.Url = ResolveDavHref(answer.Url, *location);
            } catch (const std::invalid_argument& error) {
                // When ResolveDavHref throws, answer.Url still holds the address that sent the
                // redirect, so the error names that server.
                answer.Error = DavOrigin(answer.Url) + " redirects elsewhere: " + error.what();
                return answer;
            }
            continue;
        }
        answer.Reached = true;
        answer.Status = response.status;
        answer.Body = response.body;
        answer.RetryAfter = response.Header("Retry-After").value_or("");
        return answer;
    }
    answer.Error = DavOrigin(url) + " redirects more than " + std::to_string(kMaxRedirects) + " times";
    return answer;
}

} // namespace pellmara
