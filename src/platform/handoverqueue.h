#pragma once
// The queue behind every main loop: tasks that any thread addresses to a receiver, run on the main thread.
// A worker's RunAndWait sleeps until the main thread has run its task or the queue has closed, so a loop that has
// ended never leaves a worker blocked.

#include "platform/mainloop.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace pellmara {

class HandOverQueue {
public:
    // The creating thread is the main thread. wake is called whenever a task is queued into an empty queue, with the
    // queue's lock held, and never after Close has returned: it must only schedule a RunPending on the main thread.
    explicit HandOverQueue(std::function<void()> wake = {});
    HandOverQueue(const HandOverQueue&) = delete;
    HandOverQueue& operator=(const HandOverQueue&) = delete;

    bool IsMainThread() const { return std::this_thread::get_id() == mainThread_; }

    // On the main thread: runs task at once. Elsewhere: queues it and waits; true when it ran, false when the
    // receiver was gone when its turn came or the queue closed first.
    bool RunAndWait(const ReceiverToken& receiver, std::function<void()> task);
    // Queues task from any thread; dropped when the queue has closed.
    void Post(const ReceiverToken& receiver, std::function<void()> task);

    // Main thread: runs the queued tasks, also those queued meanwhile, until the queue is empty or closed; returns
    // how many ran (tasks of vanished receivers are dropped and not counted).
    int RunPending();

    // Refuses every later hand-over and releases the waiting ones with false; the queued tasks are dropped.
    void Close();
    bool IsClosed() const;

    std::size_t QueuedCount() const;

private:
    struct Completion {
        bool done = false;
        bool ran = false;
    };
    struct Entry {
        ReceiverToken receiver;
        std::function<void()> task;
        Completion* completion = nullptr; // the waiting worker's, for RunAndWait
    };

    class CompletionGuard;

    bool Enqueue(Entry entry);
    void Complete(Completion* completion, bool ran);

    const std::thread::id mainThread_;
    const std::function<void()> wake_;
    mutable std::mutex mutex_;
    std::condition_variable completed_;
    std::deque<Entry> queue_;
    bool closed_ = false;
};

} // namespace pellmara
