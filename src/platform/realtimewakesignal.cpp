/*
 * Keeps a wake-up in a flag under a mutex, so a Set made before WaitFor still ends that wait.
 */
#include "platform/realtimewakesignal.h"

namespace pellmara {

void RealTimeWakeSignal::Set() {
    const std::lock_guard lock(mutex_);
    signaled_ = true;
    setCalled_.notify_one();
}

bool RealTimeWakeSignal::WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!setCalled_.wait_for(lock, timeout, [this] { return signaled_; })) {
        return false;
    }
    // Several Sets before this point count as one wake-up.
    signaled_ = false;
    return true;
}

} // namespace pellmara
