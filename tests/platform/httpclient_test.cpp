/*
 * Runs the HTTP client against a local HTTPS server that reports back what it received. Each
 * fixture test builds a request, sends it and examines the response, which separates two outcomes.
 * Any answer from the server, error statuses included, has transportOk set, while a failed
 * exchange has it cleared, with a text saying why. Requests that are wrong in themselves, and
 * exceptions from the caller's own callback, leave Send as exceptions. The last tests look up
 * header lines in a response built by hand and need no server.
 */
#include "fakes/https_server.h"
#include "fakes/temp_dir.h"
#include "platform/httpclient.h"
#include "platform/version.h"

#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <ostream>
#include <stdexcept>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace pellmara {
namespace {

using nlohmann::json;
using test::FakeHttpsServer;
using test::ScopedEnv;
using test::ServerCertificate;

// Must equal the size of the server's /resource, since expected ranges and totals are worked out
// from it.
constexpr std::int64_t kResourceSize = 10000;

// Table rows show as their names in test output.
template <typename Row>
requires requires(const Row& row) {
    // Limits the template to types that have a name member. Without this it would also be chosen
    // for other types of this namespace and fail to compile when one of them is printed.
    row.name;
}
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

// The bytes the echo server's /resource holds from first to last (inclusive).
std::string ResourceBytes(std::int64_t first, std::int64_t last) {
    std::string bytes;
    for (std::int64_t i = first; i <= last; ++i) {
        // The pattern repeats after 251 bytes, which does not divide any power of two, so data
        // taken from a wrong block boundary is noticed. Byte 4096, for example, is 4096 % 251 = 80
        // and not 0.
        bytes += static_cast<char>(i % 251);
    }
    return bytes;
}

// The value of a request header as the echo server received it.
std::optional<std::string> EchoedHeader(const json& echo, const std::string& name) {
    // Puts the echoed pairs back into "Name: value" lines so that HttpResponse::Header can do the
    // lookup. Echoed names are thus matched under the same rules as response headers, and an
    // absent header gives nullopt.
    HttpResponse asResponse;
    for (const json& pair : echo.at("headers")) {
        asResponse.headers.push_back(pair.at(0).get<std::string>() + ": " + pair.at(1).get<std::string>());
    }
    return asResponse.Header(name);
}

class HttpClientTest : public ::testing::Test {
protected:
    // Sets only the method and the URL. Everything else keeps the default of HttpRequest, which is
    // what the tests rely on when they change a single field.
    HttpRequest Request(const std::string& path, const std::string& method = "GET") const {
        HttpRequest request;
        request.method = method;
        request.url = server_.BaseUrl() + path;
        return request;
    }

    json Echo(const HttpRequest& request) const {
        const HttpResponse response = client_.Send(request);
        // EXPECT, because ASSERT can only be used in functions returning void. After a transport
        // failure the body is empty, so json::parse throws and the test ends there anyway.
        EXPECT_TRUE(response.transportOk) << response.resultText;
        EXPECT_EQ(response.status, 200);
        return json::parse(response.body);
    }

    // Declared before the client, so the server is started first and stopped last. GoogleTest
    // builds a new fixture for each test, so no connection or server state carries over between
    // tests.
    FakeHttpsServer server_{"echo_server.py"};
    HttpClient client_;
};

TEST_F(HttpClientTest, GetCarriesHeaderLinesAndReturnsTheWholeAnswer) {
    // The URL is sent with its escapes as given. It is the server that decodes "two%20words", as
    // the check of the query below shows.
    HttpRequest request = Request("/echo?a=1&b=two%20words");
    request.headers = {"X-Custom: some value", "Authorization: Bearer abc"};

    const HttpResponse response = client_.Send(request);

    ASSERT_TRUE(response.transportOk) << response.resultText;
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.resultText, "OK");
    // Header names are matched without regard to case, here once in lower and once in upper case.
    EXPECT_EQ(response.Header("x-echo-method"), "GET");
    EXPECT_EQ(response.Header("CONTENT-TYPE"), "application/json; charset=utf-8");
    for (const std::string& line : response.headers) {
        // The status line must not be among the header lines, and the lines must have lost their
        // CR LF, or callers would find line ends in the values.
        EXPECT_FALSE(line.starts_with("HTTP/")) << line;
        EXPECT_FALSE(line.ends_with("\r") || line.ends_with("\n")) << line;
    }
    const json echo = json::parse(response.body);
    EXPECT_EQ(echo["method"], "GET");
    EXPECT_EQ(echo["path"], "/echo");
    EXPECT_EQ(echo["query"], (json{{"a", "1"}, {"b", "two words"}}));
    EXPECT_EQ(EchoedHeader(echo, "X-Custom"), "some value");
    EXPECT_EQ(EchoedHeader(echo, "Authorization"), "Bearer abc");
    EXPECT_EQ(EchoedHeader(echo, "User-Agent"), std::string("Pellmara/") + kFileVersion + " (gzip)")
        << "every request of the program names it the same way";
}

