#include "platform/workerthreads.h"

#include <utility>
#include <vector>

namespace pellmara {

WorkerThreads::~WorkerThreads() {
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] { return AllEnded(); });
    JoinEnded(lock);
}

void WorkerThreads::Start(std::function<void()> body) {
    std::unique_lock lock(mutex_);
    JoinEnded(lock);
    Worker& worker = workers_.emplace_back();
    // The list node stays where it is until the thread has been joined, so the thread may mark it.
    worker.thread = std::thread([this, &worker, body = std::move(body)]() mutable {
        body();
        body = nullptr; // what it holds goes on this thread, before the thread counts as ended
        const std::lock_guard endLock(mutex_);
        worker.ended = true;
        ended_.notify_all();
    });
}

bool WorkerThreads::JoinAll(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    const bool allEnded = ended_.wait_for(lock, timeout, [this] { return AllEnded(); });
    JoinEnded(lock);
    return allEnded;
}

bool WorkerThreads::AllEnded() const {
    for (const Worker& worker : workers_) {
        if (!worker.ended) {
            return false;
        }
    }
    return true;
}

std::size_t WorkerThreads::Count() const {
    const std::lock_guard lock(mutex_);
    return workers_.size();
}

void WorkerThreads::JoinEnded(std::unique_lock<std::mutex>& lock) {
    std::vector<std::thread> ended;
    for (auto worker = workers_.begin(); worker != workers_.end();) {
        if (worker->ended) {
            ended.push_back(std::move(worker->thread));
            worker = workers_.erase(worker);
        } else {
            ++worker;
        }
    }
    // An ended thread only has to leave its last statement; it needs the lock for nothing more.
    lock.unlock();
    for (std::thread& thread : ended) {
        thread.join();
    }
    lock.lock();
}

} // namespace pellmara
