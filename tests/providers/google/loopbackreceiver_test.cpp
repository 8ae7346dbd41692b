/*
 * Tests the small HTTP server on the loopback address that waits for the browser's redirect after
 * Google's consent page. ReceiverTest starts a receiver, sends it requests through HttpClient and
 * awaits the outcome that the handler passes through a promise. RawConnection works on bare
 * sockets instead, for silent or half-finished requests. One test runs in a child process, because
 * it uses up the file descriptors. The last table calls AnswerLoopbackRequest directly, without a
 * socket.
 */
#include "platform/httpclient.h"
#include "platform/log.h"
#include "providers/google/loopbackreceiver.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace pellmara {
namespace {

using namespace std::chrono_literals;
using Outcome = AuthorizationRedirect::Outcome;

// Consists of characters that need no percent-encoding, so the tests can put it into a query
// unchanged.
constexpr const char* kState = "Xq3-state_value";

// A receiver whose handler's calls are counted and whose first result can be awaited.
class ReceiverTest : public ::testing::Test {
protected:
    void Start(std::chrono::milliseconds timeout = 30s) {
        receiver_ = std::make_unique<LoopbackReceiver>(
            kState, timeout,
            [this](const AuthorizationRedirect& got) {
                // Only the first call fills the promise, since a second set_value would throw on
                // the caller's side. Later calls still raise the counter, so a test can notice
                // them.
                if (++calls_ == 1) {
                    result_.set_value(got);
                }
            },
            [this] { ++mismatches_; });
    }

    HttpResponse Get(const std::string& target, const std::string& method = "GET") const {
        HttpRequest request;
        request.method = method;
        // RedirectUri ends with the port and has no trailing slash, so the target must begin with
        // one.
        request.url = receiver_->RedirectUri() + target;
        request.timeout = 10s;
        return HttpClient().Send(request);
    }

    AuthorizationRedirect Result() {
        // A promise hands out its future once, so a test may call Result() a single time; a second
        // call throws std::future_error.
        auto future = result_.get_future();
        EXPECT_EQ(future.wait_for(10s), std::future_status::ready) << "the handler was not called";
        return future.get();
    }

    // The promise and the counters are declared before receiver_ and so destroyed after it. The
    // handlers use them, and a receiver that outlived them would write to dead members.
    std::promise<AuthorizationRedirect> result_;
    std::atomic<int> calls_{0};
    std::atomic<int> mismatches_{0};
    std::unique_ptr<LoopbackReceiver> receiver_;
};

TEST_F(ReceiverTest, HandsOverTheCodeOfTheRedirectAndThenStopsListening) {
    Start();
    EXPECT_EQ(receiver_->RedirectUri(), "http://127.0.0.1:" + std::to_string(receiver_->Port()));

    // The code is sent with %2F and is expected back as a slash, which shows that the query is
    // decoded before the handler sees it. The additional scope parameter is ignored.
    const HttpResponse page = Get("/?state=" + std::string(kState) + "&code=4%2F0AbC-d_e&scope=x%20y");

    ASSERT_TRUE(page.transportOk) << page.resultText;
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("You may close this window"), std::string::npos) << page.body;
    const AuthorizationRedirect result = Result();
    EXPECT_EQ(result.Result, Outcome::Code);
    EXPECT_EQ(result.Code, "4/0AbC-d_e");
    // Fails in the transport, not with an HTTP status, because the port is closed once the
    // redirect has been handed over.
    EXPECT_FALSE(Get("/?state=" + std::string(kState) + "&code=second").transportOk)
        << "a second redirect must find nobody listening";
    EXPECT_EQ(calls_, 1);
}

