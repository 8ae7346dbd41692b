#pragma once
// What the provider tests share: a log that workers may write to, the deterministic loop noting how long each
// worker wait was meant to last, a host that records what a provider sends, and the OAuth client the fake Google
// knows.

#include "core/calendarprovider.h"
#include "fakes/google/fakegoogle.h"
#include "fakes/manual_main_loop.h"
#include "fakes/recording_log.h"
#include "platform/log.h"
#include "providers/google/googleoauth.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pellmara::test {

// Records what the program logs, from any thread, for the life of the object.
class ThreadSafeLogCapture {
public:
    ThreadSafeLogCapture();
    ~ThreadSafeLogCapture();
    ThreadSafeLogCapture(const ThreadSafeLogCapture&) = delete;
    ThreadSafeLogCapture& operator=(const ThreadSafeLogCapture&) = delete;

    std::vector<LogLine> Lines() const;
    std::vector<std::string> TextsAt(const std::string& level) const;
    int Count(const std::string& text) const;
    // The hand-overs providers logged ("<calendar id>: <n> events handed over"), only the calendar's when one is
    // named.
    int CountHandOvers(const std::string& calendarId = {}) const;

private:
    class Log;
    Log* log_ = nullptr;
    std::unique_ptr<LogCustom> previous_;
};

// The deterministic loop, noting the time-out of every wake-event wait.
class WaitRecordingLoop final : public MainLoop {
public:
    explicit WaitRecordingLoop(ManualMainLoop& loop)
        : loop_(loop) {}

    bool RunAndWait(const ReceiverToken& receiver, std::function<void()> task) override {
        return loop_.RunAndWait(receiver, std::move(task));
    }
    void Post(const ReceiverToken& receiver, std::function<void()> task) override {
        loop_.Post(receiver, std::move(task));
    }
    std::unique_ptr<LoopTimer> StartTimer(std::chrono::milliseconds interval, std::function<void()> tick) override {
        return loop_.StartTimer(interval, std::move(tick));
    }
    std::unique_ptr<WakeSignal> CreateWakeEvent() override;
    const WallClock& Clock() const override { return loop_.Clock(); }

    std::vector<std::chrono::milliseconds> Waits() const;

    struct Journal {
        mutable std::mutex mutex;
        std::vector<std::chrono::milliseconds> waits;
    };

private:
    ManualMainLoop& loop_;
    std::shared_ptr<Journal> journal_ = std::make_shared<Journal>();
};

struct ReceivedAlarm {
    std::string calendarId;
    std::string eventId;
    std::string originalStart;
    TDateTime alarmTime = 0;
    TDateTime occurrenceStart = 0;
};

// The host side as a journal; called on the main thread only.
class RecordingHost final : public ProviderHost {
public:
    void ReceiveEvents(const std::string& calendarId, OccurrenceList events) override {
        events_.emplace_back(calendarId, std::move(events));
    }
    void ReceiveAlarms(const std::string& calendarId, const std::vector<DueAlarm>& alarms) override {
        for (const DueAlarm& alarm : alarms) {
            alarms_.push_back({calendarId, alarm.EventId, alarm.OriginalStart, alarm.AlarmTime, alarm.EventStart});
        }
    }
    void ReceiveStatus(const std::string& calendarId, const std::string& status) override {
        statuses_.push_back(calendarId + " " + status);
    }
    void ReceiveError(const std::string& calendarId, const std::string& message) override {
        errors_.push_back({calendarId, message});
    }
    void ReceiveRefreshToken(const std::string& calendarId, const std::string& refreshToken) override {
        refreshTokens_.push_back(calendarId + " " + refreshToken);
    }

    std::vector<std::pair<std::string, OccurrenceList>> events_; // calendar id, occurrences
    std::vector<ReceivedAlarm> alarms_;
    std::vector<std::string> statuses_;
    std::vector<std::pair<std::string, std::string>> errors_;
    std::vector<std::string> refreshTokens_;
};

// The OAuth client the fake Google accepts.
OAuthClient FakeClientAuthorization();

} // namespace pellmara::test