TEST_F(HttpClientTest, SendsNoDefaultHeadersOfItsOwn) {
    HttpRequest request = Request("/echo", "POST");
    // An empty user agent means that no such header is sent, not one with an empty value.
    request.userAgent.clear();
    request.body = std::string(4096, 'b'); // large enough for curl to ask for "100 Continue" by default

    const json echo = Echo(request);

    EXPECT_EQ(echo["body"], request.body);
    // nullopt shows that the header is missing altogether; an empty header would give an empty
    // string.
    EXPECT_EQ(EchoedHeader(echo, "User-Agent"), std::nullopt);
    EXPECT_EQ(EchoedHeader(echo, "Content-Type"), std::nullopt);
    EXPECT_EQ(EchoedHeader(echo, "Expect"), std::nullopt);
}

TEST_F(HttpClientTest, PostsAFormBody) {
    HttpRequest request = Request("/form", "POST");
    request.contentType = "application/x-www-form-urlencoded";
    // The client must send these bytes untouched, because the caller has already encoded them. The
    // server turns "+" into a space and "%21" into "!", and a field without a value stays present
    // as an empty string.
    request.body = "grant_type=refresh_token&note=two+words%21&empty=";

    const HttpResponse response = client_.Send(request);

    ASSERT_TRUE(response.transportOk) << response.resultText;
    ASSERT_EQ(response.status, 200) << response.body;
    EXPECT_EQ(json::parse(response.body)["fields"],
              (json{{"grant_type", "refresh_token"}, {"note", "two words!"}, {"empty", ""}}));
}

// Method and body vary independently. libcurl switches to POST when it is given a body, so a GET
// with a body must still arrive as GET. A POST without a body must likewise remain a POST.
struct MethodCase {
    std::string name;
    std::string method;
    std::string body;
};

// The fixture already derives from testing::Test, so the parameter comes from WithParamInterface.
// TestWithParam would bring in Test as a second base.
class HttpClientMethodTest : public HttpClientTest, public ::testing::WithParamInterface<MethodCase> {};

TEST_P(HttpClientMethodTest, MethodAndBodyArrive) {
    HttpRequest request = Request("/echo", GetParam().method);
    request.body = GetParam().body;
    request.contentType = "text/plain";

    const json echo = Echo(request);

    EXPECT_EQ(echo["method"], GetParam().method);
    EXPECT_EQ(echo["body"], GetParam().body);
}

INSTANTIATE_TEST_SUITE_P(Methods, HttpClientMethodTest,
                         ::testing::Values(MethodCase{"Get", "GET", ""}, MethodCase{"GetWithBody", "GET", "q=1"},
                                           MethodCase{"Post", "POST", "a=1&b=2"}, MethodCase{"PostEmpty", "POST", ""},
                                           MethodCase{"Put", "PUT", R"({"summary":"x"})"},
                                           MethodCase{"Patch", "PATCH", "p"}, MethodCase{"Delete", "DELETE", ""}),
                         [](const auto& info) { return info.param.name; });

