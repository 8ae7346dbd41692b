#pragma once
// A session bus of the test's own, as dbus-run-session makes one, so nothing reaches the desktop's.

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <stdexcept>

namespace pellmara::test {

class PrivateBus {
public:
    PrivateBus() {
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (!daemon_.waitForStarted() || !daemon_.waitForReadyRead(10000)) {
            throw std::runtime_error("dbus-daemon did not start");
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        daemon_.kill();
        daemon_.waitForFinished();
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // A connection of its own, as another program would have.
    QDBusConnection Connect(const QString& name) const {
        QDBusConnection::disconnectFromBus(name);
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QProcess daemon_;
    QString address_;
};

} // namespace pellmara::test
