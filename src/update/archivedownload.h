#pragma once
// Fetching the update archive over HTTPS: its size from a HEAD answer, then its bytes in ranges of 64 KiB, each of
// which must come back as exactly the range asked for, written to a new file as they arrive. A server that ignores
// ranges (a plain 200, which HTTP allows) is taken at its first answer when that holds exactly the stated size.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace pellmara {

class DownloadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws DownloadError unless url is an https:// address.
void RequireHttpsAddress(const std::string& url);

// The size a Content-Length value states: decimal digits only, at most maxBytes; nullopt otherwise.
std::optional<std::int64_t> ParseContentLength(const std::string& value, std::int64_t maxBytes);

struct ArchiveDownload {
    static constexpr std::int64_t kPieceBytes = 65536;
    static constexpr std::int64_t kMaxArchiveBytes = 1024ll * 1024 * 1024;

    std::string Url;
    // Polled during every request; true abandons the transfer (a DownloadError).
    std::function<bool()> ShouldStop;

    // The size the server states for the archive (HEAD, status 200). Throws DownloadError.
    std::int64_t QuerySize() const;
    // Writes the size bytes of the archive to file, which must not exist yet (it is created 0600). After each piece
    // is written, progress is told the offset it began at; it may stop the transfer by returning false. Throws
    // DownloadError for a refused answer, a short or long file and a stop.
    void Fetch(const std::filesystem::path& file, std::int64_t size,
               const std::function<bool(std::int64_t position)>& progress) const;
};

} // namespace pellmara
