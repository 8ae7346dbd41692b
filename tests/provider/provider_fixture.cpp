/*
 * Implements the recording side of the provider tests. A capture swaps its own log in for its
 * lifetime, and tests query copies of the collected lines. The recording loop wraps each wake
 * event so that the length of every wait lands in a journal before the real wait begins. Log lines
 * and journal are each guarded by a mutex, as workers write while the test reads.
 */
#include "provider/provider_fixture.h"

#include <algorithm>
#include <utility>

namespace pellmara::test {

class ThreadSafeLogCapture::Log final : public LogCustom {
public:
    void Info(const std::string& text) override { Add("info", text); }
    void Warning(const std::string& text) override { Add("warning", text); }
    void Error(const std::string& text) override { Add("error", text); }
    void Debug(const std::string& text) override { Add("debug", text); }

    std::vector<LogLine> Lines() const {
        // Copies under the lock, so callers can search the lines while workers go on logging.
        const std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    void Add(const char* level, const std::string& text) {
        const std::lock_guard lock(mutex_);
        lines_.push_back({level, text});
    }

    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
};

ThreadSafeLogCapture::ThreadSafeLogCapture() {
    auto log = std::make_unique<Log>();
    // Must be taken before the move, which leaves the local pointer empty.
    log_ = log.get();
    previous_ = ReplaceLog(std::move(log));
}

ThreadSafeLogCapture::~ThreadSafeLogCapture() {
    ReplaceLog(std::move(previous_));
}

std::vector<LogLine> ThreadSafeLogCapture::Lines() const {
    return log_->Lines();
}

std::vector<std::string> ThreadSafeLogCapture::TextsAt(const std::string& level) const {
    std::vector<std::string> texts;
    for (const LogLine& line : Lines()) {
        if (line.level == level) {
            texts.push_back(line.text);
        }
    }
    return texts;
}

int ThreadSafeLogCapture::Count(const std::string& text) const {
    const auto lines = Lines();
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&text](const LogLine& line) { return line.text == text; }));
}

// The ": " is part of the prefix: for the id "work", the line "work: 3 events handed over" counts
// and "work2: 3 events handed over" does not. An empty id counts the hand-overs of all calendars.
int ThreadSafeLogCapture::CountHandOvers(const std::string& calendarId) const {
    const auto lines = Lines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&calendarId](const LogLine& line) {
        return line.text.ends_with(" events handed over") &&
               (calendarId.empty() || line.text.starts_with(calendarId + ": "));
    }));
}

namespace {

class RecordingWakeEvent final : public WakeSignal {
public:
    RecordingWakeEvent(std::unique_ptr<WakeSignal> event, std::shared_ptr<WaitRecordingLoop::Journal> journal)
        : event_(std::move(event))
        , journal_(std::move(journal)) {}
    void Set() override { event_->Set(); }
    bool WaitFor(std::chrono::milliseconds timeout) override {
        {
            // Noted before the wait, so a test sees a sleep while the worker is still in it. The
            // lock ends with this block; held through the wait, it would block Waits() for just as
            // long.
            const std::lock_guard lock(journal_->mutex);
            journal_->waits.push_back(timeout);
        }
        return event_->WaitFor(timeout);
    }

private:
    std::unique_ptr<WakeSignal> event_;
    // Shared with the loop that made the event, so a wait can still be noted after that loop is
    // gone.
    std::shared_ptr<WaitRecordingLoop::Journal> journal_;
};

} // namespace

std::unique_ptr<WakeSignal> WaitRecordingLoop::CreateWakeEvent() {
    return std::make_unique<RecordingWakeEvent>(loop_.CreateWakeEvent(), journal_);
}

std::vector<std::chrono::milliseconds> WaitRecordingLoop::Waits() const {
    const std::lock_guard lock(journal_->mutex);
    return journal_->waits;
}

OAuthClient FakeClientAuthorization() {
    return {kFakeClientId, kFakeClientSecret, {}, kCalendarReadOnlyScope};
}

} // namespace pellmara::test
