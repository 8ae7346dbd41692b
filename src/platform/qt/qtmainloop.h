#pragma once
// The program's main loop: the Qt event loop of the GUI thread.

#include "platform/datetime.h"
#include "platform/mainloop.h"

#include <memory>

class QObject;

namespace pellmara {

class HandOverQueue;

class QtMainLoop final : public MainLoop {
public:
    // Make it on the GUI thread once the QCoreApplication exists. The loop stops when the application is about to
    // quit or this object goes, whichever comes first: hand-overs waiting then, and all later ones, return false,
    // so no worker stays blocked once the event loop has ended.
    QtMainLoop();
    ~QtMainLoop() override;
    QtMainLoop(const QtMainLoop&) = delete;
    QtMainLoop& operator=(const QtMainLoop&) = delete;

    // Stops the loop now, as quitting does: waiting and later hand-overs return false.
    void Stop();

    bool RunAndWait(const ReceiverToken& receiver, std::function<void()> task) override;
    void Post(const ReceiverToken& receiver, std::function<void()> task) override;
    std::unique_ptr<LoopTimer> StartTimer(std::chrono::milliseconds interval, std::function<void()> tick) override;
    std::unique_ptr<WakeSignal> CreateWakeEvent() override;
    const WallClock& Clock() const override;

private:
    void ScheduleRunPending();

    std::unique_ptr<QObject> context_; // lives on the GUI thread; queued calls to it run there
    std::shared_ptr<HandOverQueue> queue_;
    SystemClock clock_;
};

} // namespace pellmara
