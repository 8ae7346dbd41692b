#include "fakes/manual_main_loop.h"

#include "platform/handoverqueue.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

namespace pellmara::test {

SettableClock::SettableClock(TDateTime local)
    : local_(local)
    , utcMilliseconds_(ToUnixMilliseconds(LocalToUtc(local))) {}

TDateTime SettableClock::Now() const {
    const std::lock_guard lock(mutex_);
    return local_;
}

std::int64_t SettableClock::UtcMilliseconds() const {
    const std::lock_guard lock(mutex_);
    return utcMilliseconds_;
}

void SettableClock::Set(TDateTime local) {
    Set(local, ToUnixMilliseconds(LocalToUtc(local)));
}

void SettableClock::Set(TDateTime local, std::int64_t utcMilliseconds) {
    const std::lock_guard lock(mutex_);
    local_ = local;
    utcMilliseconds_ = utcMilliseconds;
}

namespace {

struct ScheduledTimer {
    std::int64_t interval = 0; // milliseconds
    std::int64_t due = 0;      // milliseconds since the loop's start
    // Shared so that a timer destroyed inside its own tick does not destroy the running function.
    std::shared_ptr<const std::function<void()>> tick;
};

} // namespace

// Everything workers, timers and wake events reach; they share it, so it outlives the loop object while they wait.
struct ManualMainLoop::State {
    explicit State(TDateTime start)
        : start(start)
        , startUtc(ToUnixMilliseconds(LocalToUtc(start)))
        , startOffset(ZoneOffsetMilliseconds(startUtc))
        , clock(start) {}

    // The local reading is the start's moved by the time passed and by any change of the zone's offset since.
    void SetElapsed(std::int64_t milliseconds) {
        elapsed = milliseconds;
        const std::int64_t utc = startUtc + milliseconds;
        const std::int64_t localElapsed = milliseconds + ZoneOffsetMilliseconds(utc) - startOffset;
        clock.Set(start + static_cast<double>(localElapsed) / kMillisecondsPerDay, utc);
        changed.notify_all();
    }

    static std::int64_t ZoneOffsetMilliseconds(std::int64_t utc) {
        constexpr std::int64_t kMillisecondsPerMinute = 60000;
        return LocalOffsetMinutesAtUtc(FromUnixMilliseconds(utc)) * kMillisecondsPerMinute;
    }

    HandOverQueue queue;
    const TDateTime start;
    const std::int64_t startUtc;    // milliseconds since 1970 UTC
    const std::int64_t startOffset; // the zone's offset at the start, in milliseconds
    SettableClock clock;

    std::mutex mutex;                // guards the members below
    std::condition_variable changed; // the clock moved, an event was set or the loop ended
    std::int64_t elapsed = 0;        // milliseconds since the start
    bool ended = false;              // the loop object is gone: nobody moves the clock any more
    int sleepers = 0;                // threads blocked in timed waits
    std::uint64_t nextTimerId = 0;   // ids grow with creation, so equal due times tick in creation order
    std::map<std::uint64_t, ScheduledTimer> timers;
};

namespace {

class ManualTimer final : public LoopTimer {
public:
    ManualTimer(std::shared_ptr<ManualMainLoop::State> state, std::uint64_t id)
        : state_(std::move(state))
        , id_(id) {}
    ManualTimer(const ManualTimer&) = delete;
    ManualTimer& operator=(const ManualTimer&) = delete;
    ~ManualTimer() override;

private:
    std::shared_ptr<ManualMainLoop::State> state_;
    std::uint64_t id_;
};

class ManualWakeEvent final : public WakeSignal {
public:
    explicit ManualWakeEvent(std::shared_ptr<ManualMainLoop::State> state)
        : state_(std::move(state)) {}
    void Set() override;
    bool WaitFor(std::chrono::milliseconds timeout) override;

private:
    std::shared_ptr<ManualMainLoop::State> state_;
    bool signaled_ = false; // guarded by the state's mutex
};

} // namespace

ManualTimer::~ManualTimer() {
    const std::lock_guard lock(state_->mutex);
    state_->timers.erase(id_);
}

void ManualWakeEvent::Set() {
    const std::lock_guard lock(state_->mutex);
    signaled_ = true;
    state_->changed.notify_all();
}

bool ManualWakeEvent::WaitFor(std::chrono::milliseconds timeout) {
    ManualMainLoop::State& state = *state_;
    std::unique_lock lock(state.mutex);
    const std::int64_t deadline = state.elapsed + timeout.count();
    const auto over = [&] { return signaled_ || state.elapsed >= deadline || state.ended; };
    if (!over() && state.queue.IsMainThread()) {
        throw std::logic_error("ManualWakeEvent::WaitFor on the main thread would wait forever: only that thread "
                               "moves the clock");
    }
    ++state.sleepers;
    state.changed.wait(lock, over);
    --state.sleepers;
    const bool woken = signaled_;
    signaled_ = false;
    return woken;
}

ManualMainLoop::ManualMainLoop(TDateTime start)
    : state_(std::make_shared<State>(start)) {}

ManualMainLoop::~ManualMainLoop() {
    Stop();
    const std::lock_guard lock(state_->mutex);
    state_->ended = true;
    state_->changed.notify_all();
}

bool ManualMainLoop::RunAndWait(const ReceiverToken& receiver, std::function<void()> task) {
    // A worker holds the state while it waits, so destroying the loop releases it instead of freeing its queue.
    const std::shared_ptr<State> state = state_;
    return state->queue.RunAndWait(receiver, std::move(task));
}

void ManualMainLoop::Post(const ReceiverToken& receiver, std::function<void()> task) {
    state_->queue.Post(receiver, std::move(task));
}

std::unique_ptr<LoopTimer> ManualMainLoop::StartTimer(std::chrono::milliseconds interval, std::function<void()> tick) {
    const std::int64_t period = CheckedTimerInterval(interval).count();
    const std::lock_guard lock(state_->mutex);
    const std::uint64_t id = state_->nextTimerId++;
    state_->timers[id] = {period, state_->elapsed + period,
                          std::make_shared<const std::function<void()>>(std::move(tick))};
    return std::make_unique<ManualTimer>(state_, id);
}

std::unique_ptr<WakeSignal> ManualMainLoop::CreateWakeEvent() {
    return std::make_unique<ManualWakeEvent>(state_);
}

const WallClock& ManualMainLoop::Clock() const {
    return state_->clock;
}

int ManualMainLoop::RunPending() {
    RequireMainThread("RunPending");
    return state_->queue.RunPending();
}

bool ManualMainLoop::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds realTimeout) {
    RequireMainThread("RunUntil");
    return PollUntil(
        [&] {
            state_->queue.RunPending();
            return done();
        },
        realTimeout);
}