TEST_F(HttpClientTest, HeadReturnsTheHeaderLinesWithoutABody) {
    const HttpResponse response = client_.Send(Request("/resource", "HEAD"));

    ASSERT_TRUE(response.transportOk) << response.resultText;
    EXPECT_EQ(response.status, 200);
    // The length describes the body that a GET would return, while none follows here. A client
    // that waited for those 10000 bytes would hang until its timeout.
    EXPECT_EQ(response.Header("Content-Length"), std::to_string(kResourceSize));
    EXPECT_EQ(response.Header("Accept-Ranges"), "bytes");
    EXPECT_EQ(response.body, "");
}

struct RangeCase {
    std::string name;
    ByteRange range;
    // Kept apart from the range asked for, because the server decides where an open or overlong
    // range ends.
    std::int64_t expectedLast;
};

class HttpClientRangeTest : public HttpClientTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(HttpClientRangeTest, AnswersThePartAsked) {
    HttpRequest request = Request("/resource");
    request.range = GetParam().range;
    const std::int64_t first = GetParam().range.first;
    // Both ends are inclusive: {0, 99} is 100 bytes and {250, 250} is one. For 9000 to 20000 the
    // server stops at 9999, so the header reads "bytes 9000-9999/10000" and the body has 1000
    // bytes.
    const std::int64_t last = GetParam().expectedLast;

    const HttpResponse response = client_.Send(request);

