// The deterministic main loop and the hand-over queue under it. These tests start real worker threads, so they
// must also pass under ThreadSanitizer:
//   cmake --preset tsan && cmake --build build/tsan -j2 --target test_platform && ctest --test-dir build/tsan -R
//   MainLoop
#include "fakes/manual_main_loop.h"

#include <atomic>
#include <cstdint>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pellmara::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

// Clock readings are floating-point days, so they are compared with a tolerance. 1e-9 of a day is
// 86.4 microseconds, while one millisecond is about 1.16e-8, so a tick that is a millisecond off
// still fails.
constexpr double kClockTolerance = 1e-9; // days; far below a millisecond

// Runs body on a new thread and joins it when the object goes.
class Worker {
public:
    // The body starts at once, so what it captures by reference must be declared before the worker
    // and thereby outlive it.
    explicit Worker(std::function<void()> body)
        : thread_(std::move(body)) {}
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    // Destroying a std::thread that is still joinable ends the program, so a test that returns
    // early needs this join too.
    ~Worker() { Join(); }
    void Join() {
        // False after the first join, which lets a test join early to read results and leaves the
        // destructor nothing to do.
        if (thread_.joinable()) {
            thread_.join();
        }
    }

private:
    std::thread thread_;
};

double Days(milliseconds duration) {
    return static_cast<double>(duration.count()) / kMillisecondsPerDay;
}

// The receiver lives as long as the test, so its token stays valid throughout; tests that need a
// vanished receiver make their own.
class ManualMainLoopTest : public testing::Test {
protected:
    ManualMainLoop loop;
    ReceiverLifetime receiver;
};

TEST_F(ManualMainLoopTest, HandOverFromWorkerRunsOnMainThreadBeforeWorkerGoesOn) {
    const std::thread::id mainThread = std::this_thread::get_id();
    std::thread::id ranOn;
    int answer = 0;
    int seenByWorker = 0;
    // Atomic because the main thread polls it while the worker runs. It is set last, and the plain
    // variables are read only after the join.
    std::atomic<bool> handedOver = false;
    bool result = false;
    Worker worker([&] {
        result = loop.RunAndWait(receiver.Token(), [&] {
            ranOn = std::this_thread::get_id();
            answer = 42;
        });
        seenByWorker = answer; // written by the main thread: only safe if RunAndWait waited for it
        handedOver = true;
    });
    // The main thread has to run the loop before it joins: the worker is blocked until its
    // function has run here, so joining first would deadlock.
    ASSERT_TRUE(loop.RunUntil([&] { return handedOver.load(); }));
    worker.Join();
    EXPECT_TRUE(result);
    EXPECT_EQ(ranOn, mainThread);
    EXPECT_EQ(seenByWorker, 42);
}

TEST_F(ManualMainLoopTest, HandOverIsDroppedWhenReceiverGoesWhileQueued) {
    auto target = std::make_unique<ReceiverLifetime>();
    bool ran = false;
    // Starts as the opposite of the expected value, so the check at the end cannot pass without a
    // real assignment.
    bool result = true;
    // The token is taken on the main thread when the lambda is built, so the worker never touches
    // target, which is reset below.
    Worker worker([&, token = target->Token()] { result = loop.RunAndWait(token, [&] { ran = true; }); });
    // Makes sure the hand-over is queued before the receiver goes; otherwise the test might only
    // see one that was refused from the start.
    ASSERT_TRUE(loop.WaitForQueued(1));
    target.reset();
    // The dropped function is not counted, yet this call has to release the worker, or the join
    // below would never return.
    EXPECT_EQ(loop.RunPending(), 0);
    worker.Join();
    EXPECT_FALSE(result);
    EXPECT_FALSE(ran);
}

TEST_F(ManualMainLoopTest, WaitingHandOverIsReleasedByStop) {
    bool ran = false;
    bool result = true;
    Worker worker([&] { result = loop.RunAndWait(receiver.Token(), [&] { ran = true; }); });
    ASSERT_TRUE(loop.WaitForQueued(1));
    // Nothing has run the queue so far, so only Stop can end the worker's wait.
    loop.Stop();
    worker.Join();
    EXPECT_FALSE(result);
    EXPECT_EQ(loop.RunPending(), 0);
    EXPECT_FALSE(ran);
}

