#pragma once
// The wake event of the program's main loop: its timed waits follow real (steady) time.

#include "platform/mainloop.h"

#include <condition_variable>
#include <mutex>

namespace pellmara {

class RealTimeWakeSignal final : public WakeSignal {
public:
    void Set() override;
    bool WaitFor(std::chrono::milliseconds timeout) override;

private:
    std::mutex mutex_;
    std::condition_variable setCalled_;
    bool signaled_ = false;
};

} // namespace pellmara
