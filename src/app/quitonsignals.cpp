/*
 * Turns SIGTERM and SIGINT into a normal exit of the Qt event loop. The signal handler writes a
 * byte to a pipe, a socket notifier sees it in the event loop, and the slot empties the pipe and
 * calls exit. The pipe's write end and the previous handlers are globals, because a handler
 * receives nothing but the signal number.
 */
#include "app/quitonsignals.h"

#include <QCoreApplication>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace pellmara {
namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT};

// Also marks whether an object is installed: -1 means none.
volatile std::sig_atomic_t signalPipe = -1;
struct sigaction previous[std::size(kQuitSignals)];

extern "C" void WriteQuitRequest(int /*signal*/) {
    // The signal may land between a failed call and its check of errno, so the value is put back.
    const int savedErrno = errno;
    const char byte = 'q';
    [[maybe_unused]] const ssize_t written = ::write(signalPipe, &byte, 1); // a full pipe already asks to quit
    errno = savedErrno;
}

} // namespace

QuitOnSignals::QuitOnSignals() {
    if (signalPipe != -1) {
        throw std::logic_error("QuitOnSignals is installed already");
    }
    int ends[2];
    // Non-blocking, so that neither the handler hangs on a full pipe nor the draining loop on an
    // empty one.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot make the pipe for quit signals");
    }
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
    signalPipe = writeEnd_;
    notifier_ = std::make_unique<QSocketNotifier>(readEnd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
        char drained[64];
        while (::read(readEnd_, drained, sizeof drained) > 0) {
        }
        QCoreApplication::exit(0); // as the Exit item does: quit() left the program running
    });
    struct sigaction action {};
    action.sa_handler = WriteQuitRequest;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t index = 0; index < std::size(kQuitSignals); ++index) {
        ::sigaction(kQuitSignals[index], &action, &previous[index]);
    }
}

QuitOnSignals::~QuitOnSignals() {
    // Handlers go back first, so that no late signal writes to a closed descriptor.
    for (std::size_t index = 0; index < std::size(kQuitSignals); ++index) {
        ::sigaction(kQuitSignals[index], &previous[index], nullptr);
    }
    signalPipe = -1;
    notifier_.reset();
    ::close(readEnd_);
    ::close(writeEnd_);
}

} // namespace pellmara
