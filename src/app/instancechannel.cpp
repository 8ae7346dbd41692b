/*
 * Lets a second start of the program ask the first one to show its calendar, over a local socket.
 * The asking side connects, checks that the peer runs as the same user, writes one request line
 * and waits for the hang-up. The server makes the same check on each connection, reads one line,
 * hangs up and then runs the callback.
 */
#include "app/instancechannel.h"

#include "platform/log.h"
#include "platform/peercredentials.h"

#include <QLocalSocket>
#include <stdexcept>
#include <unistd.h>

namespace pellmara {

namespace {

const QByteArray kShowRequest = "show\n";

} // namespace

// Swaps the extension only, so "x.lock" gives "x.socket" in the same folder.
std::filesystem::path InstanceSocketPath(const std::filesystem::path& lockFile) {
    std::filesystem::path socket = lockFile;
    socket.replace_extension(".socket");
    return socket;
}

InstanceServer::InstanceServer(const std::filesystem::path& socket, std::function<void()> onShowRequest)
    : server_(std::make_unique<QLocalServer>())
    , onShowRequest_(std::move(onShowRequest)) {
    const QString name = QString::fromStdString(socket.string());
    // A socket file left by a process that crashed would make listen fail. This also removes the
    // file of a live server, so the caller must already know that it is the first instance.
    QLocalServer::removeServer(name);
    // Has to be set before listen, which creates the socket with these access rights.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name)) {
        throw std::runtime_error("cannot listen on \"" + socket.string() +
                                 "\": " + server_->errorString().toStdString());
    }
    AnswerConnections();
}

InstanceServer::InstanceServer(int listeningSocket, std::function<void()> onShowRequest)
    : server_(std::make_unique<QLocalServer>())
    , onShowRequest_(std::move(onShowRequest)) {
    // The constructor takes over the descriptor: on failure it is closed before the throw, so the
    // caller must not close it again.
    if (!server_->listen(static_cast<qintptr>(listeningSocket))) {
        ::close(listeningSocket);
        throw std::runtime_error("cannot answer on the instance socket: " + server_->errorString().toStdString());
    }
    AnswerConnections();
}

void InstanceServer::AnswerConnections() {
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
        // One signal may stand for several waiting connections, so the queue is drained.
        while (QLocalSocket* connection = server_->nextPendingConnection()) {
            // Connected before the user check, so that a refused connection is deleted too when
            // abort disconnects it.
            QObject::connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
            if (!PeerIsThisUser(static_cast<int>(connection->socketDescriptor()))) {
                GetLog().Warning("the instance socket refused a connection of another user");
                connection->abort();
                continue;
            }
            QObject::connect(connection, &QLocalSocket::readyRead, connection,
                             [this, connection] { ReadRequest(*connection); });
        }
    });
}

InstanceServer::~InstanceServer() {
    server_->close();
}

void InstanceServer::ReadRequest(QLocalSocket& connection) {
    // A request may arrive in pieces: after "sh" this returns and the next readyRead tries again.
    if (!connection.canReadLine()) {
        return;
    }
    // Reads at most 6 bytes, one more than "show\n", so a longer line such as "showing\n" is cut
    // to "showin" and cannot match.
    const QByteArray request = connection.readLine(kShowRequest.size() + 1);
    // Hanging up before the callback frees the asking process from its wait, however long the
    // callback takes. The deletion is deferred, so the reference stays valid until this method
    // returns.
    connection.disconnectFromServer();
    if (request != kShowRequest) {
        GetLog().Warning("the instance socket received an unknown request");
        return;
    }
    GetLog().Info("Second start: showing the calendar");
    if (onShowRequest_) {
        onShowRequest_();
    }
}

namespace {

// Each of the three waits gets the full timeout, so 1000 ms can add up to 3 seconds. True means
// that the request was written, not that the calendar was shown.
bool AskToShow(QLocalSocket& connection, const std::string& name, int timeoutMilliseconds) {
    connection.connectToServer(QString::fromStdString(name));
    if (!connection.waitForConnected(timeoutMilliseconds)) {
        return false;
    }
    if (!PeerIsThisUser(static_cast<int>(connection.socketDescriptor()))) {
        GetLog().Error("the instance socket " + name + " is held by another user");
        return false;
    }
    connection.write(kShowRequest);
    if (!connection.waitForBytesWritten(timeoutMilliseconds)) {
        return false;
    }
    // The first instance hangs up once it has read the request.
    connection.waitForDisconnected(timeoutMilliseconds);
    return true;
}

} // namespace

bool AskFirstInstanceToShow(const std::filesystem::path& socket, int timeoutMilliseconds) {
    QLocalSocket connection;
    return AskToShow(connection, socket.string(), timeoutMilliseconds);
}

bool AskAbstractInstanceToShow(const std::string& name, int timeoutMilliseconds) {
    QLocalSocket connection;
    // The option has to be set before connecting; the name is then looked up in Linux's abstract
    // namespace and not as a file.
    connection.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    return AskToShow(connection, name, timeoutMilliseconds);
}

} // namespace pellmara
