#pragma once
// SIGTERM and SIGINT end the program the way its Exit item does: the handler only writes to a pipe, and the GUI
// thread reads it and quits the event loop, so the program stops its workers and saves nothing half-written.

#include <QSocketNotifier>
#include <memory>

namespace pellmara {

class QuitOnSignals {
public:
    // Installs the handlers; only one object may exist at a time. Throws std::system_error when no pipe can be made.
    QuitOnSignals();
    // Restores the handlers that were in place before.
    ~QuitOnSignals();
    QuitOnSignals(const QuitOnSignals&) = delete;
    QuitOnSignals& operator=(const QuitOnSignals&) = delete;

private:
    int readEnd_ = -1;
    int writeEnd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace pellmara
