#pragma once
// A deterministic main loop for tests: the test thread is the main thread; hand-overs and posts queue until the test
// runs them; timers and timed waits follow a clock that only the test moves.

#include "platform/mainloop.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

namespace pellmara::test {

// Reads the local time and the instant it was set to.
class SettableClock final : public WallClock {
public:
    explicit SettableClock(TDateTime local);
    TDateTime Now() const override;
    std::int64_t UtcMilliseconds() const override;
    // A local time, at the instant it names in the process's zone (the first of a repeated hour).
    void Set(TDateTime local);
    // Both readings, for a caller that keeps them in step with the zone itself.
    void Set(TDateTime local, std::int64_t utcMilliseconds);

private:
    mutable std::mutex mutex_;
    TDateTime local_;
    std::int64_t utcMilliseconds_;
};

// 2020-01-14 09:00, a Tuesday.
constexpr TDateTime kManualLoopStart = 43844.375;

class ManualMainLoop final : public MainLoop {
public:
    // The thread that creates the loop is its main thread; the operations below that drive the loop belong to it.
    // The clock starts at the local time start; time then passes as instants do, so the local reading follows the
    // zone's changes (an hour comes twice when summer time ends).
    explicit ManualMainLoop(TDateTime start = kManualLoopStart);
    // Stops the loop: waiting hand-overs return false, and timed waits of its wake events end (false) now and later,
    // since nobody can move the clock any more.
    ~ManualMainLoop() override;
    ManualMainLoop(const ManualMainLoop&) = delete;
    ManualMainLoop& operator=(const ManualMainLoop&) = delete;

    bool RunAndWait(const ReceiverToken& receiver, std::function<void()> task) override;
    void Post(const ReceiverToken& receiver, std::function<void()> task) override;
    std::unique_ptr<LoopTimer> StartTimer(std::chrono::milliseconds interval, std::function<void()> tick) override;
    // Its waits on the main thread throw std::logic_error unless already over: only that thread moves the clock.
    std::unique_ptr<WakeSignal> CreateWakeEvent() override;
    const WallClock& Clock() const override;

    // Runs the queued tasks (also those queued while running) and returns how many ran.
    int RunPending();
    // Runs queued tasks as they arrive until done() is true; false when realTimeout passed first (a safety net for
    // tests with worker threads, never a way to wait for time on the loop's clock).
    bool RunUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds realTimeout = std::chrono::milliseconds(10000));
    // For tests that must act while a worker is blocked, without running anything (false after realTimeout):
    // waits until count hand-overs and posts are queued, or until count threads sleep in timed waits of this loop's
    // wake events.
    bool WaitForQueued(std::size_t count, std::chrono::milliseconds realTimeout = std::chrono::milliseconds(10000));
    bool WaitForSleepers(int count, std::chrono::milliseconds realTimeout = std::chrono::milliseconds(10000));
    // Moves the clock forward, firing due timer ticks in time order on this thread (the clock reads each tick's own
    // time while it runs; a timer due several times ticks several times) and waking timed waits whose time has come.
    void Advance(std::chrono::milliseconds duration);
    // The machine sleeps for duration: the clock moves on and no timer ticks meanwhile; each goes on afterwards with
    // what was left of its interval, as timers that do not count the time asleep do. Timed waits whose time has
    // come wake up.
    void Suspend(std::chrono::milliseconds duration);
    // Stops the loop: queued and later hand-overs are refused. Timers and the clock go on.
    void Stop();

    // What workers, timers and wake events share with the loop; opaque outside its implementation.
    struct State;

private:
    void RequireMainThread(const char* operation) const;
    static bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds realTimeout);

    std::shared_ptr<State> state_;
};

} // namespace pellmara::test
