/*
 * Carries tasks from other threads to the main thread and lets a worker sleep until its own task
 * is settled. Enqueue appends an entry under mutex_ and calls wake_; RunPending takes entries off
 * one at a time and runs them outside the lock. A waiting worker's entry points to a Completion on
 * that worker's stack, which Complete or Close marks done under the same mutex before notifying
 * completed_.
 */
#include "platform/handoverqueue.h"

#include <utility>

namespace pellmara {

// Releases a waiting worker once its task is over, also when the task throws (then with false).
class HandOverQueue::CompletionGuard {
public:
    CompletionGuard(HandOverQueue& queue, Completion* completion)
        : queue_(queue)
        , completion_(completion) {}
    CompletionGuard(const CompletionGuard&) = delete;
    CompletionGuard& operator=(const CompletionGuard&) = delete;
    ~CompletionGuard() { queue_.Complete(completion_, ran_); }
    void SetRan() { ran_ = true; }

private:
    HandOverQueue& queue_;
    Completion* completion_;
    bool ran_ = false;
};

HandOverQueue::HandOverQueue(std::function<void()> wake)
    : mainThread_(std::this_thread::get_id())
    , wake_(std::move(wake)) {}

bool HandOverQueue::RunAndWait(const ReceiverToken& receiver, std::function<void()> task) {
    // Queueing here would deadlock: the main thread would wait for a task only it can run.
    if (IsMainThread()) {
        if (IsClosed() || receiver.expired()) {
            return false;
        }
        task();
        return true;
    }
    Completion completion;
    if (!Enqueue({receiver, std::move(task), &completion})) {
        return false;
    }
    std::unique_lock lock(mutex_);
    // All waiting workers share completed_, so each checks its own flag; returning earlier would
    // leave the entry's pointer dangling.
    completed_.wait(lock, [&completion] { return completion.done; });
    return completion.ran;
}

void HandOverQueue::Post(const ReceiverToken& receiver, std::function<void()> task) {
    Enqueue({receiver, std::move(task), nullptr});
}

bool HandOverQueue::Enqueue(Entry entry) {
    const std::lock_guard lock(mutex_);
    if (closed_) {
        return false;
    }
    const bool wasEmpty = queue_.empty();
    queue_.push_back(std::move(entry));
    // Three posts into an empty queue wake once, so RunPending has to drain it.
    if (wasEmpty && wake_) {
        wake_();
    }
    return true;
}

int HandOverQueue::RunPending() {
    int ran = 0;
    for (;;) {
        Entry entry;
        {
            // Released before the task runs, so a task can itself call Post or Close.
            const std::lock_guard lock(mutex_);
            if (closed_ || queue_.empty()) {
                return ran;
            }
            entry = std::move(queue_.front());
            queue_.pop_front();
        }
        CompletionGuard guard(*this, entry.completion);
        if (!entry.receiver.expired()) {
            entry.task();
            guard.SetRan();
            ++ran;
        }
    }
}

void HandOverQueue::Complete(Completion* completion, bool ran) {
    if (completion == nullptr) {
        return;
    }
    const std::lock_guard lock(mutex_);
    completion->done = true;
    completion->ran = ran;
    completed_.notify_all();
}

void HandOverQueue::Close() {
    std::deque<Entry> dropped;
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        // ran stays false, so RunAndWait returns false; an entry RunPending already took is
        // completed by its guard instead.
        for (Entry& entry : queue_) {
            if (entry.completion != nullptr) {
                entry.completion->done = true;
            }
        }
        dropped.swap(queue_);
        completed_.notify_all();
    }
    // The dropped tasks are destroyed here, outside the lock, in case what they hold calls back into the queue.
}

bool HandOverQueue::IsClosed() const {
    const std::lock_guard lock(mutex_);
    return closed_;
}

std::size_t HandOverQueue::QueuedCount() const {
    const std::lock_guard lock(mutex_);
    return queue_.size();
}

} // namespace pellmara
