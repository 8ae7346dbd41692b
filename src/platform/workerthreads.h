#pragma once
// The owner of the program's worker threads. A worker is asked to stop by whoever started it (a flag and a wake
// event of its own); the owner only keeps the thread and joins it: the ended ones whenever a new one starts, the rest
// when the program ends. Releasing a worker therefore never blocks the main thread, and no thread outlives main.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace pellmara {

class WorkerThreads {
public:
    WorkerThreads() = default;
    // Joins every thread without a bound: the callers must have asked them to stop (and released the main loop's
    // hand-overs) before.
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // Runs body on a thread of its own, owned here; first joins the threads that have ended. An exception that
    // escapes body ends the process, as it would on any thread.
    void Start(std::function<void()> body);

    // Waits until every thread has ended or the timeout has passed; true when all ended and were joined. Threads
    // still running after the timeout stay owned here.
    bool JoinAll(std::chrono::milliseconds timeout);

    // Threads started and not yet joined.
    std::size_t Count() const;

private:
    struct Worker {
        std::thread thread;
        bool ended = false; // guarded by mutex_
    };

    bool AllEnded() const; // called with the lock held
    // Joins and forgets the ended threads; called with the lock held.
    void JoinEnded(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    std::condition_variable ended_;
    std::list<Worker> workers_;
};

} // namespace pellmara
