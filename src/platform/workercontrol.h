#pragma once
// What a provider and its worker thread share, and how long a worker waits before trying a failed request again.

#include "platform/mainloop.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace pellmara {

// Whichever of provider and worker lets go last frees it.
class WorkerControl {
public:
    explicit WorkerControl(std::unique_ptr<WakeSignal> wakeEvent)
        : WakeEvent(std::move(wakeEvent)) {}

    // Marks the worker terminated and wakes it, without waiting for it: it leaves after the step it is in, and a
    // request under way is abandoned.
    void Terminate();
    bool Terminated() const { return terminated_.load(std::memory_order_acquire); }

    const std::unique_ptr<WakeSignal> WakeEvent;

private:
    std::atomic<bool> terminated_{false};
};

// The wait a server's Retry-After value asks for at nowUtc (UTC seconds): its delay in seconds, or the time until
// its HTTP date (zero once past). Nothing for an absent or unreadable value. At most kLongestRetryAfter, so that a
// value meant as a date but read as seconds cannot stop a calendar for years.
inline constexpr std::chrono::seconds kLongestRetryAfter = std::chrono::hours(24);
std::optional<std::chrono::seconds> RetryAfterWait(const std::string& retryAfter, std::int64_t nowUtc);

// How long to wait before asking again for what failed for the attempt-th time in a row (1 for the first failure):
// exponential from one second, capped at the update interval, with full jitter (random01 in [0, 1) picks the share),
// but never shorter than the server's Retry-After, which is honoured whole, also beyond the cap.
std::chrono::milliseconds RetryDelay(int attempt, std::chrono::milliseconds cap, const std::string& retryAfter,
                                     std::int64_t nowUtc, double random01);

} // namespace pellmara
