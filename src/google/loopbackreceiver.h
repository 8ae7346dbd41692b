#pragma once
// Receives the authorization redirect of the consent page on http://127.0.0.1:<port>: the one request to "/" that
// carries "code" (or "error") with the expected "state". It answers the browser with a short page, hands the result
// to its owner and stops listening. Any other request, and a wrong state, is refused and it keeps waiting, so a stray
// or forged request can neither end nor take over the sign-in; a redirect refused for its state is told to the owner.
// It stops by itself after a time-out and when it is destroyed.

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace pellmara {

struct TAuthorizationRedirect {
    enum class Outcome {
        Code,     // Code holds the authorization code
        Error,    // the user or Google refused: Error holds Google's error code ("access_denied")
        TimedOut, // no redirect came in time
    };
    Outcome Result = Outcome::TimedOut;
    std::string Code;
    std::string Error;
};

class TLoopbackReceiver {
public:
    // Called once on the receiver's own thread, never after the destructor has returned. It must not wait for the
    // thread that destroys the receiver (post the result instead).
    using Handler = std::function<void(const TAuthorizationRedirect&)>;
    // Called on the receiver's thread for each redirect (a code or an error) refused because its state is missing or
    // another; the same rules as for Handler apply.
    using MismatchHandler = std::function<void()>;

    // Listens on 127.0.0.1 on a free port; throws std::system_error when no socket can be opened.
    TLoopbackReceiver(std::string expectedState, std::chrono::milliseconds timeout, Handler handler,
                      MismatchHandler onStateMismatch = {});
    ~TLoopbackReceiver(); // stops listening and waits for the thread
    TLoopbackReceiver(const TLoopbackReceiver&) = delete;
    TLoopbackReceiver& operator=(const TLoopbackReceiver&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:<port>", the redirect URI of the consent URL and of the code exchange.
    std::string RedirectUri() const;

private:
    void Run();
    // Reads one request and answers it; true when it was the awaited redirect.
    bool Serve(int connection, std::chrono::steady_clock::time_point deadline);
    void Finish(const TAuthorizationRedirect& redirect);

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