TEST_F(ManualMainLoopTest, HandOversAfterStopAreRefusedOnEveryThread) {
    loop.Stop();
    bool ran = false;
    bool workerResult = true;
    Worker worker([&] { workerResult = loop.RunAndWait(receiver.Token(), [&] { ran = true; }); });
    worker.Join(); // returns without anyone running the loop
    EXPECT_FALSE(workerResult);
    EXPECT_FALSE(loop.RunAndWait(receiver.Token(), [&] { ran = true; }));
    // Post reports no result, so its refusal shows only in RunPending finding nothing to run.
    loop.Post(receiver.Token(), [&] { ran = true; });
    EXPECT_EQ(loop.RunPending(), 0);
    EXPECT_FALSE(ran);
}

TEST(ManualMainLoopTeardownTest, DestroyingLoopReleasesWaitingHandOver) {
    auto loop = std::make_unique<ManualMainLoop>();
    // The worker uses the object through this reference, because reading the unique_ptr would race
    // with the reset below.
    MainLoop& mainLoop = *loop;
    ReceiverLifetime receiver;
    bool ran = false;
    bool result = true;
    Worker worker([&] { result = mainLoop.RunAndWait(receiver.Token(), [&] { ran = true; }); });
    ASSERT_TRUE(loop->WaitForQueued(1));
    loop.reset();
    worker.Join();
    EXPECT_FALSE(result);
    EXPECT_FALSE(ran);
}

TEST_F(ManualMainLoopTest, HandOverOnMainThreadRunsDirectlyWhileReceiverLives) {
    bool ran = false;
    // Waiting here for the queue would block the very thread that has to run it, so the function
    // must run inside the call.
    EXPECT_TRUE(loop.RunAndWait(receiver.Token(), [&] { ran = true; }));
    EXPECT_TRUE(ran);

    ran = false;
    // The temporary receiver dies at the end of this statement and leaves a token whose receiver
    // is gone.
    const ReceiverToken gone = ReceiverLifetime().Token();
    EXPECT_FALSE(loop.RunAndWait(gone, [&] { ran = true; }));
    EXPECT_FALSE(ran);
}

TEST_F(ManualMainLoopTest, PostsWaitForRunPendingInOrderIncludingPostsMadeMeanwhile) {
    std::vector<std::string> order;
    loop.Post(receiver.Token(), [&] {
        order.emplace_back("first");
        loop.Post(receiver.Token(), [&] { order.emplace_back("posted by first"); });
    });
    loop.Post(ReceiverLifetime().Token(), [&] { order.emplace_back("to a gone receiver"); });
    loop.Post(receiver.Token(), [&] { order.emplace_back("second"); });
    EXPECT_TRUE(order.empty());
    // Four functions were posted in all; the one for the gone receiver is skipped and not counted.
    // The nested post joins the back of the queue and still runs in this same call, after
    // "second".
    EXPECT_EQ(loop.RunPending(), 3);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "posted by first"}));
    EXPECT_EQ(loop.RunPending(), 0);
}

TEST_F(ManualMainLoopTest, HandOverThatThrowsReleasesItsWorker) {
    bool result = true;
    Worker worker(
        [&] { result = loop.RunAndWait(receiver.Token(), [] { throw std::runtime_error("handler failed"); }); });
    ASSERT_TRUE(loop.WaitForQueued(1));
    // The exception surfaces on the thread that runs the loop, while the worker merely gets false.
    // Thrown on in the worker, it would leave the thread's body and end the program.
    EXPECT_THROW(loop.RunPending(), std::runtime_error);
    worker.Join();
    EXPECT_FALSE(result);
}

TEST_F(ManualMainLoopTest, TimersTickInTimeOrderAcrossAdvances) {
    const TDateTime start = loop.Clock().Now();
    std::vector<std::pair<std::string, TDateTime>> ticks;
    // Builds a tick function that notes the timer's name and the clock at that moment. The name is
    // captured by value because the parameter is gone by the time the timer ticks.
    const auto record = [&](const char* name) { return [&, name] { ticks.emplace_back(name, loop.Clock().Now()); }; };
    const std::unique_ptr<LoopTimer> alarm = loop.StartTimer(seconds(20), record("alarm"));
    const std::unique_ptr<LoopTimer> slower = loop.StartTimer(seconds(30), record("slower"));

    // One millisecond short of the interval nothing may tick; the next millisecond completes 20 s
    // exactly.
    loop.Advance(milliseconds(19999));
    EXPECT_TRUE(ticks.empty());
    loop.Advance(milliseconds(1));
    ASSERT_EQ(ticks.size(), 1U);
    loop.Advance(seconds(40)); // spans alarm ticks at 40 s and 60 s and slower ones at 30 s and 60 s

    // Each tick must see the clock at its own due time, not at the end of the advance. At 60 s
    // both are due, and the timer started first ticks first.
    const std::vector<std::pair<std::string, milliseconds>> expected = {{"alarm", seconds(20)},
                                                                        {"slower", seconds(30)},
                                                                        {"alarm", seconds(40)},
                                                                        {"alarm", seconds(60)},
                                                                        {"slower", seconds(60)}};
    ASSERT_EQ(ticks.size(), expected.size());
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_EQ(ticks[i].first, expected[i].first) << "tick " << i;
        EXPECT_NEAR(ticks[i].second - start, Days(expected[i].second), kClockTolerance) << "tick " << i;
    }
    EXPECT_NEAR(loop.Clock().Now() - start, Days(seconds(60)), kClockTolerance);
}

