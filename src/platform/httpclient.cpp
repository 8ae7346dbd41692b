#include "platform/httpclient.h"

#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <curl/curl.h>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace pellmara {
namespace {

constexpr const char* kExtraCaVariable = "PELLMARA_CA_FILE";

// A request that cannot go out or did not get an HTTP answer; Send turns it into transportOk = false with this text
// after the URL.
class TransportFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

bool IsTlsFailure(CURLcode result) {
    switch (result) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return true;
    default:
        return false;
    }
}

void InitialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT); result != CURLE_OK) {
            throw std::runtime_error(std::string("cannot initialise libcurl: ") + curl_easy_strerror(result));
        }
    });
}

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// "HTTP/1.1 404 Not Found" -> "Not Found"
std::string ReasonPhrase(std::string_view statusLine) {
    const auto codeStart = statusLine.find(' ');
    if (codeStart == std::string_view::npos) {
        return {};
    }
    const auto reasonStart = statusLine.find(' ', codeStart + 1);
    return reasonStart == std::string_view::npos ? std::string() : std::string(statusLine.substr(reasonStart + 1));
}

struct X509Deleter {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using Certificate = std::unique_ptr<X509, X509Deleter>;

std::vector<Certificate> ReadCertificates(const std::string& file) {
    const std::unique_ptr<FILE, decltype(&std::fclose)> stream(std::fopen(file.c_str(), "rb"), &std::fclose);
    if (!stream) {
        throw TransportFailure("cannot read the CA file " + file + ": " + std::generic_category().message(errno));
    }
    std::vector<Certificate> certificates;
    while (X509* certificate = PEM_read_X509(stream.get(), nullptr, nullptr, nullptr)) {
        certificates.emplace_back(certificate);
    }
    ERR_clear_error(); // the read past the last certificate leaves an error behind on this thread
    if (certificates.empty()) {
        throw TransportFailure("no PEM certificate in the CA file " + file);
    }
    return certificates;
}

// One request on the client's easy handle, whose options it sets afresh; the handle's open connections and cached
// TLS state stay. The callbacks run inside curl_easy_perform on the calling thread; an exception thrown in one is
// kept and rethrown after curl has returned, never thrown through curl's C frames.
class Transfer {
public:
    Transfer(const HttpRequest& request, CURL* handle)
        : request_(request)
        , handle_(handle)
        , headerLines_(nullptr, &curl_slist_free_all) {
        curl_easy_reset(handle_);
    }

    HttpResponse Run() {
        try {
            LoadExtraAuthority();
            Configure();
            const CURLcode result = curl_easy_perform(handle_);
            if (callbackError_) {
                std::rethrow_exception(callbackError_);
            }
            if (result != CURLE_OK) {
                tlsFailure_ = IsTlsFailure(result);
                throw TransportFailure(FailureText(result));
            }
            long status = 0;
            curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
            answer_.status = static_cast<int>(status);
            answer_.transportOk = true;
            return std::move(answer_);
        } catch (const TransportFailure& failure) {
            HttpResponse response;
            response.resultText = request_.url + ": " + failure.what();
            response.tlsFailure = tlsFailure_;
            return response;
        }
    }

private:
    void LoadExtraAuthority() {
        const char* file = std::getenv(kExtraCaVariable);
        if (file != nullptr && *file != '\0') {
            extraAuthorityFile_ = file;
            extraAuthorities_ = ReadCertificates(extraAuthorityFile_);
        }
    }

    bool HasDefaultCaBundle() const {
        const char* bundle = nullptr;
        if (curl_easy_getinfo(handle_, CURLINFO_CAINFO, &bundle) != CURLE_OK || bundle == nullptr) {
            return false;
        }
        std::error_code error;
        return std::filesystem::is_regular_file(bundle, error);
    }

    template <typename Value> void Set(CURLoption option, Value value) {
        if (const CURLcode result = curl_easy_setopt(handle_, option, value); result != CURLE_OK) {
            throw TransportFailure(std::string("cannot set up the request: ") + curl_easy_strerror(result));
        }
    }

