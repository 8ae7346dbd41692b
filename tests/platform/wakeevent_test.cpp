/*
 * Checks the wake signal with real threads and the steady clock: a set from another thread ends a
 * wait, repeated sets do not add up, and an unanswered wait lasts at least its time-out.
 */
#include "platform/realtimewakesignal.h"

#include <gtest/gtest.h>
#include <thread>

namespace pellmara {
namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;

TEST(MainLoopRealTimeWakeEventTest, SetFromAnotherThreadWakesTheWait) {
    RealTimeWakeSignal event;
    std::thread setter([&event] { event.Set(); });
    EXPECT_TRUE(event.WaitFor(minutes(5))); // a lost wake-up would sit out the five minutes and fail by time-out
    setter.join();
}

TEST(MainLoopRealTimeWakeEventTest, OneSetWakesOneWaitThenTheEventIsReset) {
    RealTimeWakeSignal event;
    event.Set();
    // Finds the signal already set, so it must add nothing: two sets give one true and then false.
    event.Set();
    EXPECT_TRUE(event.WaitFor(milliseconds(0)));
    EXPECT_FALSE(event.WaitFor(milliseconds(0)));
}

TEST(MainLoopRealTimeWakeEventTest, WaitWithoutSetEndsAfterItsTimeout) {
    RealTimeWakeSignal event;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(event.WaitFor(milliseconds(20)));
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(20));
}

} // namespace
} // namespace pellmara