    ASSERT_TRUE(response.transportOk) << response.resultText;
    // 206 and not 200: with 200 the body would be the whole resource, and a caller appending it at
    // an offset would corrupt its data.
    EXPECT_EQ(response.status, 206);
    EXPECT_EQ(response.resultText, "Partial Content");
    EXPECT_EQ(response.Header("Content-Range"),
              "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(kResourceSize));
    EXPECT_EQ(response.body, ResourceBytes(first, last));
}

INSTANTIATE_TEST_SUITE_P(Ranges, HttpClientRangeTest,
                         ::testing::Values(RangeCase{"FromTheStart", {0, 99}, 99},
                                           RangeCase{"OneByte", {250, 250}, 250},
                                           RangeCase{"InTheMiddle", {4096, 8191}, 8191},
                                           RangeCase{"OpenEnded", {9990, std::nullopt}, kResourceSize - 1},
                                           RangeCase{"PastTheEndIsCut", {9000, 20000}, kResourceSize - 1}),
                         [](const auto& info) { return info.param.name; });

TEST_F(HttpClientTest, ARangeBeyondTheEndIsAnHttpAnswer) {
    HttpRequest request = Request("/resource");
    // The last byte has the number 9999, so a range starting at 10000 is the first that holds
    // nothing.
    request.range = ByteRange{kResourceSize, std::nullopt};

    const HttpResponse response = client_.Send(request);

    // The server did answer, so this is not a transport failure. Callers recognise the case by the
    // status, and the total after the slash tells them the real size.
    ASSERT_TRUE(response.transportOk) << response.resultText;
    EXPECT_EQ(response.status, 416);
    EXPECT_EQ(response.Header("Content-Range"), "bytes */" + std::to_string(kResourceSize));
}

TEST_F(HttpClientTest, AnInvalidRangeIsRefusedBeforeSending) {
    HttpRequest request = Request("/resource");
    // The end lies before the beginning, whereas equal ends would still ask for one byte. A
    // malformed range is a mistake of the caller and is thrown, unlike network trouble, which
    // comes back in the response.
    request.range = ByteRange{10, 9};
    EXPECT_THROW(client_.Send(request), std::invalid_argument);
    request.range = ByteRange{-1, std::nullopt};
    EXPECT_THROW(client_.Send(request), std::invalid_argument);
}

struct StatusCase {
    std::string name;
    int status;
    std::string reason;
};

class HttpClientStatusTest : public HttpClientTest, public ::testing::WithParamInterface<StatusCase> {};

// An error status is an HTTP answer like any other: its body is what callers inspect.
TEST_P(HttpClientStatusTest, ErrorAnswersAreHttpAnswers) {
    const HttpResponse response = client_.Send(Request("/status/" + std::to_string(GetParam().status)));

    ASSERT_TRUE(response.transportOk) << response.resultText;
    EXPECT_EQ(response.status, GetParam().status);
    // The result text of an answered request is the reason phrase from the status line.
    EXPECT_EQ(response.resultText, GetParam().reason);
    EXPECT_EQ(response.body, "status " + std::to_string(GetParam().status) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Statuses, HttpClientStatusTest,
                         ::testing::Values(StatusCase{"Unauthorized", 401, "Unauthorized"},
                                           StatusCase{"NotFound", 404, "Not Found"},
                                           StatusCase{"TooManyRequests", 429, "Too Many Requests"},
                                           StatusCase{"InternalServerError", 500, "Internal Server Error"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(HttpClientTest, ARedirectionIsReturnedNotFollowed) {
    const HttpResponse response = client_.Send(Request("/status/302"));

    ASSERT_TRUE(response.transportOk) << response.resultText;
    // The redirection comes back as it is, and a caller that wants the target has to read Location
    // and send a request of its own. Headers such as Authorization therefore do not travel on to
    // another address unasked.
    EXPECT_EQ(response.status, 302);
    EXPECT_EQ(response.Header("Location"), "/echo");
}

TEST_F(HttpClientTest, AnswersUpToTheSizeLimitArriveLargerOnesFail) {
    HttpRequest request = Request("/bytes?size=5000");
    // The limit is inclusive: a body of exactly 5000 bytes passes, and with a limit of 4999 the
    // same body fails.
    request.maxBodyBytes = 5000;
    const HttpResponse whole = client_.Send(request);
    ASSERT_TRUE(whole.transportOk) << whole.resultText;
    EXPECT_EQ(whole.body, std::string(5000, 'x'));

    request.maxBodyBytes = 4999;
    const HttpResponse tooLarge = client_.Send(request);
    EXPECT_FALSE(tooLarge.transportOk);
    // The part read so far is not handed out, so a caller cannot mistake a cut body for a complete
    // one.
    EXPECT_EQ(tooLarge.body, "");
    EXPECT_NE(tooLarge.resultText.find("larger than 4999 bytes"), std::string::npos) << tooLarge.resultText;
}

// A streamed answer of no announced length is cut off as it arrives, not read to its end and then refused.
TEST_F(HttpClientTest, AStreamedAnswerIsBoundedWhileItArrives) {
    constexpr std::size_t kBound = 1 << 20;
    // The same limit is first met exactly, which shows that the failures below come from the size
    // and not from the chunked transfer.
    HttpRequest request = Request("/chunked?size=" + std::to_string(kBound));
    request.maxBodyBytes = kBound;
    const HttpResponse whole = client_.Send(request);
    ASSERT_TRUE(whole.transportOk) << whole.resultText;
    EXPECT_EQ(whole.body.size(), kBound);

    // One byte over checks the boundary, and 4 GiB checks that reading stops early. The shift is
    // done in std::size_t because 4 << 30 does not fit into an int.
    for (const std::size_t size : {kBound + 1, std::size_t{4} << 30}) {
        // Only the URL changes, so the limit set above still applies.
        request.url = Request("/chunked?size=" + std::to_string(size)).url;
        const HttpResponse tooLarge = client_.Send(request);
        EXPECT_FALSE(tooLarge.transportOk) << size;
        EXPECT_NE(tooLarge.resultText.find("larger than " + std::to_string(kBound)), std::string::npos)
            << tooLarge.resultText;
        EXPECT_EQ(tooLarge.body, "");
    }
    // The socket buffers hold a few megabytes at most beyond what was read.
    const HttpResponse sent = client_.Send(Request("/chunked/sent"));
    ASSERT_TRUE(sent.transportOk) << sent.resultText;
    // The server's own count of what it sent shows where the client stopped. 64 MiB leaves
    // generous room for buffers and is still a small part of the 4 GiB asked for.
    EXPECT_LT(nlohmann::json::parse(sent.body).at("sent").get<std::size_t>(), std::size_t{64} << 20);
}

// A header value with a line break (a token from a server's answer, say) could add header lines of its own.
TEST_F(HttpClientTest, AHeaderTextWithALineBreakIsNotSent) {
    HttpRequest request = Request("/echo");
    request.headers = {"Authorization: Bearer secret\r\nX-Injected: yes"};

    const HttpResponse response = client_.Send(request);

    EXPECT_FALSE(response.transportOk);
    // The message must name the header so that the fault can be found, but not repeat its value.
    // Result texts tend to end up in logs, where a token does not belong.
    EXPECT_NE(response.resultText.find("Authorization"), std::string::npos) << response.resultText;
    EXPECT_EQ(response.resultText.find("secret"), std::string::npos) << response.resultText;
}

// Transport failures: no HTTP answer, and a result text that names the URL.
class HttpClientFailureTest : public HttpClientTest {
protected:
    // Checks the marks of a failed exchange: status 0, no body, and a text holding the URL. An
    // empty expectedText is found in any string, so passing "" skips the check of the wording, as
    // the certificate tests do.
    void ExpectTransportFailure(const HttpRequest& request, const std::string& expectedText) const {
        const HttpResponse response = client_.Send(request);
        EXPECT_FALSE(response.transportOk);
        EXPECT_EQ(response.status, 0);
        EXPECT_EQ(response.body, "");
        EXPECT_NE(response.resultText.find(request.url), std::string::npos) << response.resultText;
        EXPECT_NE(response.resultText.find(expectedText), std::string::npos) << response.resultText;
    }
};

TEST_F(HttpClientFailureTest, AServerThatNeverAnswersTimesOut) {
    HttpRequest request = Request("/never");
    // Short, because the test really waits this long for a server that stays silent.
    request.timeout = std::chrono::seconds(1);
    ExpectTransportFailure(request, "timed out");
}

// A bound socket that does not listen refuses connections, and no other process can take its port meanwhile.
class RefusingPort {
public:
    RefusingPort()
        : socket_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port is still 0 in the address, which lets the system choose a free one; getsockname
        // then writes the chosen port back. The conditions run from left to right and stop at the
        // first failure, so errno belongs to the call that failed.
        if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::system_error(errno, std::generic_category(), "cannot bind a socket on 127.0.0.1");
        }
        // The port is stored in network byte order and has to be converted before it is put into a
        // URL.
        port_ = ntohs(address.sin_port);
    }
    ~RefusingPort() { close(socket_); }
    // A copy would hold the same descriptor, and the second destructor would close it again, by
    // then perhaps a descriptor that belongs to something else.
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    int Port() const { return port_; }

private:
    int socket_;
    int port_ = 0;
};

TEST_F(HttpClientFailureTest, ARefusedConnectionIsATransportFailure) {
    // Must stay alive until the request has failed, since the port is reserved only while the
    // socket is open.
    const RefusingPort port;
    HttpRequest request;
    request.url = "https://127.0.0.1:" + std::to_string(port.Port()) + "/echo";
    // The first letter is left out so that both "Connection" and "connect" match.
    ExpectTransportFailure(request, "onnect");
}

struct CertificateCase {
    std::string name;
    ServerCertificate certificate;
};

class HttpClientCertificateTest : public HttpClientFailureTest,
                                  public ::testing::WithParamInterface<CertificateCase> {};

// Also by a client whose CA store and TLS sessions a verified connection has already filled.
TEST_P(HttpClientCertificateTest, AnUnverifiablePeerIsRefused) {
    // This request to the fixture's good server must succeed first. What the client has kept from
    // it must not help the second server through.
    Echo(Request("/echo"));
    // A second server at another port that differs in its certificate, so a refusal can be put
    // down to that.
    const FakeHttpsServer refused("echo_server.py", {}, GetParam().certificate);
    HttpRequest request;
    request.url = refused.BaseUrl() + "/echo";
    ExpectTransportFailure(request, "");
}

INSTANTIATE_TEST_SUITE_P(Certificates, HttpClientCertificateTest,
                         ::testing::Values(CertificateCase{"SignedByAnUntrustedCa", ServerCertificate::Untrusted},
                                           CertificateCase{"ForAnotherHost", ServerCertificate::WrongHost}),
                         [](const auto& info) { return info.param.name; });

TEST_F(HttpClientFailureTest, TheTestCaIsTrustedOnlyThroughTheVariable) {
    // The fixture has already built its client by now, so the test also shows that the variable
    // still counts after construction and is not read once and for all at that point.
    const ScopedEnv noExtraCa("PELLMARA_CA_FILE", nullptr);
    ExpectTransportFailure(Request("/echo"), "");
}

TEST_F(HttpClientFailureTest, ACaFileThatCannotBeUsedFailsNamingIt) {
    const test::TempDir folder;
    // The two ways in which the file can be unusable: it does not exist, or it exists and holds no
    // certificate. Neither may lead to a request sent without the extra CA as if nothing had been
    // configured.
    for (const std::filesystem::path& file : {folder.Path() / "absent.pem", folder.Write("empty.pem", "not a PEM")}) {
        SCOPED_TRACE(file);
        const ScopedEnv unusableCa("PELLMARA_CA_FILE", file.c_str());
        // The text has to name the file as well as the URL, since the remedy lies in the setting
        // and not with the server.
        ExpectTransportFailure(Request("/echo"), file.string());
    }
}

TEST_F(HttpClientFailureTest, ShouldAbortAbandonsARequestUnderWay) {
    HttpRequest request = Request("/never");
    // Far longer than the 200 milliseconds below, so it must be the callback that ends the
    // request. The word "abandoned" in the text confirms which of the two it was.
    request.timeout = std::chrono::minutes(1);
    const auto abandonAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    // The callback is asked again while the transfer waits, not just once before it starts: the
    // first calls return false and a later one true. The time is captured by value, so the
    // callback does not depend on this local variable.
    request.shouldAbort = [abandonAt] { return std::chrono::steady_clock::now() >= abandonAt; };
    ExpectTransportFailure(request, "abandoned");
}

TEST_F(HttpClientTest, AnExceptionFromShouldAbortReachesTheCaller) {
    HttpRequest request = Request("/never");
    request.timeout = std::chrono::minutes(1);
    // The return type is spelled out because a lambda that only throws would be deduced as
    // returning void. The exception must leave Send as it is and not be turned into a failed
    // response, which would hide an error in the caller's own check.
    request.shouldAbort = []() -> bool { throw std::runtime_error("stop check failed"); };
    EXPECT_THROW(client_.Send(request), std::runtime_error);
}

struct HeaderLookupCase {
    std::string name;
    std::string wanted;
    // nullopt stands for a header that is absent and "" for one that is present without a value;
    // callers can tell the two apart.
    std::optional<std::string> expected;
};

// Derives from TestWithParam directly, as the lookup works on a response filled in by hand and no
// server has to be started.
class HttpResponseHeaderTest : public ::testing::TestWithParam<HeaderLookupCase> {};

TEST_P(HttpResponseHeaderTest, FindsTheFirstLineOfThatName) {
    HttpResponse response;
    // Names are compared whole and without regard to case, so "Content" does not match
    // "Content-Type". Of the two cookie lines the first wins. Only the first colon separates name
    // and value, which keeps "a: b" intact, and spaces and tabs are trimmed from both ends of the
    // value.
    response.headers = {"Content-Type: text/plain",     "X-Empty:",     "Set-Cookie: a=1", "set-cookie: b=2",
                        "X-Spaced: \t padded value \t", "X-Colon: a: b"};
    EXPECT_EQ(response.Header(GetParam().wanted), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Lookups, HttpResponseHeaderTest,
                         ::testing::Values(HeaderLookupCase{"ExactCase", "Content-Type", "text/plain"},
                                           HeaderLookupCase{"OtherCase", "content-TYPE", "text/plain"},
                                           HeaderLookupCase{"FirstOfSeveral", "SET-COOKIE", "a=1"},
                                           HeaderLookupCase{"EmptyValue", "X-Empty", ""},
                                           HeaderLookupCase{"PaddingTrimmed", "X-Spaced", "padded value"},
                                           HeaderLookupCase{"ColonInValue", "X-Colon", "a: b"},
                                           HeaderLookupCase{"PrefixIsNoMatch", "Content", std::nullopt},
                                           HeaderLookupCase{"Absent", "Location", std::nullopt}),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace pellmara