// Asleep, the clock moves on and no timer ticks; afterwards a timer first ticks once the rest of its interval has
// passed.
TEST_F(ManualMainLoopTest, TimersSleepThroughASuspend) {
    const TDateTime start = loop.Clock().Now();
    std::vector<TDateTime> ticks;
    const std::unique_ptr<LoopTimer> alarm = loop.StartTimer(seconds(20), [&] { ticks.push_back(loop.Clock().Now()); });
    loop.Advance(seconds(5));
    loop.Suspend(std::chrono::hours(3));
    EXPECT_TRUE(ticks.empty());
    EXPECT_NEAR(loop.Clock().Now() - start, Days(std::chrono::hours(3) + seconds(5)), kClockTolerance);
    // 5 s before the suspend and 14.999 s after it make 19.999 s awake, so one more millisecond is
    // due. The clock then shows 3 hours and 20 s since the start.
    loop.Advance(milliseconds(14999));
    EXPECT_TRUE(ticks.empty());
    loop.Advance(milliseconds(1));
    ASSERT_EQ(ticks.size(), 1U);
    EXPECT_NEAR(ticks[0] - start, Days(std::chrono::hours(3) + seconds(20)), kClockTolerance);
}

TEST_F(ManualMainLoopTest, DestroyedTimersNeverTickAgainAlsoWhenDestroyedInsideATick) {
    int selfTicks = 0;
    int victimTicks = 0;
    std::unique_ptr<LoopTimer> self;
    std::unique_ptr<LoopTimer> victim;
    // The function destroys its own timer and then still uses its captures, so the loop has to
    // keep it alive until it returns.
    self = loop.StartTimer(seconds(20), [&] {
        ++selfTicks;
        self.reset();
        victim.reset(); // due at the same moment, later in order
    });
    victim = loop.StartTimer(seconds(20), [&] { ++victimTicks; });
    // Room for 15 intervals of 20 s, so a timer that survived would show clearly in the counts.
    loop.Advance(minutes(5));
    EXPECT_EQ(selfTicks, 1);
    EXPECT_EQ(victimTicks, 0);
}

struct ZoneChangeRow {
    const char* name;
    TDateTime start;      // local time in the tests' zone, Europe/Berlin
    milliseconds advance; // how long passes
    TDateTime local;      // what the local reading shows then
};

class ManualMainLoopZoneTest : public testing::TestWithParam<ZoneChangeRow> {};

// Time passes as instants: the instant moves by exactly the time passed, the local reading also by the zone's change.
TEST_P(ManualMainLoopZoneTest, TheLocalReadingFollowsTheZoneAndTheInstantTheTimePassed) {
    const ZoneChangeRow& row = GetParam();
    ManualMainLoop loop(row.start);
    const std::int64_t startInstant = loop.Clock().UtcMilliseconds();
    EXPECT_EQ(startInstant, ToUnixMilliseconds(LocalToUtc(row.start)));
    loop.Advance(row.advance);
    // Compared exactly, as instants are whole milliseconds; only the local reading needs a
    // tolerance.
    EXPECT_EQ(loop.Clock().UtcMilliseconds() - startInstant, row.advance.count());
    EXPECT_NEAR(loop.Clock().Now(), row.local, kClockTolerance);
}