TEST_F(ReceiverTest, RefusesEveryOtherRequestAndKeepsWaiting) {
    Start();
    struct Refused {
        const char* method;
        std::string target;
        int status;
    };
    const std::string state = std::string("state=") + kState;
    // The status tells the reasons apart: 400 for a readable query without the right state or
    // without a code, 404 for another path, a doubled parameter or a broken escape, and 405 for
    // another method.
    for (const Refused& refused :
         {Refused{"GET", "/?state=wrong&code=forged", 400}, Refused{"GET", "/?code=forged", 400},
          Refused{"GET", "/?" + state, 400}, Refused{"GET", "/?" + state + "&" + state + "&code=twice", 404},
          Refused{"GET", "/?" + state + "&code=%zz", 404}, Refused{"GET", "/favicon.ico", 404},
          Refused{"GET", "/callback?" + state + "&code=x", 404}, Refused{"POST", "/?" + state + "&code=x", 405}}) {
        const HttpResponse answer = Get(refused.target, refused.method);
        ASSERT_TRUE(answer.transportOk) << refused.target << ": " << answer.resultText;
        EXPECT_EQ(answer.status, refused.status) << refused.method << " " << refused.target;
    }
    EXPECT_EQ(calls_, 0);
    // Only the first two rows count. The third has the right state but no code, and the others are
    // turned down for their form.
    EXPECT_EQ(mismatches_, 2) << "a code without the right state is told to the owner";

    // The same receiver still takes the genuine redirect after all eight refusals, so none of them
    // ended the wait.
    ASSERT_EQ(Get("/?" + state + "&code=real").status, 200);
    EXPECT_EQ(Result().Code, "real");
}

TEST_F(ReceiverTest, HandsOverAnErrorOfTheConsentPage) {
    Start();

    // A refusal by the user is a valid outcome as long as the state matches: the browser gets a
    // 200 and the wait is over.
    EXPECT_EQ(Get("/?error=access_denied&state=" + std::string(kState)).status, 200);

    const AuthorizationRedirect result = Result();
    EXPECT_EQ(result.Result, Outcome::Error);
    EXPECT_EQ(result.Error, "access_denied");
    EXPECT_EQ(result.Code, "");
}

TEST_F(ReceiverTest, StopsByItselfAfterTheTimeout) {
    Start(300ms);

    // Waits for the handler first, so the request below is sent after the time-out has been
    // reported and must find the port closed.
    EXPECT_EQ(Result().Result, Outcome::TimedOut);
    EXPECT_FALSE(Get("/?state=" + std::string(kState) + "&code=late").transportOk);
    EXPECT_EQ(calls_, 1);
}

TEST_F(ReceiverTest, DestructionStopsListeningWithoutCallingTheHandler) {
    Start();
    // Read before the reset, since the receiver can no longer be asked for its port afterwards.
    const int port = receiver_->Port();

    receiver_.reset();

    HttpRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(port) + "/?state=" + kState + "&code=x";
    EXPECT_FALSE(HttpClient().Send(request).transportOk);
    EXPECT_EQ(calls_, 0);
}

