#include "app/instancechannel.h"

#include "platform/log.h"

#include <QLocalSocket>
#include <stdexcept>

namespace pellmara {

namespace {

const QByteArray kShowRequest = "show\n";

} // namespace

std::filesystem::path InstanceSocketPath(const std::filesystem::path& lockFile) {
    std::filesystem::path socket = lockFile;
    socket.replace_extension(".socket");
    return socket;
}

InstanceServer::InstanceServer(const std::filesystem::path& socket, std::function<void()> onShowRequest)
    : server_(std::make_unique<QLocalServer>())
    , onShowRequest_(std::move(onShowRequest)) {
    const QString name = QString::fromStdString(socket.string());
    QLocalServer::removeServer(name);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name)) {
        throw std::runtime_error("cannot listen on \"" + socket.string() +
                                 "\": " + server_->errorString().toStdString());
    }
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
        while (QLocalSocket* connection = server_->nextPendingConnection()) {
            QObject::connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
            QObject::connect(connection, &QLocalSocket::readyRead, connection,
                             [this, connection] { ReadRequest(*connection); });
        }
    });
}

InstanceServer::~InstanceServer() {
    server_->close();
}

void InstanceServer::ReadRequest(QLocalSocket& connection) {
    if (!connection.canReadLine()) {
        return;
    }
    const QByteArray request = connection.readLine(kShowRequest.size() + 1);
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

bool AskFirstInstanceToShow(const std::filesystem::path& socket, int timeoutMilliseconds) {
    QLocalSocket connection;
    connection.connectToServer(QString::fromStdString(socket.string()));
    if (!connection.waitForConnected(timeoutMilliseconds)) {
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

} // namespace pellmara
