#pragma once
// The main-loop layer: how worker threads hand results to the GUI (main) thread and how timers tick there.
// The program implements it with Qt; tests use a deterministic loop with a settable clock.

#include "platform/datetime.h"

#include <chrono>
#include <functional>
#include <memory>

namespace pellmara {

// What a hand-over is addressed to. The receiver owns a ReceiverLifetime; once that is destroyed (on the main
// thread), hand-overs addressed to it are dropped instead of reaching freed memory.
using ReceiverToken = std::weak_ptr<const void>;

class ReceiverLifetime {
public:
    ReceiverLifetime()
        : alive_(std::make_shared<char>()) {}
    ReceiverLifetime(const ReceiverLifetime&) = delete;
    ReceiverLifetime& operator=(const ReceiverLifetime&) = delete;
    ReceiverToken Token() const { return alive_; }

private:
    std::shared_ptr<const char> alive_;
};

// A periodic timer; destroying it stops the ticks.
class LoopTimer {
public:
    virtual ~LoopTimer() = default;
};

// The interval a timer may run with: throws std::invalid_argument for one that is not positive.
std::chrono::milliseconds CheckedTimerInterval(std::chrono::milliseconds interval);

// An auto-reset event a worker sleeps on between passes.
class WakeSignal {
public:
    virtual ~WakeSignal() = default;
    virtual void Set() = 0;
    // Waits until Set is called or the timeout has passed on the loop's clock; true when woken by Set.
    // A Set that came before the wait wakes it at once; each Set wakes one wait.
    virtual bool WaitFor(std::chrono::milliseconds timeout) = 0;
};

class MainLoop {
public:
    virtual ~MainLoop() = default;

    // Runs task on the main thread and blocks until it has run; true when it ran. It is dropped (false) when the
    // receiver is gone by the time the main thread reaches it, and refused at once when the loop has stopped.
    // Called on the main thread itself, it runs the task directly.
    virtual bool RunAndWait(const ReceiverToken& receiver, std::function<void()> task) = 0;

    // Queues task for the main thread and returns at once; dropped under the same conditions as RunAndWait.
    virtual void Post(const ReceiverToken& receiver, std::function<void()> task) = 0;

    // Calls tick on the main thread every interval, the first time one interval from now.
    virtual std::unique_ptr<LoopTimer> StartTimer(std::chrono::milliseconds interval, std::function<void()> tick) = 0;

    // An event whose timed waits follow this loop's clock.
    virtual std::unique_ptr<WakeSignal> CreateWakeEvent() = 0;

    virtual const WallClock& Clock() const = 0;
};

} // namespace pellmara
