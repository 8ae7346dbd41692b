/*
 * Downloads an archive whose size must be known before the first byte is fetched. QuerySize
 * obtains that size, and Fetch takes it as an argument, checks each answer against it and measures
 * the finished file by it. The two share only Url and ShouldStop, so each checks the address
 * itself. Failures surface as DownloadError, and the file's content counts only once Fetch has
 * returned.
 */
#include "update/archivedownload.h"

#include "platform/filedescriptor.h"
#include "platform/httpclient.h"
#include "platform/text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace pellmara {

namespace {

// The cap lets ParseContentLength ignore the result of from_chars, since 18 digits cannot overflow
// 64 bits.
constexpr std::size_t kMaxLengthDigits = 18; // below 2^63

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// Without a completed transfer there is no status worth showing, so the result text stands alone;
// otherwise the outcome reads like "HTTP 404 Not Found".
std::string Describe(const HttpResponse& response) {
    if (!response.transportOk) {
        return response.resultText;
    }
    return "HTTP " + std::to_string(response.status) + (response.resultText.empty() ? "" : " " + response.resultText);
}

// Writes data at offset of the file.
void WriteAt(int file, std::string_view data, std::int64_t offset, const std::filesystem::path& path) {
    std::size_t done = 0;
    while (done < data.size()) {
        // pwrite may take fewer bytes than offered, so the loop goes on from done. An interrupted
        // call is repeated, and a return of 0 counts as failure because the loop would otherwise
        // never advance.
        const ssize_t written = ::pwrite(file, data.data() + done, data.size() - done,
                                         static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            throw DownloadError("cannot write " + path.string() + ": " + std::strerror(errno));
        }
        done += static_cast<std::size_t>(written);
    }
}

} // namespace

void RequireHttpsAddress(const std::string& url) {
    if (url.size() <= 8 || !AsciiEqualIgnoringCase(std::string_view(url).substr(0, 8), "https://")) {
        throw DownloadError("not an https:// address: \"" + url.substr(0, 200) + "\"");
    }
}

// " 1048576\r\n" gives 1048576, while "-5", "1,000" and an empty value give nullopt. Zero passes
// here, so QuerySize rejects it separately.
std::optional<std::int64_t> ParseContentLength(const std::string& value, std::int64_t maxBytes) {
    const std::string digits = Trimmed(value);
    if (digits.empty() || digits.size() > kMaxLengthDigits ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::int64_t size = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), size);
    if (size > maxBytes) {
        return std::nullopt;
    }
    return size;
}

std::int64_t ArchiveDownload::QuerySize() const {
    RequireHttpsAddress(Url);
    HttpRequest request;
    request.method = "HEAD";
    request.url = Url;
    request.shouldAbort = ShouldStop;
    const HttpResponse response = HttpClient().Send(request);
    if (!response.transportOk || response.status != 200) {
        throw DownloadError("the size of " + Url + " is not known: " + Describe(response));
    }
    const std::optional<std::string> length = response.Header("Content-Length");
    const std::optional<std::int64_t> size = length ? ParseContentLength(*length, kMaxArchiveBytes) : std::nullopt;
    if (!size || *size == 0) {
        throw DownloadError("no usable size for " + Url + " (Content-Length \"" + length.value_or("") + "\", at most " +
                            std::to_string(kMaxArchiveBytes) + " bytes)");
    }
    return *size;
}

void ArchiveDownload::Fetch(const std::filesystem::path& file, std::int64_t size,
                            const std::function<bool(std::int64_t position)>& progress) const {
    RequireHttpsAddress(Url);
    if (size <= 0 || size > kMaxArchiveBytes) {
        throw DownloadError("refused to fetch " + std::to_string(size) + " bytes of " + Url);
    }
    // O_EXCL makes an existing path, even a symbolic link, an error. Fetch does not delete the
    // file when it fails later, so the caller must remove it before trying the same path again.
    FileDescriptor output(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (output.Get() < 0) {
        throw DownloadError("cannot create " + file.string() + ": " + std::strerror(errno));
    }
    const HttpClient client;
    // At most size / kPieceBytes + 1 passes: each one moves position on by a whole piece, or to the end.
    for (std::int64_t position = 0; position < size;) {
        // position moves on before progress is called, so the start of the piece is kept for it.
        const std::int64_t begun = position;
        // Ranges include their last byte: a size of 150000 gives 0-65535, 65536-131071 and
        // 131072-149999.
        const std::int64_t last = std::min(position + kPieceBytes, size) - 1;
        HttpRequest request;
        request.url = Url;
        request.shouldAbort = ShouldStop;
        request.range = ByteRange{position, last};
        // A server may answer a range with the whole archive (HTTP allows it); only the first piece may be that.
        request.maxBodyBytes = static_cast<std::size_t>(position == 0 ? size : last - position + 1);
        std::int64_t received = 0;
        // Written as it arrives, so that no piece, nor a whole archive, is held in memory.
        request.bodySink = [&](std::string_view piece) {
            // The offset counts from the start of this piece, and the bytes are written before the
            // answer's status and range are checked below.
            WriteAt(output.Get(), piece, begun + received, file);
            received += static_cast<std::int64_t>(piece.size());
            return true;
        };
        const HttpResponse response = client.Send(request);
        const std::string range = std::to_string(position) + "-" + std::to_string(last);
        // A 200 to a later piece falls to the other branch and is refused, as its body would start
        // at byte 0 again.
        if (response.transportOk && response.status == 200 && position == 0) {
            if (received != size) {
                throw DownloadError("asked " + Url + " for bytes " + range + ", got the whole archive of " +
                                    std::to_string(received) + " bytes where " + std::to_string(size) + " were stated");
            }
            position = size;
        } else {
            if (!response.transportOk || response.status != 206) {
                throw DownloadError("bytes " + range + " of " + Url + " failed: " + Describe(response));
            }
            // The comparison is exact, for example "bytes 65536-131071/150000", so a different or
            // unknown total fails, as does a missing header. Counting the received bytes also
            // catches a body shorter than its header claims.
            const std::string expected = "bytes " + range + "/" + std::to_string(size);
            const std::string answered = Trimmed(response.Header("Content-Range").value_or(""));
            if (answered != expected || received != last - position + 1) {
                throw DownloadError("asked " + Url + " for " + expected + ", got \"" + answered + "\" with " +
                                    std::to_string(received) + " bytes");
            }
            // The last step may pass size (131072 becomes 196608 for 150000 bytes), which just
            // ends the loop.
            position += kPieceBytes;
        }
        // A whole archive is reported once, with 0. Returning false after the final piece still
        // fails the download.
        if (!progress(begun)) {
            throw DownloadError("the download of " + Url + " was stopped");
        }
    }
    struct stat written;
    if (::fstat(output.Get(), &written) != 0 || written.st_size != size) {
        throw DownloadError(file.string() + " does not hold the " + std::to_string(size) + " bytes of " + Url);
    }
    // Closing explicitly lets an error reported only at close fail the download.
    if (!output.Close()) {
        throw DownloadError("cannot write " + file.string() + ": " + std::strerror(errno));
    }
}

} // namespace pellmara