    void Configure() {
        RefuseLineBreak(request_.method);
        RefuseLineBreak(request_.contentType);
        RefuseLineBreak(request_.userAgent);
        Set(CURLOPT_URL, request_.url.c_str());
        Set(CURLOPT_PROTOCOLS_STR, "http,https");
        // HTTP/2 answers carry no reason phrase, which callers report.
        Set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        Set(CURLOPT_NOSIGNAL, 1L);
        Set(CURLOPT_ERRORBUFFER, errorText_.data());
        Set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request_.connectTimeout.count()));
        Set(CURLOPT_TIMEOUT_MS, static_cast<long>(request_.timeout.count()));
        Set(CURLOPT_SSL_VERIFYPEER, 1L);
        Set(CURLOPT_SSL_VERIFYHOST, 2L);
        if (HasDefaultCaBundle()) {
            // libcurl keeps the CA store it built from a bundle for the handle's later connections, but not when a
            // CA folder is set too (Debian's default): reading the bundle again took most of a short request's CPU.
            // The bundle holds the same certificates as the folder.
            Set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        }
        Set(CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
        Set(CURLOPT_HEADERDATA, this);
        Set(CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
        Set(CURLOPT_WRITEDATA, this);
        if (request_.shouldAbort) {
            Set(CURLOPT_NOPROGRESS, 0L);
            Set(CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
            Set(CURLOPT_XFERINFODATA, this);
        }
        if (!request_.userAgent.empty()) {
            Set(CURLOPT_USERAGENT, request_.userAgent.c_str());
        }
        if (request_.acceptCompressed) {
            Set(CURLOPT_ACCEPT_ENCODING, ""); // the empty text offers every encoding this libcurl decodes
        }
        if (request_.range) {
            Set(CURLOPT_RANGE, RangeText(*request_.range).c_str());
        }
        if (!extraAuthorities_.empty()) {
            Set(CURLOPT_SSL_CTX_FUNCTION, &Transfer::OnSslContext);
            Set(CURLOPT_SSL_CTX_DATA, this);
        }
        ConfigureMethod();
        ConfigureHeaderLines();
    }

    void ConfigureMethod() {
        const std::string& method = request_.method;
        if (method == "HEAD") {
            Set(CURLOPT_NOBODY, 1L);
        } else if (method == "GET" && request_.body.empty()) {
            Set(CURLOPT_HTTPGET, 1L);
        } else {
            Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
            Set(CURLOPT_POSTFIELDS, request_.body.data());
            if (method != "POST") {
                Set(CURLOPT_CUSTOMREQUEST, method.c_str());
            }
        }
    }

    void ConfigureHeaderLines() {
        for (const std::string& line : request_.headers) {
            RefuseLineBreak(line);
            AppendHeaderLine(line);
        }
        // "Name:" without a value keeps curl from sending its own default for that header.
        AppendHeaderLine("Content-Type:" + (request_.contentType.empty() ? "" : " " + request_.contentType));
        AppendHeaderLine("Expect:"); // no waiting for a "100 Continue" before the body goes out
        Set(CURLOPT_HTTPHEADER, headerLines_.get());
    }

    void AppendHeaderLine(const std::string& line) {
        curl_slist* extended = curl_slist_append(headerLines_.get(), line.c_str());
        if (extended == nullptr) {
            throw std::bad_alloc();
        }
        if (!headerLines_) {
            headerLines_.reset(extended); // the first line starts the list; later ones extend it in place
        }
    }

    // A line break would let the text add header lines of its own. Only the part before a colon is named: the value
    // may be a token.
    static void RefuseLineBreak(const std::string& text) {
        if (HasLineBreak(text)) {
            throw TransportFailure("refused to send a header text with a line break (" +
                                   text.substr(0, std::min(text.find(':'), text.find_first_of("\r\n"))) + ")");
        }
    }

    std::string RangeText(const ByteRange& range) const {
        if (range.first < 0 || (range.last && *range.last < range.first)) {
            throw std::invalid_argument("invalid byte range " + std::to_string(range.first) + "-" +
                                        (range.last ? std::to_string(*range.last) : "") + " for " + request_.url);
        }
        return std::to_string(range.first) + "-" + (range.last ? std::to_string(*range.last) : "");
    }

    std::string FailureText(CURLcode result) const {
        if (abandoned_) {
            return "request abandoned";
        }
        if (bodyTooLarge_) {
            return "answer larger than " + std::to_string(request_.maxBodyBytes) + " bytes";
        }
        if (sinkRefused_) {
            return "answer refused by its receiver";
        }
        if (extraAuthorityRefused_) {
            return "cannot trust the CA file " + extraAuthorityFile_;
        }
        return errorText_[0] != '\0' ? errorText_.data() : curl_easy_strerror(result);
    }

    template <typename Result, typename Callback> Result Guarded(Result failure, Callback&& callback) noexcept {
        try {
            return callback();
        } catch (...) {
            callbackError_ = std::current_exception();
            return failure;
        }
    }

    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
        auto& transfer = *static_cast<Transfer*>(self);
        const std::size_t length = size * count;
        return transfer.Guarded(std::size_t{0}, [&] {
            std::string_view line(data, length);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
                line.remove_suffix(1);
            }
            // Every answer (an interim "100 Continue" too) starts with its status line: only the last one counts.
            if (line.starts_with("HTTP/")) {
                transfer.answer_.headers.clear();
                transfer.answer_.resultText = ReasonPhrase(line);
            } else if (!line.empty()) {
                transfer.answer_.headers.emplace_back(line);
            }
            return length;
        });
    }

    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self) {
        auto& transfer = *static_cast<Transfer*>(self);
        const std::size_t length = size * count;
        return transfer.Guarded(std::size_t{0}, [&] {
            std::string& body = transfer.answer_.body;
            const std::size_t bound = transfer.request_.maxBodyBytes;
            if (length > bound - transfer.received_) {
                transfer.bodyTooLarge_ = true;
                body = std::string();  // its memory goes now, not with the transfer
                return std::size_t{0}; // anything short of length makes curl stop
            }
            transfer.received_ += length;
            if (transfer.request_.bodySink) {
                transfer.sinkRefused_ = !transfer.request_.bodySink(std::string_view(data, length));
                return transfer.sinkRefused_ ? std::size_t{0} : length;
            }
            // Doubling alone would take up to twice the bound for an answer that fits.
            if (body.size() + length > body.capacity()) {
                body.reserve(std::min(bound, std::max(body.size() + length, 2 * body.capacity())));
            }
            body.append(data, length);
            return length;
        });
    }

    static int OnProgress(void* self, curl_off_t /*downloadTotal*/, curl_off_t /*downloaded*/,
                          curl_off_t /*uploadTotal*/, curl_off_t /*uploaded*/) {
        auto& transfer = *static_cast<Transfer*>(self);
        return transfer.Guarded(1, [&] {
            transfer.abandoned_ = transfer.request_.shouldAbort();
            return transfer.abandoned_ ? 1 : 0;
        });
    }

    // Runs after curl has loaded the system's CAs into the context, so the extra CA joins them.
    static CURLcode OnSslContext(CURL* /*handle*/, void* sslContext, void* self) {
        auto& transfer = *static_cast<Transfer*>(self);
        X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
        for (const Certificate& certificate : transfer.extraAuthorities_) {
            if (X509_STORE_add_cert(store, certificate.get()) != 1) {
                ERR_clear_error();
                transfer.extraAuthorityRefused_ = true;
                return CURLE_SSL_CACERT_BADFILE;
            }
        }
        return CURLE_OK;
    }

    const HttpRequest& request_;
    CURL* const handle_;
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerLines_;
    std::string extraAuthorityFile_;
    std::vector<Certificate> extraAuthorities_;
    std::array<char, CURL_ERROR_SIZE> errorText_{};
    HttpResponse answer_;
    std::exception_ptr callbackError_;
    bool abandoned_ = false;
    bool bodyTooLarge_ = false;
    bool sinkRefused_ = false;
    std::size_t received_ = 0; // body bytes so far
    bool tlsFailure_ = false;
    bool extraAuthorityRefused_ = false;
};

} // namespace

std::optional<std::string> HttpResponse::Header(const std::string& name) const {
    for (const std::string& line : headers) {
        const std::string_view view(line);
        const auto colon = view.find(':');
        if (colon != std::string_view::npos && AsciiEqualIgnoringCase(view.substr(0, colon), name)) {
            return std::string(Trimmed(view.substr(colon + 1)));
        }
    }
    return std::nullopt;
}

class HttpClient::Connection {
public:
    Connection()
        : handle_((InitialiseCurlOnce(), curl_easy_init())) {
        if (handle_ == nullptr) {
            throw std::runtime_error("cannot create a libcurl handle");
        }
    }
    ~Connection() { curl_easy_cleanup(handle_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    CURL* Handle() const { return handle_; }

private:
    CURL* const handle_;
};

HttpClient::HttpClient() = default;
HttpClient::~HttpClient() = default;
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;

HttpResponse HttpClient::Send(const HttpRequest& request) const {
    if (!connection_) {
        connection_ = std::make_unique<Connection>();
    }
    return Transfer(request, connection_->Handle()).Run();
}

void ReleaseThreadNetworkState() {
    OPENSSL_thread_stop();
}

} // namespace pellmara
