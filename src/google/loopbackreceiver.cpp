/*
 * Waits on a loopback port for the browser redirect that ends a sign-in and reports it through a
 * callback. The constructor opens a wake pipe and a listening socket and starts a thread; Run
 * polls both, accepts one connection at a time and lets Serve read and judge the request. The
 * awaited redirect or the time-out ends the thread through Finish, while other requests are
 * answered or dropped and the wait goes on. The destructor writes to the pipe, joins the thread
 * and only then closes what is still open.
 */
#include "google/loopbackreceiver.h"
#include "platform/filedescriptor.h"

#include "google/urlencoding.h"
#include "platform/log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace pellmara {
namespace {

// Checked before each read, so a request can pass this size by one 4096-byte buffer, up to 20480
// bytes.
constexpr std::size_t kMaxRequestBytes = 16 * 1024;
// A browser sends its request at once; a connection that stalls longer is dropped so it cannot hold the receiver.
constexpr std::chrono::milliseconds kRequestReadTime{5000};

[[noreturn]] void ThrowSystemError(const char* what) {
    throw std::system_error(errno, std::generic_category(), std::string("loopback receiver: ") + what);
}

int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Kept from going negative, because poll takes a negative time-out as waiting for ever. Parts
    // of a millisecond are cut off, so 0.4 ms left counts as 0.
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

// Waits until the descriptor is readable, the wake pipe is written to, or the deadline passes.
enum class Readiness { Readable, Woken, TimedOut };

// The wake pipe is tested first, so ending the receiver wins over a connection that is ready at
// the same moment. The time left is worked out anew on each round, so interruptions by signals do
// not lengthen the wait.
Readiness WaitReadable(int descriptor, int wake, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        pollfd watched[2] = {{descriptor, POLLIN, 0}, {wake, POLLIN, 0}};
        const int ready = ::poll(watched, 2, MillisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0) {
            ThrowSystemError("poll");
        }
        if (watched[1].revents != 0) {
            return Readiness::Woken;
        }
        if (watched[0].revents != 0) {
            return Readiness::Readable;
        }
        if (MillisecondsUntil(deadline) == 0) {
            return Readiness::TimedOut;
        }
    }
}

void SendAll(int connection, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        // send may take just a part of the data, hence the loop. MSG_NOSIGNAL makes writing to a
        // closed connection an error, where SIGPIPE would by default end the process.
        const ssize_t written = ::send(connection, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return; // the browser went away; nothing to tell it any more
        }
        sent += static_cast<std::size_t>(written);
    }
}

