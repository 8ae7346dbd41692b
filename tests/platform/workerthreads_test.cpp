/*
 * Runs real threads through WorkerThreads and checks who owns them when. A bounded join that runs
 * out of time leaves the running worker counted, a joined worker has already destroyed its
 * closure, and the destructor waits for a body that still runs.
 */
#include "platform/workerthreads.h"

#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace pellmara {
namespace {

using namespace std::chrono_literals;

// A worker that runs until the test lets it go.
struct HeldWorker {
    std::promise<void> release;
    // Initialised after the promise it comes from, so the member order matters. Each body captures
    // its own copy.
    std::shared_future<void> released = release.get_future().share();
    std::function<void()> Body() {
        return [released = released] { released.wait(); };
    }
};

TEST(WorkerThreadsTest, JoinAllGivesUpOnARunningWorkerAndKeepsItOwned) {
    WorkerThreads threads;
    // Declared after the threads and so destroyed before them: if an assertion returns early, the
    // broken promise still ends the worker's wait and the threads can be joined.
    HeldWorker held;
    threads.Start(held.Body());
    threads.Start([] {});

    // Each bounded join gives up on the held worker; the short one is joined once it has ended.
    for (int attempt = 0; attempt < 500 && threads.Count() > 1; ++attempt) {
        ASSERT_FALSE(threads.JoinAll(20ms));
    }
    EXPECT_EQ(threads.Count(), 1u) << "the ended worker was not joined, or the running one was dropped";

    held.release.set_value();
    EXPECT_TRUE(threads.JoinAll(10s));
    EXPECT_EQ(threads.Count(), 0u);
}

TEST(WorkerThreadsTest, WhatTheBodyHoldsGoesOnItsOwnThreadBeforeItCountsAsEnded) {
    struct Witness {
        std::thread::id* destroyedOn;
        ~Witness() { *destroyedOn = std::this_thread::get_id(); }
    };
    // A default id stands for no thread, so it shows whether the witness has been destroyed yet.
    std::thread::id destroyedOn;
    std::thread::id ranOn;
    {
        WorkerThreads threads;
        threads.Start(
            [witness = std::make_shared<Witness>(&destroyedOn), &ranOn] { ranOn = std::this_thread::get_id(); });
        ASSERT_TRUE(threads.JoinAll(10s));
        EXPECT_NE(destroyedOn, std::thread::id()) << "the body's state outlived the joined thread";
    }
    EXPECT_EQ(destroyedOn, ranOn);
    EXPECT_NE(destroyedOn, std::this_thread::get_id());
}

TEST(WorkerThreadsTest, DestructorJoinsWorkersThatAreStillRunning) {
    bool finished = false;
    {
        WorkerThreads threads;
        threads.Start([&finished] {
            std::this_thread::sleep_for(50ms); // still running when the owner goes
            finished = true;
        });
    }
    EXPECT_TRUE(finished);
}

} // namespace
} // namespace pellmara
