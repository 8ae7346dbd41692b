#pragma once
// Where an iCalendar calendar's text comes from: a local file, read again when it changed on disk, or a subscription
// address fetched over HTTPS, asking only for a changed text (ETag, Last-Modified). Both are used on the worker.

#include "platform/httpclient.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pellmara {

struct IcsFetch {
    enum class Outcome { Changed, Unchanged, Failed };
    Outcome Result = Outcome::Failed;
    std::string Text;       // Changed: the calendar's text
    int HttpStatus = 0;     // Failed: the server's answer, 0 when there was none (or for a file)
    std::string RetryAfter; // Failed: the server's Retry-After, if it sent one
    std::string Error;      // Failed: what failed; never the whole address (it may hold a private key)
    bool Offline = false;   // Failed: no answer came (no network, the server out of reach, a stall)
};

// The validators of a subscription's last good text.
struct IcsValidators {
    std::string ETag;
    std::string LastModified;
};

class IcsSource {
public:
    virtual ~IcsSource() = default;
    virtual IcsFetch Fetch() = 0;
    // The text of the last fetch was read without error: its validators are the ones to ask with from now on.
    virtual void Accept() = 0;
    virtual bool IsSubscription() const = 0;
};

// Changed when the file's modification time or size differ from the last read (always at the first fetch).
class IcsFileSource final : public IcsSource {
public:
    explicit IcsFileSource(std::filesystem::path path)
        : path_(std::move(path)) {}

    IcsFetch Fetch() override;
    void Accept() override {}
    bool IsSubscription() const override { return false; }

private:
    struct FileStamp {
        std::filesystem::file_time_type Modified;
        std::uintmax_t Size = 0;
        bool operator==(const FileStamp&) const = default;
    };

    const std::filesystem::path path_;
    std::optional<FileStamp> read_;
};

class IcsSubscriptionSource final : public IcsSource {
public:
    // webcal:// is fetched as https://. shouldAbort is polled while a request runs.
    IcsSubscriptionSource(const std::string& address, std::function<bool()> shouldAbort,
                          std::chrono::milliseconds timeout = kRequestTimeout);

    // Follows up to kMaxRedirects redirects, to https addresses only; a 304 is Unchanged.
    IcsFetch Fetch() override;
    void Accept() override { accepted_ = pending_; }
    // Asks with the validators of a text kept from an earlier run.
    void Resume(IcsValidators validators) { accepted_ = std::move(validators); }
    bool IsSubscription() const override { return true; }

    const IcsValidators& Validators() const { return accepted_; }

    static constexpr int kMaxRedirects = 5;
    // A request that has not ended in this time has failed (a stalled server).
    static constexpr std::chrono::milliseconds kRequestTimeout{60000};

private:
    HttpRequest Request(const std::string& url) const;

    const std::string url_;
    const std::function<bool()> shouldAbort_;
    const std::chrono::milliseconds timeout_;
    IcsValidators accepted_;
    IcsValidators pending_;
};

// The address as https://, for webcal:// and https:// alike; throws std::invalid_argument for any other.
std::string SubscriptionUrl(const std::string& address);
// The scheme and host of an address, which may be logged and shown: its path and query may hold a private key.
std::string AddressForLog(const std::string& address);

} // namespace pellmara
