#pragma once
// A deterministic main loop for tests: the test thread is the main thread; hand-overs and posts queue until the test
// runs them; timers and timed waits follow a clock that only the test moves.

#include "platform/mainloop.h"

#include <chrono>
#include <memory>
#include <mutex>

namespace pellmara::test {

class SettableClock final : public IClock {
public:
    explicit SettableClock(TDateTime now) : now_(now) {}
    TDateTime Now() const override;
    void Set(TDateTime now);

private:
    mutable std::mutex mutex_;
    TDateTime now_;
};

class ManualMainLoop final : public IMainLoop {
public:
    // The thread that creates the loop is its main thread.
    explicit ManualMainLoop(TDateTime start = EncodeDateTime(2020, 1, 14, 9, 0, 0));
    ~ManualMainLoop() override;  // stops the loop: waiting hand-overs return false

    bool RunAndWait(const ReceiverToken& receiver, std::function<void()> task) override;
    void Post(const ReceiverToken& receiver, std::function<void()> task) override;
    std::unique_ptr<ITimer> StartTimer(std::chrono::milliseconds interval, std::function<void()> tick) override;
    std::unique_ptr<IWakeEvent> CreateWakeEvent() override;
    const IClock& Clock() const override;

    // Runs the queued tasks (also those queued while running) and returns how many ran.
    int RunPending();
    // Runs queued tasks as they arrive until done() is true; false when realTimeout passed first (a safety net for
    // tests with worker threads, never a way to wait for time on the loop's clock).
    bool RunUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds realTimeout = std::chrono::milliseconds(10000));
    // Moves the clock forward, firing due timer ticks in time order on this thread and waking timed waits whose
    // time has come.
    void Advance(std::chrono::milliseconds duration);
    // Stops the loop: queued and later hand-overs are refused.
    void Stop();

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace pellmara::test
