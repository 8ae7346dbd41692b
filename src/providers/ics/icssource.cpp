/*
 * Gets a calendar's text from disk or over HTTPS and reports it as changed, unchanged or failed.
 * The file source compares modification time and size with those of its last read. The
 * subscription source asks with the validators in accepted_; a 200 answer puts its own into
 * pending_, and they take effect only once the caller has read the text and calls Accept.
 */
#include "providers/ics/icssource.h"

#include "platform/paths.h"
#include "providers/common/icstext.h"

#include <cctype>
#include <stdexcept>
#include <system_error>

namespace pellmara {
namespace {

namespace fs = std::filesystem;

// The prefix must be given in lower case, as only text is lowered. The cast keeps tolower defined
// for bytes above 127.
bool StartsWithIgnoringCase(const std::string& text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

// What libcurl tells of a failure may name the whole address: only its scheme and host stay.
std::string WithoutAddress(std::string text, const std::string& url) {
    const std::string shown = AddressForLog(url);
    // The search resumes behind the inserted text: for an address of scheme and host alone, shown
    // equals url, and searching from the same place would never end.
    for (std::size_t at = text.find(url); at != std::string::npos; at = text.find(url, at + shown.size())) {
        text.replace(at, url.size(), shown);
    }
    return text;
}

IcsFetch Fetched(IcsFetch::Outcome result) {
    IcsFetch fetch;
    fetch.Result = result;
    return fetch;
}

// Result is not set, because an IcsFetch starts out as Failed.
IcsFetch Failure(std::string error, int status = 0) {
    IcsFetch fetch;
    fetch.Error = std::move(error);
    fetch.HttpStatus = status;
    return fetch;
}

} // namespace

std::string SubscriptionUrl(const std::string& address) {
    constexpr std::string_view kWebcal = "webcal://";
    constexpr std::string_view kHttps = "https://";
    if (StartsWithIgnoringCase(address, kWebcal)) {
        return std::string(kHttps) + address.substr(kWebcal.size());
    }
    if (StartsWithIgnoringCase(address, kHttps)) {
        return address;
    }
    throw std::invalid_argument("not an https:// or webcal:// address: " + AddressForLog(address));
}

std::string AddressForLog(const std::string& address) {
    const std::size_t scheme = address.find("://");
    if (scheme == std::string::npos) {
        return "(no address)";
    }
    // The offset of 3 skips the scheme's own slashes. With u:p@host/cal after the scheme, the cut
    // comes before /cal, and dropping everything through the last @ then leaves scheme and host. A
    // port stays.
    const std::size_t hostEnd = address.find_first_of("/?#", scheme + 3);
    std::string host = address.substr(0, hostEnd);
    // A user and password before the host stay out as well.
    if (const std::size_t at = host.rfind('@'); at != std::string::npos) {
        host = host.substr(0, scheme + 3) + host.substr(at + 1);
    }
    return host;
}

IcsFetch IcsFileSource::Fetch() {
    std::error_code error;
    const auto modified = fs::last_write_time(path_, error);
    // The size is not asked for after a failed time query, since a successful call would clear
    // error and hide the failure.
    const auto size = error ? 0 : fs::file_size(path_, error);
    if (error) {
        // Forgetting the stamp makes the next successful fetch report Changed, even if the file
        // comes back with the same time and size.
        read_.reset();
        return Failure("cannot read the calendar file " + path_.string() + ": " + error.message());
    }
    // Taken before the text is read: if a write in between moves the time or size, the next fetch
    // sees a different stamp and reads again.
    const FileStamp stamp{modified, size};
    if (read_ == stamp) {
        return Fetched(IcsFetch::Outcome::Unchanged);
    }
    IcsFetch fetch = Fetched(IcsFetch::Outcome::Changed);
    try {
        fetch.Text = ReadRegularFile(path_, kMaxICalendarBytes);
    } catch (const std::exception& readError) {
        read_.reset();
        return Failure(readError.what());
    }
    // A broken file is not read again until it changes.
    read_ = stamp;
    return fetch;
}

IcsSubscriptionSource::IcsSubscriptionSource(const std::string& address, std::function<bool()> shouldAbort,
                                             std::chrono::milliseconds timeout)
    : url_(SubscriptionUrl(address))
    , shouldAbort_(std::move(shouldAbort))
    , timeout_(timeout) {}

HttpRequest IcsSubscriptionSource::Request(const std::string& url) const {
    HttpRequest request;
    request.url = url;
    request.acceptCompressed = true;
    request.maxBodyBytes = kMaxICalendarBytes;
    request.timeout = timeout_;
    request.shouldAbort = shouldAbort_;
    // Empty validators are left out, so the first request is unconditional unless Resume supplied
    // some.
    if (!accepted_.ETag.empty()) {
        request.headers.push_back("If-None-Match: " + accepted_.ETag);
    }
    if (!accepted_.LastModified.empty()) {
        request.headers.push_back("If-Modified-Since: " + accepted_.LastModified);
    }
    return request;
}

IcsFetch IcsSubscriptionSource::Fetch() {
    const HttpClient client;
    std::string url = url_;
    // At most six requests go out: the first one and five redirects.
    for (int redirect = 0; redirect <= kMaxRedirects; ++redirect) {
        const HttpResponse response = client.Send(Request(url));
        if (!response.transportOk) {
            IcsFetch failure =
                Failure("cannot fetch " + AddressForLog(url) + ": " + WithoutAddress(response.resultText, url));
            failure.Offline = true;
            return failure;
        }
        const int status = response.status;
        if (status == 304) {
            return Fetched(IcsFetch::Outcome::Unchanged);
        }
        if (status == 200) {
            // Kept apart from accepted_ so that a text that cannot be read does not replace the
            // validators of the last good one; otherwise the server could answer 304 for the
            // broken text. A missing header becomes empty and is not asked with.
            pending_ = {response.Header("ETag").value_or(""), response.Header("Last-Modified").value_or("")};
            IcsFetch fetch = Fetched(IcsFetch::Outcome::Changed);
            fetch.Text = response.body;
            return fetch;
        }
        const std::optional<std::string> location = response.Header("Location");
        // A redirect status without a Location header falls through to the failure below.
        if ((status == 301 || status == 302 || status == 303 || status == 307 || status == 308) && location) {
            // One leading slash is a path on the current host. Two name another host without a
            // scheme; they reach the https check and are refused.
            if (location->starts_with("/") && !location->starts_with("//")) {
                url = AddressForLog(url) + *location; // a path on the same server
                continue;
            }
            if (!StartsWithIgnoringCase(*location, "https://")) {
                return Failure(AddressForLog(url) + " redirects to an address that is not https://", status);
            }
            url = *location;
            continue;
        }
        IcsFetch failure = Failure(AddressForLog(url) + " answered HTTP " + std::to_string(status) + " " +
                                       WithoutAddress(response.resultText, url),
                                   status);
        failure.RetryAfter = response.Header("Retry-After").value_or("");
        return failure;
    }
    return Failure(AddressForLog(url_) + " redirects more than " + std::to_string(kMaxRedirects) + " times");
}

} // namespace pellmara