// In autumn, 90 minutes after 1:30 would be 3:00 summer time, which is 2:00 once the clock has
// gone back; 180 minutes give 4:30, shown as 3:30. In spring, 60 minutes after 1:30 would be 2:30,
// an hour that is skipped, so the clock shows 3:30.
INSTANTIATE_TEST_SUITE_P(Changes, ManualMainLoopZoneTest,
                         testing::Values(ZoneChangeRow{"NoChange", EncodeDateTime(2026, 10, 24, 1, 30, 0), minutes(90),
                                                       EncodeDateTime(2026, 10, 24, 3, 0, 0)},
                                         ZoneChangeRow{"AutumnHourComesTwice", EncodeDateTime(2026, 10, 25, 1, 30, 0),
                                                       minutes(90), EncodeDateTime(2026, 10, 25, 2, 0, 0)},
                                         ZoneChangeRow{"AutumnAcrossTheWholeChange",
                                                       EncodeDateTime(2026, 10, 25, 1, 30, 0), minutes(180),
                                                       EncodeDateTime(2026, 10, 25, 3, 30, 0)},
                                         ZoneChangeRow{"SpringHourIsSkipped", EncodeDateTime(2026, 3, 29, 1, 30, 0),
                                                       minutes(60), EncodeDateTime(2026, 3, 29, 3, 30, 0)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ManualMainLoopTest, TimerRefusesNonPositiveInterval) {
    EXPECT_THROW(loop.StartTimer(milliseconds(0), [] {}), std::invalid_argument);
}

// Members go in reverse order, so the sleeper is joined before the event it waits on is destroyed,
// and the loop in the base class goes last.
class ManualMainLoopWakeEventTest : public ManualMainLoopTest {
protected:
    // Starts a worker that sleeps on the event for timeout and records how the wait ended.
    void StartSleeper(milliseconds timeout) {
        sleeper = std::make_unique<Worker>([this, timeout] { woken = event->WaitFor(timeout); });
        // The wait must have begun before the test sets the event or moves the clock. Advancing 15
        // minutes too early would leave the worker with a deadline that is never reached.
        ASSERT_TRUE(loop.WaitForSleepers(1));
    }
    // Call this only after something has ended the wait, as it blocks until the worker is done.
    // The join also makes it correct to read woken, a plain bool written by the worker.
    bool Outcome() {
        sleeper->Join();
        return woken;
    }

    // The base class is already constructed when this initialiser runs, so loop can be used here.
    std::unique_ptr<WakeSignal> event = loop.CreateWakeEvent();
    std::unique_ptr<Worker> sleeper;
    bool woken = false;
};

TEST_F(ManualMainLoopWakeEventTest, SetWakesASleepingWorker) {
    StartSleeper(minutes(15));
    event->Set();
    EXPECT_TRUE(Outcome());
}

TEST_F(ManualMainLoopWakeEventTest, TimedWaitEndsWhenTheClockReachesItsDeadline) {
    StartSleeper(minutes(15));
    loop.Advance(minutes(15));
    // False means that the time ran out, true that the event was set.
    EXPECT_FALSE(Outcome());
}

TEST_F(ManualMainLoopWakeEventTest, DeadlineCountsFromTheStartOfTheWait) {
    loop.Advance(minutes(20));
    // On the main thread a wait that is not yet over is refused at once, which shows its deadline without a race:
    // fifteen minutes from now are still ahead, while counted from the loop's start they would be over.
    EXPECT_THROW(event->WaitFor(minutes(15)), std::logic_error);
    loop.Advance(minutes(15));
    // A zero wait is over at once, so the main thread may use it to ask whether the event is set.
    EXPECT_FALSE(event->WaitFor(milliseconds(0)));
}

TEST_F(ManualMainLoopWakeEventTest, SetBeforeTheWaitWakesOnceThenResets) {
    event->Set();
    // The second Set adds nothing: the first wait uses up the signal and the next one finds none.
    event->Set();
    EXPECT_TRUE(event->WaitFor(minutes(15)));
    EXPECT_FALSE(event->WaitFor(milliseconds(0)));
}

TEST(ManualMainLoopWakeEventTeardownTest, DestroyingLoopEndsTimedWaits) {
    auto loop = std::make_unique<ManualMainLoop>();
    const std::unique_ptr<WakeSignal> event = loop->CreateWakeEvent();
    bool woken = true;
    Worker worker([&] { woken = event->WaitFor(minutes(15)); });
    ASSERT_TRUE(loop->WaitForSleepers(1));
    // The event outlives its loop here, so it must not depend on the loop's clock afterwards.
    loop.reset();
    worker.Join();
    EXPECT_FALSE(woken);
    EXPECT_FALSE(event->WaitFor(minutes(15))); // and later ones end at once
}

} // namespace
} // namespace pellmara::test