bool ManualMainLoop::WaitForQueued(std::size_t count, std::chrono::milliseconds realTimeout) {
    return PollUntil([&] { return state_->queue.QueuedCount() >= count; }, realTimeout);
}

bool ManualMainLoop::WaitForSleepers(int count, std::chrono::milliseconds realTimeout) {
    return PollUntil(
        [&] {
            const std::lock_guard lock(state_->mutex);
            return state_->sleepers >= count;
        },
        realTimeout);
}

void ManualMainLoop::Advance(std::chrono::milliseconds duration) {
    RequireMainThread("Advance");
    if (duration.count() < 0) {
        throw std::invalid_argument("cannot move the clock back by " + std::to_string(-duration.count()) + " ms");
    }
    State& state = *state_;
    std::unique_lock lock(state.mutex);
    const std::int64_t target = state.elapsed + duration.count();
    for (;;) {
        auto next = state.timers.end();
        for (auto timer = state.timers.begin(); timer != state.timers.end(); ++timer) {
            if (timer->second.due <= target && (next == state.timers.end() || timer->second.due < next->second.due)) {
                next = timer;
            }
        }
        if (next == state.timers.end()) {
            break;
        }
        state.SetElapsed(next->second.due);
        next->second.due += next->second.interval;
        const std::shared_ptr<const std::function<void()>> tick = next->second.tick;
        lock.unlock();
        (*tick)();
        lock.lock();
    }
    state.SetElapsed(target);
}

void ManualMainLoop::Suspend(std::chrono::milliseconds duration) {
    RequireMainThread("Suspend");
    if (duration.count() < 0) {
        throw std::invalid_argument("cannot sleep for " + std::to_string(duration.count()) + " ms");
    }
    const std::lock_guard lock(state_->mutex);
    for (auto& [id, timer] : state_->timers) {
        timer.due += duration.count();
    }
    state_->SetElapsed(state_->elapsed + duration.count());
}

void ManualMainLoop::Stop() {
    state_->queue.Close();
}

// Polled: what the tests wait for may turn true through a worker's own progress, with nothing to wake us.
bool ManualMainLoop::PollUntil(const std::function<bool()>& done, std::chrono::milliseconds realTimeout) {
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer runs the workers many times slower; the safety net must not catch a pass that is only slow.
    realTimeout *= 8;
#endif
    const auto giveUp = std::chrono::steady_clock::now() + realTimeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= giveUp) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void ManualMainLoop::RequireMainThread(const char* operation) const {
    if (!state_->queue.IsMainThread()) {
        throw std::logic_error(std::string("ManualMainLoop::") + operation + " called off the loop's main thread");
    }
}

} // namespace pellmara::test