// A local connection to the receiver that sends what the test tells it.
class RawConnection {
public:
    // Ignores whether the connection succeeds, so an object can also be made just to hold a socket
    // for a later Connect.
    explicit RawConnection(int port)
        : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        if (socket_ >= 0) {
            Connect(port);
        }
    }
    // The object owns its descriptor; a copy would close the same number twice.
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    ~RawConnection() {
        if (socket_ >= 0) {
            ::close(socket_);
        }
    }
    bool Connect(int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // Address and port go into the structure in network byte order, hence htonl and htons.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        return ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    bool Send(const std::string& data) const {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE would end the test program. Empty data returns 0, equals the size and counts as
        // sent, which the silent rows rely on.
        return ::send(socket_, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
    }
    // Neither closed by the receiver nor answered yet.
    bool StillWaiting() const {
        char byte = 0;
        // Peeks without waiting and leaves the byte in place. A closed connection returns 0 and an
        // answered one returns 1, so both give false; only "nothing there yet" gives true.
        return ::recv(socket_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }

private:
    // Negative when the socket could not be made; the destructor then has nothing to close.
    int socket_;
};

// Connections that send nothing, or half a request, are served beside the browser's redirect: it is answered while
// they still wait, however many there are.
struct IdleRow {
    const char* name;
    std::size_t connections;
    const char* sent;
};

class ReceiverIdleConnectionTest : public ::testing::TestWithParam<IdleRow> {};

TEST_P(ReceiverIdleConnectionTest, DoNotHoldTheRedirectBack) {
    std::promise<std::vector<bool>> waitingAtRedirect;
    // Declared before the receiver, whose handler walks through it. The list is filled before the
    // redirect is sent, so it no longer changes when the handler reads it.
    std::vector<std::unique_ptr<RawConnection>> idle;
    LoopbackReceiver receiver(kState, std::chrono::minutes(5), [&](const AuthorizationRedirect& got) {
        EXPECT_EQ(got.Code, "prompt");
        std::vector<bool> waiting;
        for (const auto& connection : idle) {
            // Looked at inside the handler, at the moment the redirect arrives. A check after the
            // test's wait could meet a receiver that has already shut down.
            waiting.push_back(connection->StillWaiting());
        }
        waitingAtRedirect.set_value(waiting);
    });
    for (std::size_t made = 0; made < GetParam().connections; ++made) {
        idle.push_back(std::make_unique<RawConnection>(receiver.Port()));
        ASSERT_TRUE(idle.back()->Send(GetParam().sent));
    }
    RawConnection browser(receiver.Port());
    // Written in one piece with its closing blank line, so this is the one complete request among
    // the connections.
    ASSERT_TRUE(browser.Send("GET /?state=" + std::string(kState) + "&code=prompt HTTP/1.1\r\nHost: x\r\n\r\n"));

    auto result = waitingAtRedirect.get_future();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const std::vector<bool> waiting = result.get();
    // Past the most connections served at once, the oldest were dropped to make room.
    const std::size_t kept = std::min(GetParam().connections, LoopbackReceiver::kMaxConnections - 1);
    for (std::size_t index = 0; index < waiting.size(); ++index) {
        // The connections are in the order they were made, so the dropped ones come first: true is
        // expected for the last "kept" entries and false before them.
        EXPECT_EQ(waiting[index], index >= waiting.size() - kept) << "connection " << index;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ReceiverIdleConnectionTest,
                         ::testing::Values(IdleRow{"OneSilent", 1, ""}, IdleRow{"HalfARequest", 3, "GET /?sta"},
                                           IdleRow{"MoreThanServedAtOnce", LoopbackReceiver::kMaxConnections + 4, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// Time-outs too long for poll's int milliseconds, or for the clock itself, mean "until destroyed".
class ReceiverLongTimeoutTest : public ReceiverTest, public ::testing::WithParamInterface<std::chrono::milliseconds> {};

// An overflow in the time-out would give a deadline in the past and end the wait at once, so an
// ordinary redirect that still arrives is proof enough.
TEST_P(ReceiverLongTimeoutTest, StillWaitsForTheRedirect) {
    Start(GetParam());

    ASSERT_EQ(Get("/?state=" + std::string(kState) + "&code=later").status, 200);
    EXPECT_EQ(Result().Result, Outcome::Code);
}

// The first value is one more than a 32-bit int holds. The second, 300 years, exceeds the roughly
// 292 years that fit into 64 bits of nanoseconds. The last is the largest the type can express.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReceiverLongTimeoutTest,
    ::testing::Values(std::chrono::milliseconds(std::int64_t{INT32_MAX} + 1),
                      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::hours(24 * 365 * 300)),
                      std::chrono::milliseconds::max()));

// In a child process, left with _Exit since the receiver's thread may still run: runs out of descriptors while a
// connection waits to be accepted, and checks that the receiver rests instead of spinning on the failing accept and
// takes the connection once descriptors are free again.
[[noreturn]] void AcceptFailsForWantOfDescriptors() {
    std::promise<AuthorizationRedirect> result;
    LoopbackReceiver receiver(kState, std::chrono::minutes(5),
                              [&result](const AuthorizationRedirect& got) { result.set_value(got); });
    // The socket must exist before the descriptors run out. The port -1 becomes 65535 in Connect,
    // and the outcome of that first attempt is ignored.
    RawConnection browser(-1); // a socket made now, connected once the descriptors have run out
    // A log that writes nothing, so that a full standard error cannot slow a spinning receiver down. The
    // undefined-behaviour sanitizer needs a pipe the first time it checks a virtual call on it.
    ReplaceLog(std::make_unique<LogCustom>());
    GetLog().Warning("the descriptors are about to run out");
    // A low limit keeps the number of files to open small. It holds for the whole process, which
    // is one reason for the child.
    const rlimit limit{256, 256};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        std::_Exit(10);
    }
    std::vector<int> filler;
    // Opens files until open returns -1; from then on the receiver's accept has no descriptor to
    // give out either.
    for (int descriptor; (descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
        filler.push_back(descriptor);
    }
    // Needs no new descriptor on this side, and the kernel completes the connection before anyone
    // accepts it. It therefore stays in the queue, where accept keeps failing on it.
    if (!browser.Connect(receiver.Port())) {
        std::_Exit(11);
    }
    // RUSAGE_SELF covers all threads of the process, so time burnt by the receiver's thread is
    // included while this one sleeps.
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    ::usleep(500000);
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    const auto cpuMicroseconds = [](const rusage& usage) {
        // Adds user and system time, since a loop around a failing accept spends much of its time
        // in the kernel.
        return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000L + usage.ru_utime.tv_usec +
               usage.ru_stime.tv_usec;
    };
    if (cpuMicroseconds(after) - cpuMicroseconds(before) > 250000) {
        std::_Exit(12); // most of the half second went to retrying accept
    }
    // Makes descriptors available again, after which the waiting connection can be accepted.
    for (const int descriptor : filler) {
        ::close(descriptor);
    }
    if (!browser.Send("GET /?state=" + std::string(kState) + "&code=afterwards HTTP/1.1\r\n\r\n")) {
        std::_Exit(13);
    }
    auto got = result.get_future();
    // Exit codes 10 to 14 name the step that failed: setting the limit, connecting, spinning,
    // sending, and the redirect not arriving with its code within 20 seconds.
    std::_Exit(
        got.wait_for(std::chrono::seconds(20)) == std::future_status::ready && got.get().Code == "afterwards" ? 0 : 14);
}

TEST(ReceiverAcceptTest, RunningOutOfDescriptorsNeitherSpinsNorStopsTheReceiver) {
    // The threadsafe style starts the test program anew for the child instead of only forking, so
    // the child does not inherit a state left by other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(AcceptFailsForWantOfDescriptors(), ::testing::ExitedWithCode(0), "");
}

// Requests that no HTTP client sends, read as the receiver reads them.
struct RequestRow {
    const char* name;
    const char* head;
    int status;
    bool redirect;
};

class LoopbackRequestTest : public ::testing::TestWithParam<RequestRow> {};

TEST_P(LoopbackRequestTest, IsAnsweredAsAnHttpRequest) {
    // Takes the head of a request as text, without the blank line that ends it on the wire, and
    // returns status, message and an optional redirect.
    const LoopbackAnswer answer = AnswerLoopbackRequest(GetParam().head, kState);
    EXPECT_EQ(answer.Status, GetParam().status);
    // Only the two rows answered with 200 carry a redirect; a refused request must not hand one
    // over.
    EXPECT_EQ(answer.Redirect.has_value(), GetParam().redirect);
    EXPECT_FALSE(answer.Message.empty());
}

// A first line that is not GET, target and HTTP version gives 405, even for a lower-case get. An
// empty target is a complete line with a wrong path, hence 404. The state counts in the query
// alone, so the one in a header leads to 400.
INSTANTIATE_TEST_SUITE_P(
    Rows, LoopbackRequestTest,
    ::testing::Values(RequestRow{"Empty", "", 405, false}, RequestRow{"NoTargetNorVersion", "GET", 405, false},
                      RequestRow{"NoVersion", "GET /?state=Xq3-state_value&code=x", 405, false},
                      RequestRow{"LowerCaseMethod", "get /?state=Xq3-state_value&code=x HTTP/1.1", 405, false},
                      RequestRow{"EmptyTarget", "GET  HTTP/1.1", 404, false},
                      RequestRow{"TrailingAmpersand", "GET /?state=Xq3-state_value&code=x& HTTP/1.1", 200, true},
                      RequestRow{"PercentAtTheEnd", "GET /?state=Xq3-state_value&code=x% HTTP/1.1", 404, false},
                      RequestRow{"StateInAHeaderOnly", "GET /?code=x HTTP/1.1\r\nstate: Xq3-state_value", 400, false},
                      RequestRow{"ErrorWithoutCode", "GET /?state=Xq3-state_value&error=denied HTTP/1.0", 200, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReceiverStateTest, AnEmptyStateIsRefused) {
    // The constructor itself throws, so no receiver comes into being and the null handler is never
    // called.
    EXPECT_THROW(LoopbackReceiver("", std::chrono::seconds(1), nullptr), std::invalid_argument);
}

} // namespace
} // namespace pellmara
