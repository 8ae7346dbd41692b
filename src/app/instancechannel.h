#pragma once
// How a second start of the program reaches the first one: the first instance listens on a local socket beside its
// lock file, readable by the user only; a second start connects and asks it to show the calendar.

#include <QLocalServer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace pellmara {

// The socket that belongs to a lock file: the same path with the extension ".socket".
std::filesystem::path InstanceSocketPath(const std::filesystem::path& lockFile);

class InstanceServer {
public:
    // Listens on socket; a socket file left by an instance that died is replaced. Call only while holding the lock.
    // Throws std::runtime_error naming the path when it cannot listen.
    InstanceServer(const std::filesystem::path& socket, std::function<void()> onShowRequest);
    // Answers on a socket that listens already (an abstract name, which any user can reach: only this user's
    // requests count), and owns it. Throws std::runtime_error when it cannot take it.
    InstanceServer(int listeningSocket, std::function<void()> onShowRequest);
    ~InstanceServer();
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;

private:
    void AnswerConnections();
    void ReadRequest(QLocalSocket& connection);

    std::unique_ptr<QLocalServer> server_;
    std::function<void()> onShowRequest_;
};

// Asks the instance listening on socket to show its calendar; false when none answered within the time-out.
bool AskFirstInstanceToShow(const std::filesystem::path& socket, int timeoutMilliseconds = 3000);
// The same for an instance listening on an abstract name; false too when another user answers there.
bool AskAbstractInstanceToShow(const std::string& name, int timeoutMilliseconds = 3000);

} // namespace pellmara
