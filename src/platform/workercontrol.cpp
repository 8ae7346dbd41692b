/*
 * Ends a worker through a flag and an event, and turns failure counts and Retry-After texts into
 * waits. The current time and the random share come in as arguments, so no function here reads a
 * clock.
 */
#include "platform/workercontrol.h"

#include "platform/httpdate.h"

#include <algorithm>
#include <charconv>

namespace pellmara {

void WorkerControl::Terminate() {
    // Stored before the event is set, so a worker woken by the event already finds Terminated()
    // true.
    terminated_.store(true, std::memory_order_release);
    WakeEvent->Set();
}

std::optional<std::chrono::seconds> RetryAfterWait(const std::string& retryAfter, std::int64_t nowUtc) {
    std::int64_t seconds = 0;
    const char* const end = retryAfter.data() + retryAfter.size();
    // Only a text that is a number to its last character counts as seconds; "12x" or a date goes
    // on to the date reader.
    if (const auto [stop, error] = std::from_chars(retryAfter.data(), end, seconds);
        retryAfter.empty() || error != std::errc() || stop != end) {
        const std::optional<std::int64_t> date = HttpDateToUtcSeconds(retryAfter);
        if (!date) {
            return std::nullopt;
        }
        seconds = *date - nowUtc;
    }
    return std::chrono::seconds(std::clamp<std::int64_t>(seconds, 0, kLongestRetryAfter.count()));
}

std::chrono::milliseconds RetryDelay(int attempt, std::chrono::milliseconds cap, const std::string& retryAfter,
                                     std::int64_t nowUtc, double random01) {
    using std::chrono::milliseconds;
    constexpr int kLongestDoubling = 30; // 2^30 s is beyond any interval
    // Attempt 4 gives 1 << 3 = 8 s; with a cap of 5 min and random01 0.5 the delay is 4 s. The
    // clamp keeps the shift within 0 through 30 for any attempt.
    const milliseconds ceiling = std::min(
        cap, milliseconds(std::chrono::seconds(std::int64_t{1} << std::clamp(attempt - 1, 0, kLongestDoubling))));
    const milliseconds delay(
        static_cast<std::int64_t>(static_cast<double>(ceiling.count()) * std::clamp(random01, 0.0, 1.0)));
    return std::max<milliseconds>(delay, RetryAfterWait(retryAfter, nowUtc).value_or(std::chrono::seconds(0)));
}

} // namespace pellmara
