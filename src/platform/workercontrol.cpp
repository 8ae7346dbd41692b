#include "platform/workercontrol.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace pellmara {

void WorkerControl::Terminate() {
    terminated_.store(true, std::memory_order_release);
    WakeEvent->Set();
}

std::chrono::milliseconds RetryDelay(int attempt, std::chrono::milliseconds cap, const std::string& retryAfter,
                                     double random01) {
    using std::chrono::milliseconds;
    constexpr int kLongestDoubling = 30; // 2^30 s is beyond any interval
    const milliseconds ceiling = std::min(
        cap, milliseconds(std::chrono::seconds(std::int64_t{1} << std::clamp(attempt - 1, 0, kLongestDoubling))));
    milliseconds delay(
        static_cast<std::int64_t>(static_cast<double>(ceiling.count()) * std::clamp(random01, 0.0, 1.0)));
    int seconds = 0;
    const char* const end = retryAfter.data() + retryAfter.size();
    if (const auto [stop, error] = std::from_chars(retryAfter.data(), end, seconds);
        error == std::errc() && stop == end && seconds > 0) {
        delay = std::max<milliseconds>(delay, std::chrono::seconds(seconds));
    }
    return std::min(delay, cap);
}

} // namespace pellmara
