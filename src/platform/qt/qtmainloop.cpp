#include "platform/qt/qtmainloop.h"

#include "platform/handoverqueue.h"
#include "platform/realtimewakesignal.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <stdexcept>

namespace pellmara {
namespace {

QCoreApplication& RequireGuiThread() {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        throw std::logic_error("QtMainLoop needs a QCoreApplication, and none exists yet");
    }
    if (QThread::currentThread() != application->thread()) {
        throw std::logic_error("QtMainLoop must be made on the GUI thread, not on a worker");
    }
    return *application;
}

class QtTimer final : public LoopTimer {
public:
    QtTimer(std::chrono::milliseconds interval, std::function<void()> tick) {
        // Qt keeps the slot alive while it runs, so the tick may destroy this timer.
        QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(tick));
        timer_.start(interval);
    }

private:
    QTimer timer_;
};

} // namespace

QtMainLoop::QtMainLoop() {
    QCoreApplication& application = RequireGuiThread();
    context_ = std::make_unique<QObject>();
    queue_ = std::make_shared<HandOverQueue>([this] { ScheduleRunPending(); });
    QObject::connect(&application, &QCoreApplication::aboutToQuit, context_.get(), [this] { Stop(); });
}

QtMainLoop::~QtMainLoop() {
    // Closed before the context goes: no worker schedules onto it afterwards, and its pending calls die with it.
    Stop();
}

void QtMainLoop::Stop() {
    queue_->Close();
}

// Called by the queue under its lock, on any thread, only while the queue is open.
void QtMainLoop::ScheduleRunPending() {
    QMetaObject::invokeMethod(
        context_.get(), [this] { queue_->RunPending(); }, Qt::QueuedConnection);
}

bool QtMainLoop::RunAndWait(const ReceiverToken& receiver, std::function<void()> task) {
    // A worker holds the queue while it waits, so destroying the loop releases it instead of freeing the queue.
    const std::shared_ptr<HandOverQueue> queue = queue_;
    return queue->RunAndWait(receiver, std::move(task));
}

void QtMainLoop::Post(const ReceiverToken& receiver, std::function<void()> task) {
    queue_->Post(receiver, std::move(task));
}

std::unique_ptr<LoopTimer> QtMainLoop::StartTimer(std::chrono::milliseconds interval, std::function<void()> tick) {
    return std::make_unique<QtTimer>(CheckedTimerInterval(interval), std::move(tick));
}

std::unique_ptr<WakeSignal> QtMainLoop::CreateWakeEvent() {
    return std::make_unique<RealTimeWakeSignal>();
}

const WallClock& QtMainLoop::Clock() const {
    return clock_;
}

} // namespace pellmara
