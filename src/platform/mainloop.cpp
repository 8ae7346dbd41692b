/*
 * Hands a valid timer interval back unchanged, so the check fits inside an expression.
 */
#include "platform/mainloop.h"

#include <stdexcept>
#include <string>

namespace pellmara {

std::chrono::milliseconds CheckedTimerInterval(std::chrono::milliseconds interval) {
    // 1 ms is the shortest accepted; 0 throws.
    if (interval.count() <= 0) {
        throw std::invalid_argument("timer interval must be positive, got " + std::to_string(interval.count()) + " ms");
    }
    return interval;
}

} // namespace pellmara
