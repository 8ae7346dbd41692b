/*
 * Sends real HTTP requests to a loopback receiver that waits for an authorization redirect. A test
 * begins with Start, sends requests through Get and waits for the outcome in Result, while two
 * counters record the calls of the handler and of the mismatch callback. A valid code, an error
 * from the consent page or the timeout ends the listening; refused requests leave the receiver
 * waiting.
 */
#include "google/loopbackreceiver.h"

#include "platform/httpclient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>

namespace pellmara {
namespace {

using namespace std::chrono_literals;
using Outcome = TAuthorizationRedirect::Outcome;

constexpr const char* kState = "Xq3-state_value";

// A receiver whose handler's calls are counted and whose first result can be awaited.
class ReceiverTest : public ::testing::Test {
protected:
    void Start(std::chrono::milliseconds timeout = 30s) {
        receiver_ = std::make_unique<TLoopbackReceiver>(kState, timeout, [this](const TAuthorizationRedirect& got) {
            // A promise takes one value and throws on a second, so later calls show up only in the
            // count.
            if (++calls_ == 1) {
                result_.set_value(got);
            }
        }, [this] { ++mismatches_; });
    }

    HttpResponse Get(const std::string& target, const std::string& method = "GET") const {
        HttpRequest request;
        request.method = method;
        // RedirectUri ends at the port, so the target has to begin with a slash.
        request.url = receiver_->RedirectUri() + target;
        request.timeout = 10s;
        return HttpClient().Send(request);
    }

    TAuthorizationRedirect Result() {
        // A promise gives out its future once, so a test may call Result only once.
        auto future = result_.get_future();
        EXPECT_EQ(future.wait_for(10s), std::future_status::ready) << "the handler was not called";
        return future.get();
    }

    std::promise<TAuthorizationRedirect> result_;
    std::atomic<int> calls_{0};
    std::atomic<int> mismatches_{0};
    // Declared last and so destroyed first: the callbacks use the promise and the counters above,
    // which must outlive the receiver.
    std::unique_ptr<TLoopbackReceiver> receiver_;
};

TEST_F(ReceiverTest, HandsOverTheCodeOfTheRedirectAndThenStopsListening) {
    Start();
    EXPECT_EQ(receiver_->RedirectUri(), "http://127.0.0.1:" + std::to_string(receiver_->Port()));

    // The code arrives percent-encoded: 4%2F0AbC-d_e must be handed over as 4/0AbC-d_e. The extra
    // scope parameter does no harm.
    const HttpResponse page = Get("/?state=" + std::string(kState) + "&code=4%2F0AbC-d_e&scope=x%20y");

    ASSERT_TRUE(page.transportOk) << page.resultText;
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("You may close this window"), std::string::npos) << page.body;
    const TAuthorizationRedirect result = Result();
    EXPECT_EQ(result.Result, Outcome::Code);
    EXPECT_EQ(result.Code, "4/0AbC-d_e");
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
    // At the root path, a wrong or absent state or an absent code gives 400. A repeated parameter,
    // a broken percent escape or another path gives 404, and a method other than GET gives 405.
    for (const Refused& refused : {Refused{"GET", "/?state=wrong&code=forged", 400},
                                   Refused{"GET", "/?code=forged", 400},
                                   Refused{"GET", "/?" + state, 400},
                                   Refused{"GET", "/?" + state + "&" + state + "&code=twice", 404},
                                   Refused{"GET", "/?" + state + "&code=%zz", 404},
                                   Refused{"GET", "/favicon.ico", 404},
                                   Refused{"GET", "/callback?" + state + "&code=x", 404},
                                   Refused{"POST", "/?" + state + "&code=x", 405}}) {
        const HttpResponse answer = Get(refused.target, refused.method);
        ASSERT_TRUE(answer.transportOk) << refused.target << ": " << answer.resultText;
        EXPECT_EQ(answer.status, refused.status) << refused.method << " " << refused.target;
    }
    EXPECT_EQ(calls_, 0);
    // Only the first two rows count: they carry a code with a wrong or absent state. The third has
    // the right state but no code.
    EXPECT_EQ(mismatches_, 2) << "a code without the right state is told to the owner";

    ASSERT_EQ(Get("/?" + state + "&code=real").status, 200);
    EXPECT_EQ(Result().Code, "real");
}

TEST_F(ReceiverTest, HandsOverAnErrorOfTheConsentPage) {
    Start();

    EXPECT_EQ(Get("/?error=access_denied&state=" + std::string(kState)).status, 200);

    const TAuthorizationRedirect result = Result();
    EXPECT_EQ(result.Result, Outcome::Error);
    EXPECT_EQ(result.Error, "access_denied");
    EXPECT_EQ(result.Code, "");
}

TEST_F(ReceiverTest, StopsByItselfAfterTheTimeout) {
    Start(300ms);

    EXPECT_EQ(Result().Result, Outcome::TimedOut);
    EXPECT_FALSE(Get("/?state=" + std::string(kState) + "&code=late").transportOk);
    EXPECT_EQ(calls_, 1);
}

TEST_F(ReceiverTest, DestructionStopsListeningWithoutCallingTheHandler) {
    Start();
    // The port is read while the receiver exists; Get cannot be used after the reset because it
    // asks the receiver for its address.
    const int port = receiver_->Port();

    receiver_.reset();

    HttpRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(port) + "/?state=" + kState + "&code=x";
    EXPECT_FALSE(HttpClient().Send(request).transportOk);
    EXPECT_EQ(calls_, 0);
}

TEST(ReceiverStateTest, AnEmptyStateIsRefused) {
    EXPECT_THROW(TLoopbackReceiver("", std::chrono::seconds(1), nullptr), std::invalid_argument);
}

} // namespace
} // namespace pellmara
