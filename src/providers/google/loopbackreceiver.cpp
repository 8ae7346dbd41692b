/*
 * Runs an HTTP server on the loopback address, on its own thread, until one sign-in is answered.
 * The constructor opens the listener and a wake pipe and starts Run, whose poll loop gathers each
 * request's head and has AnswerLoopbackRequest judge it without touching a socket. An answer with
 * a redirect, or the deadline, ends the loop through Finish, which closes the listener and calls
 * the handler. The destructor wakes the loop through the pipe and joins before closing the rest.
 * No lock guards the members: once the thread runs, only it may change them until the join.
 */
#include "providers/google/loopbackreceiver.h"

#include "platform/filedescriptor.h"
#include "platform/log.h"
#include "platform/urlencoding.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace pellmara {
namespace {

using Clock = std::chrono::steady_clock;

// Checked after a read that leaves the head incomplete: at exactly 16384 bytes the connection is
// kept, one byte more without the blank line drops it.
constexpr std::size_t kMaxRequestBytes = 16 * 1024;
// How long the listener rests after accept failed for want of descriptors or memory: the connection stays queued,
// so polling at once again would spin.
constexpr std::chrono::milliseconds kAcceptPause{100};

[[noreturn]] void ThrowSystemError(const char* what) {
    throw std::system_error(errno, std::generic_category(), std::string("loopback receiver: ") + what);
}

// Now plus timeout, the longest ones meaning "never" instead of wrapping into the past.
Clock::time_point DeadlineAfter(std::chrono::milliseconds timeout) {
    const Clock::time_point now = Clock::now();
    if (timeout.count() <= 0) {
        return now;
    }
    // Compared with what is left up to the clock's maximum, since adding first would overflow for
    // a timeout such as milliseconds::max().
    if (timeout >= std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now)) {
        return Clock::time_point::max();
    }
    return now + timeout;
}

// The milliseconds poll waits to reach until, within what its int can hold.
int PollTimeout(Clock::time_point until) {
    const Clock::time_point now = Clock::now();
    if (until <= now) {
        return 0;
    }
    // Rounded up: with 0.4 ms left a plain cast would give 0, and Run would spin on poll until the
    // moment is reached.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now);
    return static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), INT_MAX));
}

// Sends what the socket takes at once; the answer is a short page, and a browser that does not read it is dropped.
void SendAll(int connection, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        // MSG_DONTWAIT keeps one slow browser from blocking the thread that serves all
        // connections, and MSG_NOSIGNAL turns a closed peer into an error return instead of a
        // SIGPIPE that would end the process.
        const ssize_t written = ::send(connection, data.data() + sent, data.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return; // the browser went away or does not read; nothing to tell it any more
        }
        sent += static_cast<std::size_t>(written);
    }
}

// Message goes into the HTML as it stands, so it must remain a fixed text, as in
// AnswerLoopbackRequest, and hold nothing from the request. Content-Length counts the bytes of the
// page.
void SendAnswer(int connection, const LoopbackAnswer& answer) {
    const std::string page =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Pellmara</title></head><body><p>" + answer.Message +
        "</p></body></html>";
    SendAll(connection,
            "HTTP/1.1 " + std::to_string(answer.Status) + " " + answer.Reason +
                "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(page.size()) +
                "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + page);
}

// The query fields of a request target "/?a=1&b=2"; nothing when the target is not "/" with a query, or when a
// value is badly encoded.
std::optional<std::map<std::string, std::string>> RootQuery(std::string_view target) {
    if (target.substr(0, 2) != "/?") {
        return std::nullopt;
    }
    std::map<std::string, std::string> fields;
    std::size_t start = 2;
    // For "/?a=1&b=2", 9 characters long, the first field runs from 2 to 5, the next from 6 to 9,
    // and start becomes 10, which ends the loop. The comparison includes the size itself, so an
    // empty field after a trailing '&' is still read.
    while (start <= target.size()) {
        std::size_t end = target.find('&', start);
        if (end == std::string_view::npos) {
            end = target.size();
        }
        const std::string_view field = target.substr(start, end - start);
        const std::size_t equals = field.find('=');
        try {
            // The target is split before it is decoded, so an encoded '&' or '=' stays part of its
            // value. Without a '=' the whole field is the name.
            const std::string name = DecodeQueryValue(std::string(field.substr(0, equals)));
            std::string value = equals == std::string_view::npos
                                    ? std::string()
                                    : DecodeQueryValue(std::string(field.substr(equals + 1)));
            if (!fields.emplace(name, std::move(value)).second) {
                return std::nullopt; // a repeated field is ambiguous
            }
        } catch (const std::invalid_argument&) {
            return std::nullopt;
        }
        start = end + 1;
    }
    return fields;
}

} // namespace

