/*
 * Exercises the Qt main loop with a real QCoreApplication and real worker threads. The fixture's
 * thread plays the GUI thread: it runs the event loop while a worker hands tasks over, and the
 * worker or a timer quits it. The tests also cover what happens around the loop: hand-overs to a
 * destroyed receiver, after the loop ended or after Stop, and construction on the wrong thread or
 * without an application.
 */
#include "platform/qt/qtmainloop.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <thread>

namespace pellmara {
namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;

// Queues the quit as an event for the application's thread instead of calling it directly. A
// worker may get here before exec has started, when a direct quit would have no effect; the queued
// one waits for the loop.
void QuitFromAnyThread() {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

class QtMainLoopTest : public testing::Test {
protected:
    // Runs the event loop until the test quits it; fails instead of hanging when nothing does.
    void Exec() {
        bool timedOut = false;
        QTimer safetyNet;
        safetyNet.setSingleShot(true);
        QObject::connect(&safetyNet, &QTimer::timeout, [&timedOut] {
            timedOut = true;
            QCoreApplication::quit();
        });
        safetyNet.start(std::chrono::seconds(30));
        QCoreApplication::exec();
        EXPECT_FALSE(timedOut) << "the event loop was never quit";
    }

    // The order of these members matters. QCoreApplication keeps references to argc and argv, so
    // both must outlive it, and the loop can only be made once the application exists. The name's
    // 16 characters and its terminator fill the 17 bytes.
    int argc = 1;
    char programName[17] = "test_platform_qt";
    char* argv[2] = {programName, nullptr};
    QCoreApplication application{argc, argv};
    QtMainLoop loop;
    ReceiverLifetime receiver;
};

TEST_F(QtMainLoopTest, HandOverFromWorkerRunsOnGuiThreadBeforeWorkerGoesOn) {
    QThread* const guiThread = QThread::currentThread();
    QThread* ranOn = nullptr;
    int answer = 0;
    int seenByWorker = 0;
    bool result = false;
    std::thread worker([&] {
        result = loop.RunAndWait(receiver.Token(), [&] {
            ranOn = QThread::currentThread();
            answer = 42;
        });
        // Read as soon as the hand-over returns: 42 shows the task had finished by then, while a
        // task that was merely queued could still leave 0.
        seenByWorker = answer;
        QuitFromAnyThread();
    });
    Exec();
    worker.join();
    EXPECT_TRUE(result);
    EXPECT_EQ(ranOn, guiThread);
    EXPECT_EQ(seenByWorker, 42);
}

TEST_F(QtMainLoopTest, HandOverToAGoneReceiverIsDropped) {
    auto target = std::make_unique<ReceiverLifetime>();
    bool ran = false;
    bool result = true;
    // The token is taken on the main thread while the target still exists; the worker uses only
    // its own copy.
    std::thread worker([&, token = target->Token()] {
        loop.Post(receiver.Token(), [&] { target.reset(); }); // runs first: the queue keeps its order
        result = loop.RunAndWait(token, [&] { ran = true; });
        QuitFromAnyThread();
    });
    Exec();
    worker.join();
    EXPECT_EQ(target, nullptr);
    EXPECT_FALSE(result);
    EXPECT_FALSE(ran);
}

TEST_F(QtMainLoopTest, HandOversAfterTheEventLoopEndedReturnAtOnceWithoutRunning) {
    // The zero timer fires only inside exec, so the event loop has really run and ended before the
    // hand-overs below.
    QTimer::singleShot(0, &application, [] { QCoreApplication::quit(); });
    Exec();

    bool ran = false;
    bool workerResult = true;
    std::thread worker([&] { workerResult = loop.RunAndWait(receiver.Token(), [&] { ran = true; }); });
    worker.join(); // a hand-over still waiting for the ended loop would hang here
    EXPECT_FALSE(workerResult);
    EXPECT_FALSE(loop.RunAndWait(receiver.Token(), [&] { ran = true; }));
    loop.Post(receiver.Token(), [&] { ran = true; });
    // Gives a task that was queued in spite of the ended loop its chance to run, so the check
    // below means something.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

// The main thread joins its workers outside the event loop: stopping the loop must release a worker that waits for a
// hand-over, or the join would never end.
TEST_F(QtMainLoopTest, StopReleasesAWaitingHandOverWithoutAnEventLoopAndRefusesLaterOnes) {
    bool ran = false;
    std::promise<bool> firstResult;
    std::thread worker([&] {
        firstResult.set_value(loop.RunAndWait(receiver.Token(), [&] { ran = true; }));
        EXPECT_FALSE(loop.RunAndWait(receiver.Token(), [&] { ran = true; }));
    });
    std::future<bool> first = firstResult.get_future();
    // The main thread processes no events here, so the worker must still be blocked in its first
    // hand-over after 50 ms.
    EXPECT_EQ(first.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
        << "the hand-over did not wait for the main thread";
    loop.Stop();
    worker.join();
    EXPECT_FALSE(first.get());
    // The released task must not linger in the queue and run later, when its worker has long gone
    // on.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

TEST_F(QtMainLoopTest, TimersTickOnGuiThreadUntilDestroyedAlsoInsideTheirTick) {
    QThread* const guiThread = QThread::currentThread();
    bool allOnGuiThread = true;
    int ticks = 0;
    int selfTicks = 0;
    std::unique_ptr<LoopTimer> self;
    std::unique_ptr<LoopTimer> timer;
    self = loop.StartTimer(milliseconds(1), [&] {
        ++selfTicks;
        allOnGuiThread = allOnGuiThread && QThread::currentThread() == guiThread;
        // Destroys the timer from inside its own tick, as the last use of a captured variable. The
        // loop runs on until the other timer's third tick, nominally 15 ms, so a 1 ms timer that
        // survived would raise selfTicks above 1.
        self.reset();
    });
    timer = loop.StartTimer(milliseconds(5), [&] {
        ++ticks;
        allOnGuiThread = allOnGuiThread && QThread::currentThread() == guiThread;
        if (ticks == 3) {
            timer.reset();
            QCoreApplication::quit();
        }
    });
    Exec();
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(selfTicks, 1);
    EXPECT_TRUE(allOnGuiThread);
}

TEST_F(QtMainLoopTest, WakeEventIsSetFromAWorkerAndTimesOutOnRealTime) {
    const std::unique_ptr<WakeSignal> event = loop.CreateWakeEvent();
    EXPECT_FALSE(event->WaitFor(milliseconds(10)));
    std::thread setter([&event] { event->Set(); });
    EXPECT_TRUE(event->WaitFor(minutes(5)));
    setter.join();
}

TEST_F(QtMainLoopTest, RefusesToBeMadeOnAWorker) {
    bool refused = false;
    std::thread worker([&refused] {
        // Caught inside the thread, because an exception that leaves a thread's function ends the
        // whole test program.
        try {
            QtMainLoop elsewhere;
        } catch (const std::logic_error&) {
            refused = true;
        }
    });
    worker.join();
    EXPECT_TRUE(refused);
}

// Uses no fixture, since the fixture would create the application whose absence is tested.
TEST(QtMainLoopWithoutApplicationTest, RefusesToBeMade) {
    EXPECT_THROW(QtMainLoop(), std::logic_error);
}

} // namespace
} // namespace pellmara
