#pragma once
// Listens to the login manager's PrepareForSleep on the system bus and calls back when the machine wakes up, so that
// the reminders that fell due while it slept come at once. Without a system bus or a login manager it does nothing;
// the core then sees the resume as a jump of the wall clock.

#include <QDBusConnection>
#include <QObject>
#include <functional>

namespace pellmara {

class SleepWatcher final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kService = "org.freedesktop.login1";
    static constexpr const char* kPath = "/org/freedesktop/login1";
    static constexpr const char* kInterface = "org.freedesktop.login1.Manager";

    // Calls woken on the GUI thread each time the login manager on bus (the system bus in the program) says the
    // machine woke up.
    SleepWatcher(QDBusConnection bus, std::function<void()> woken);
    ~SleepWatcher() override;
    SleepWatcher(const SleepWatcher&) = delete;
    SleepWatcher& operator=(const SleepWatcher&) = delete;

private slots:
    void PrepareForSleep(bool sleeping);

private:
    QDBusConnection bus_;
    std::function<void()> woken_;
};

} // namespace pellmara