// Judges the request line alone and ignores the header lines. The state is checked first, so no
// code or error leaves here without the expected state; a code wins when both are present. Only a
// filled code or error sets Redirect, which ends the receiver; the other answers let it go on
// waiting.
LoopbackAnswer AnswerLoopbackRequest(std::string_view head, const std::string& expectedState) {
    // "GET <target> HTTP/1.1"
    const std::string_view requestLine = head.substr(0, head.find("\r\n"));
    const std::size_t targetStart = requestLine.find(' ');
    const std::size_t targetEnd = requestLine.rfind(' ');
    // In "GET /?code=1 HTTP/1.1" the first space is at 3 and the last at 12, so the target is the
    // 8 characters between them. "GET /" has a single space, both searches give 3 and the line is
    // refused.
    if (requestLine.substr(0, 4) != "GET " || targetEnd <= targetStart) {
        return {405, "Method Not Allowed", "This address only receives an authorization.", std::nullopt};
    }
    const auto fields = RootQuery(requestLine.substr(targetStart + 1, targetEnd - targetStart - 1));
    if (!fields) {
        return {404, "Not Found", "This address only receives an authorization.", std::nullopt};
    }
    const auto state = fields->find("state");
    const auto code = fields->find("code");
    const auto error = fields->find("error");
    if (state == fields->end() || state->second != expectedState) {
        // A request with neither a code nor an error is refused as well, but a stray visit like
        // that is not reported to onStateMismatch_.
        const bool redirect = code != fields->end() || error != fields->end();
        return {400, "Bad Request", "This authorization does not belong to this window. Please start again.",
                std::nullopt, redirect};
    }
    if (code != fields->end() && !code->second.empty()) {
        return {200, "OK", "Pellmara has received the authorization. You may close this window.",
                AuthorizationRedirect{AuthorizationRedirect::Outcome::Code, code->second, {}}};
    }
    if (error != fields->end() && !error->second.empty()) {
        return {200, "OK", "Pellmara was not authorized. You may close this window.",
                AuthorizationRedirect{AuthorizationRedirect::Outcome::Error, {}, error->second}};
    }
    return {400, "Bad Request", "The authorization carries no code.", std::nullopt};
}

LoopbackReceiver::LoopbackReceiver(std::string expectedState, std::chrono::milliseconds timeout, Handler handler,
                                   MismatchHandler onStateMismatch)
    : expectedState_(std::move(expectedState))
    , handler_(std::move(handler))
    , onStateMismatch_(std::move(onStateMismatch))
    , deadline_(DeadlineAfter(timeout)) {
    if (expectedState_.empty()) {
        throw std::invalid_argument("loopback receiver: an empty state would accept any redirect");
    }
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        ThrowSystemError("pipe");
    }
    wakeRead_ = pipeEnds[0];
    wakeWrite_ = pipeEnds[1];
    // A constructor that throws gets no destructor call, so the catch closes whatever was opened
    // so far. Descriptors not reached yet are still -1 and are skipped.
    try {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0) {
            ThrowSystemError("socket");
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, static_cast<int>(kMaxConnections)) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ThrowSystemError("listening on 127.0.0.1");
        }
        port_ = ntohs(address.sin_port);
        // Started last, since Run reads the listener, the pipe and the deadline without a lock.
        thread_ = std::thread(&LoopbackReceiver::Run, this);
    } catch (...) {
        for (const int descriptor : {listener_, wakeRead_, wakeWrite_}) {
            if (descriptor >= 0) {
                ::close(descriptor);
            }
        }
        throw;
    }
}

