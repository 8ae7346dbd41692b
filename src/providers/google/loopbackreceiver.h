#pragma once
// Receives the authorization redirect of the consent page on http://127.0.0.1:<port>: the one request to "/" that
// carries "code" (or "error") with the expected "state". It answers the browser with a short page, hands the result
// to its owner and stops listening. Any other request, and a wrong state, is refused and it keeps waiting, so a stray
// or forged request can neither end nor take over the sign-in; a redirect refused for its state is told to the owner.
// It stops by itself after a time-out and when it is destroyed. Connections are served side by side, so local
// connections that send nothing cannot hold the browser's redirect back.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace pellmara {

struct AuthorizationRedirect {
    enum class Outcome {
        Code,     // Code holds the authorization code
        Error,    // the user or Google refused: Error holds Google's error code ("access_denied")
        TimedOut, // no redirect came in time
    };
    Outcome Result = Outcome::TimedOut;
    std::string Code;
    std::string Error;
};

// What one request to the receiver gets: the answer's status, reason and page text, and the redirect it carries when
// it is the awaited one.
struct LoopbackAnswer {
    int Status = 400;
    std::string Reason;
    std::string Message;
    std::optional<AuthorizationRedirect> Redirect; // Code or Error
    bool StateMismatch = false;                    // a code or an error for another sign-in (or none)
};

// Reads a request's head (its request line and header lines) as the receiver does.
LoopbackAnswer AnswerLoopbackRequest(std::string_view head, const std::string& expectedState);

class LoopbackReceiver {
public:
    // Called once on the receiver's own thread, never after the destructor has returned. It must not wait for the
    // thread that destroys the receiver (post the result instead).
    using Handler = std::function<void(const AuthorizationRedirect&)>;
    // Called on the receiver's thread for each redirect (a code or an error) refused because its state is missing or
    // another; the same rules as for Handler apply.
    using MismatchHandler = std::function<void()>;

    // The most connections served at once; a further one drops the oldest.
    static constexpr std::size_t kMaxConnections = 16;
    // A browser sends its request at once; a connection that stalls longer is dropped.
    static constexpr std::chrono::seconds kRequestReadTime{5};

    // Listens on 127.0.0.1 on a free port; throws std::system_error when no socket can be opened. Any timeout is
    // taken, the longest ones meaning "until destroyed".
    LoopbackReceiver(std::string expectedState, std::chrono::milliseconds timeout, Handler handler,
                     MismatchHandler onStateMismatch = {});
    ~LoopbackReceiver(); // stops listening and waits for the thread
    LoopbackReceiver(const LoopbackReceiver&) = delete;
    LoopbackReceiver& operator=(const LoopbackReceiver&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:<port>", the redirect URI of the consent URL and of the code exchange.
    std::string RedirectUri() const;

private:
    void Run();
    void Finish(const AuthorizationRedirect& redirect);

    std::string expectedState_;
    Handler handler_;
    MismatchHandler onStateMismatch_;
    std::chrono::steady_clock::time_point deadline_;
    int listener_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    int port_ = 0;
    std::thread thread_;
};

} // namespace pellmara