void Answer(int connection, int status, const char* reason, const std::string& message) {
    const std::string page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Pellmara</title></head><body><p>" +
                             message + "</p></body></html>";
    SendAll(connection, "HTTP/1.1 " + std::to_string(status) + " " + reason +
                            "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                            std::to_string(page.size()) +
                            "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + page);
}

// The query fields of a request target "/?a=1&b=2"; nothing when the target is not "/" with a query, or when a
// value is badly encoded.
std::optional<std::map<std::string, std::string>> RootQuery(const std::string& target) {
    if (target.rfind("/?", 0) != 0) {
        return std::nullopt;
    }
    std::map<std::string, std::string> fields;
    std::size_t start = 2;
    // For "/?a=1&b=2", 9 characters long, start 2 and end 5 give "a=1", start 6 and end 9 give
    // "b=2", and start 10 ends the loop. After a trailing "&" the <= lets one empty field through.
    while (start <= target.size()) {
        std::size_t end = target.find('&', start);
        if (end == std::string::npos) {
            end = target.size();
        }
        const std::string field = target.substr(start, end - start);
        const std::size_t equals = field.find('=');
        try {
            const std::string name = DecodeQueryValue(field.substr(0, equals));
            std::string value = equals == std::string::npos ? std::string() : DecodeQueryValue(field.substr(equals + 1));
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

TLoopbackReceiver::TLoopbackReceiver(std::string expectedState, std::chrono::milliseconds timeout, Handler handler,
                                     MismatchHandler onStateMismatch)
    : expectedState_(std::move(expectedState))
    , handler_(std::move(handler))
    , onStateMismatch_(std::move(onStateMismatch))
    , deadline_(std::chrono::steady_clock::now() + timeout) {
    // A request for "/?state=&code=c" carries an empty state, which would equal an empty expected
    // one in Serve.
    if (expectedState_.empty()) {
        throw std::invalid_argument("loopback receiver: an empty state would accept any redirect");
    }
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        ThrowSystemError("pipe");
    }
    wakeRead_ = pipeEnds[0];
    wakeWrite_ = pipeEnds[1];
    try {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0) {
            ThrowSystemError("socket");
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, which getsockname then writes into address.
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ThrowSystemError("listening on 127.0.0.1");
        }
        port_ = ntohs(address.sin_port);
        // Started last, because Run uses the descriptors set above. Nothing that can throw may
        // follow: destroying a running std::thread ends the program.
        thread_ = std::thread(&TLoopbackReceiver::Run, this);
    } catch (...) {
        // The destructor does not run when the constructor throws, so the descriptors are closed
        // here; -1 marks one that was not opened.
        for (const int descriptor : {listener_, wakeRead_, wakeWrite_}) {
            if (descriptor >= 0) {
                ::close(descriptor);
            }
        }
        throw;
    }
}

TLoopbackReceiver::~TLoopbackReceiver() {
    const char wake = 'x';
    // The byte is never read from the pipe, so it ends a wait inside Serve and then the next one
    // in Run as well.
    [[maybe_unused]] const ssize_t written = ::write(wakeWrite_, &wake, 1);
    // Joined before closing, as the thread may still be polling these descriptors. Afterwards
    // listener_ can be read without a lock; it is -1 if Finish has closed it.
    thread_.join();
    for (const int descriptor : {listener_, wakeRead_, wakeWrite_}) {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
}

std::string TLoopbackReceiver::RedirectUri() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void TLoopbackReceiver::Run() {
    try {
        for (;;) {
            const Readiness readiness = WaitReadable(listener_, wakeRead_, deadline_);
            if (readiness == Readiness::Woken) {
                return;
            }
            if (readiness == Readiness::TimedOut) {
                Finish({TAuthorizationRedirect::Outcome::TimedOut, {}, {}});
                return;
            }
            const FileDescriptor connection(::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC));
            if (connection.Get() < 0) {
                continue; // the client gave up between poll and accept
            }
            // A client gets five seconds, or less when the whole wait ends sooner, so a silent
            // connection can delay the redirect but not extend the time-out.
            if (Serve(connection.Get(), std::min(deadline_, std::chrono::steady_clock::now() + kRequestReadTime))) {
                return;
            }
        }
    } catch (const std::exception& error) {
        // Also reached when a handler throws a std::exception, which would end the program if it
        // left the thread's function.
        GetLog().Error(std::string("loopback receiver stopped: ") + error.what());
    }
}

bool TLoopbackReceiver::Serve(int connection, std::chrono::steady_clock::time_point deadline) {
    std::string request;
    // The request may arrive in pieces, so reading goes on until the blank line after the headers.
    // The deadline covers the whole request, not each read.
    while (request.find("\r\n\r\n") == std::string::npos) {
        if (request.size() > kMaxRequestBytes || WaitReadable(connection, wakeRead_, deadline) != Readiness::Readable) {
            return false;
        }
        char buffer[4096];
        const ssize_t received = ::recv(connection, buffer, sizeof buffer, 0);
        if (received < 0 && errno == EINTR) {
            continue;
        }
        if (received <= 0) {
            return false;
        }
        request.append(buffer, static_cast<std::size_t>(received));
    }
    // "GET <target> HTTP/1.1"
    const std::string requestLine = request.substr(0, request.find("\r\n"));
    // In "GET /?state=s&code=c HTTP/1.1" the first space is at 3 and the last at 20, so the target
    // is the 16 characters between them. A line with a single space gives equal positions and is
    // refused below.
    const std::size_t targetStart = requestLine.find(' ');
    const std::size_t targetEnd = requestLine.rfind(' ');
    if (requestLine.rfind("GET ", 0) != 0 || targetEnd <= targetStart) {
        Answer(connection, 405, "Method Not Allowed", "This address only receives an authorization.");
        return false;
    }
    const auto fields = RootQuery(requestLine.substr(targetStart + 1, targetEnd - targetStart - 1));
    if (!fields) {
        Answer(connection, 404, "Not Found", "This address only receives an authorization.");
        return false;
    }
    const auto state = fields->find("state");
    const auto code = fields->find("code");
    const auto error = fields->find("error");
    if (state == fields->end() || state->second != expectedState_) {
        Answer(connection, 400, "Bad Request", "This authorization does not belong to this window. Please start again.");
        // A request without a code or error, such as "/?x=1", gets the 400 but is not reported to
        // the owner.
        if ((code != fields->end() || error != fields->end()) && onStateMismatch_) {
            onStateMismatch_();
        }
        return false;
    }
    // A code wins when an error is present too. If both are empty or absent, the 400 at the end is
    // sent and the wait goes on.
    if (code != fields->end() && !code->second.empty()) {
        Answer(connection, 200, "OK", "Pellmara has received the authorization. You may close this window.");
        Finish({TAuthorizationRedirect::Outcome::Code, code->second, {}});
        return true;
    }
    if (error != fields->end() && !error->second.empty()) {
        Answer(connection, 200, "OK", "Pellmara was not authorized. You may close this window.");
        Finish({TAuthorizationRedirect::Outcome::Error, {}, error->second});
        return true;
    }
    Answer(connection, 400, "Bad Request", "The authorization carries no code.");
    return false;
}

void TLoopbackReceiver::Finish(const TAuthorizationRedirect& redirect) {
    // A second redirect finds nobody listening.
    ::close(listener_);
    // Keeps the destructor from closing the same number again, which by then could belong to
    // another open file.
    listener_ = -1;
    if (handler_) {
        handler_(redirect);
    }
}

} // namespace pellmara