// The byte is never read, so the pipe stays readable and Run finds it at its next poll even if it
// is busy now. If Run has already ended, join simply returns. Closing waits for the join, because
// a descriptor number closed while Run still polls it could be given to another file.
LoopbackReceiver::~LoopbackReceiver() {
    const char wake = 'x';
    [[maybe_unused]] const ssize_t written = ::write(wakeWrite_, &wake, 1);
    thread_.join();
    for (const int descriptor : {listener_, wakeRead_, wakeWrite_}) {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
}

std::string LoopbackReceiver::RedirectUri() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

namespace {

// The connections being read, the oldest first, each dropped when it has not sent its request in time.
class PendingConnections {
public:
    struct Connection {
        Connection(int socket, Clock::time_point dropAt)
            : Socket(socket)
            , DropAt(dropAt) {}
        FileDescriptor Socket;
        std::string Head;
        // Fixed when the connection is taken and not extended by later bytes, so a client that
        // trickles its request has kRequestReadTime in all.
        Clock::time_point DropAt;
    };

    void Add(int socket) {
        if (open_.size() == LoopbackReceiver::kMaxConnections) {
            open_.pop_front();
        }
        open_.emplace_back(socket, Clock::now() + LoopbackReceiver::kRequestReadTime);
    }
    void DropExpired() {
        const Clock::time_point now = Clock::now();
        std::erase_if(open_, [now](const Connection& connection) { return connection.DropAt <= now; });
    }
    Clock::time_point NextDrop(Clock::time_point later) const {
        for (const Connection& connection : open_) {
            later = std::min(later, connection.DropAt);
        }
        return later;
    }
    std::list<Connection>& All() { return open_; }

private:
    std::list<Connection> open_;
};

// Takes one waiting connection; false when the listener must rest (no descriptors or memory left).
bool AcceptConnection(int listener, PendingConnections& connections) {
    const int socket = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (socket >= 0) {
        connections.Add(socket);
        return true;
    }
    switch (errno) {
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
        GetLog().Warning(std::string("loopback receiver cannot take a connection now: ") + std::strerror(errno));
        return false;
    case EBADF:
    case EINVAL:
    case ENOTSOCK:
    case EOPNOTSUPP:
    case EFAULT:
        ThrowSystemError("accept");
    default:
        return true; // the client gave up between poll and accept, or a network error of that one connection
    }
}

// Reads what a connection has sent; its answer once the request's head is complete.
std::optional<LoopbackAnswer> ReadRequest(PendingConnections::Connection& connection, const std::string& expectedState,
                                          bool& drop) {
    // One recv for each poll round, so a client that sends a lot cannot keep the others waiting;
    // Head gathers the pieces. The caller erases the connection when drop is set, which also
    // happens together with an answer, since a connection gets just one.
    char buffer[4096];
    const ssize_t received = ::recv(connection.Socket.Get(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (received < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
        return std::nullopt;
    }
    if (received <= 0) {
        drop = true;
        return std::nullopt;
    }
    connection.Head.append(buffer, static_cast<std::size_t>(received));
    const std::size_t end = connection.Head.find("\r\n\r\n");
    if (end == std::string::npos) {
        drop = connection.Head.size() > kMaxRequestBytes;
        return std::nullopt;
    }
    drop = true;
    return AnswerLoopbackRequest(std::string_view(connection.Head).substr(0, end), expectedState);
}

} // namespace

void LoopbackReceiver::Run() {
    PendingConnections connections;
    Clock::time_point listenerRestsUntil{};
    try {
        for (;;) {
            connections.DropExpired();
            const Clock::time_point now = Clock::now();
            if (now >= deadline_) {
                Finish({AuthorizationRedirect::Outcome::TimedOut, {}, {}});
                return;
            }
            const bool listening = now >= listenerRestsUntil;
            // poll ignores a negative descriptor, so a resting listener keeps slot 1 and the
            // connections start at slot 2 either way.
            std::vector<pollfd> watched{{wakeRead_, POLLIN, 0}, {listening ? listener_ : -1, POLLIN, 0}};
            for (const auto& connection : connections.All()) {
                watched.push_back({connection.Socket.Get(), POLLIN, 0});
            }
            // While the listener rests, the end of its rest is one more moment to wake at;
            // otherwise a queued connection would wait for some other event.
            const Clock::time_point wakeAt =
                connections.NextDrop(listening ? deadline_ : std::min(deadline_, listenerRestsUntil));
            if (::poll(watched.data(), watched.size(), PollTimeout(wakeAt)) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                ThrowSystemError("poll");
            }
            // The receiver is being destroyed: the loop ends without Finish, so the handler is not
            // called.
            if (watched[0].revents != 0) {
                return;
            }
            auto& open = connections.All();
            std::size_t index = 2;
            // index moves in step with the list as it was when watched was built. Erasing hands
            // back the next element, so the two stay aligned, but a connection added or removed
            // elsewhere before the loop ends would break that; hence the accept comes after it.
            for (auto connection = open.begin(); connection != open.end(); ++index) {
                if (watched[index].revents == 0) {
                    ++connection;
                    continue;
                }
                bool drop = false;
                const std::optional<LoopbackAnswer> answer = ReadRequest(*connection, expectedState_, drop);
                if (answer) {
                    // Sent before Finish, so the page is on its way before the owner hears of the
                    // result.
                    SendAnswer(connection->Socket.Get(), *answer);
                    if (answer->StateMismatch && onStateMismatch_) {
                        onStateMismatch_();
                    }
                    if (answer->Redirect) {
                        Finish(*answer->Redirect);
                        return;
                    }
                }
                connection = drop ? open.erase(connection) : std::next(connection);
            }
            if (watched[1].revents != 0 && !AcceptConnection(listener_, connections)) {
                listenerRestsUntil = Clock::now() + kAcceptPause;
            }
        }
    } catch (const std::exception& error) {
        GetLog().Error(std::string("loopback receiver stopped: ") + error.what());
    }
}

void LoopbackReceiver::Finish(const AuthorizationRedirect& redirect) {
    // A second redirect finds nobody listening.
    ::close(listener_);
    // Keeps the destructor from closing the number a second time, when it may already belong to
    // another open file.
    listener_ = -1;
    if (handler_) {
        handler_(redirect);
    }
}

} // namespace pellmara
