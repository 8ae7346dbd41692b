// One sync of a Google calendar of 500, 2 000 and 10 000 events: how long the main thread is busy with the
// hand-over (due alarms, the swap of the cache, the log line), and what the worker does per pass besides waiting
// for the network: applying the pages to its store, building the new cache and freeing the old one. And what the
// 20-second check of due reminders costs the main thread between syncs, while the series roll forward.

#include "eventsdocument.h"
#include "platform/realtimewakesignal.h"
#include "platform/workerthreads.h"
#include "providers/google/googleeventstore.h"
#include "providers/google/googleprovider.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <string>

namespace pellmara {
namespace {

// Runs everything at once on the calling thread; no timer ever ticks.
class ImmediateLoop final : public MainLoop {
public:
    bool RunAndWait(const ReceiverToken& receiver, std::function<void()> task) override {
        if (receiver.expired()) {
            return false;
        }
        task();
        return true;
    }
    void Post(const ReceiverToken& receiver, std::function<void()> task) override { RunAndWait(receiver, task); }
    std::unique_ptr<LoopTimer> StartTimer(std::chrono::milliseconds /*interval*/,
                                          std::function<void()> /*tick*/) override {
        return std::make_unique<LoopTimer>();
    }
    std::unique_ptr<WakeSignal> CreateWakeEvent() override { return std::make_unique<RealTimeWakeSignal>(); }
    const WallClock& Clock() const override { return clock_; }

private:
    SystemClock clock_;
};

class SilentHost final : public ProviderHost {
public:
    void ReceiveEvents(const std::string& /*calendarId*/, OccurrenceList /*events*/) override {}
    void ReceiveAlarms(const std::string& /*calendarId*/, const std::vector<DueAlarm>& /*alarms*/) override {}
    void ReceiveStatus(const std::string& /*calendarId*/, const std::string& /*status*/) override {}
    void ReceiveError(const std::string& /*calendarId*/, const std::string& /*message*/) override {}
    void ReceiveRefreshToken(const std::string& /*calendarId*/, const std::string& /*refreshToken*/) override {}
};

// The main thread's share of a sync: the hand-over with a cache the worker built.
void BM_HandOverOnMainThread(benchmark::State& state) {
    const std::string document = EventsDocument(static_cast<int>(state.range(0)));
    ImmediateLoop loop;
    WorkerThreads threads; // no settings are applied, so no worker starts
    GoogleProvider provider(std::make_shared<SilentHost>(), loop, threads);
    ProviderCache cache = BuildGoogleCache(document, loop.Clock());
    provider.HandOver(cache);
    for (auto _ : state) {
        state.PauseTiming();
        cache = BuildGoogleCache(document, loop.Clock());
        state.ResumeTiming();
        provider.HandOver(cache);
        state.PauseTiming();
        cache = {}; // the previous cache, which the worker frees
        state.ResumeTiming();
    }
}

// The worker's share of a pass after the answer has arrived, when every event is new: the page applied to a store,
// the new cache built from it, and the previous cache freed after the hand-over.
void BM_WorkerPass(benchmark::State& state) {
    const std::string page = EventsDocument(static_cast<int>(state.range(0)));
    const SystemClock clock;
    ProviderCache previous = BuildGoogleCache(page, clock);
    for (auto _ : state) {
        GoogleEventStore store;
        store.ApplyPage(page);
        ProviderCache cache = BuildGoogleCache(store, clock);
        std::swap(previous, cache);
    }
}

// The clock a scheduler is built at.
class FixedClock final : public WallClock {
public:
    explicit FixedClock(TDateTime now)
        : now_(now) {}
    TDateTime Now() const override { return now_; }
    std::int64_t UtcMilliseconds() const override { return ToUnixMilliseconds(LocalToUtc(now_)); }

private:
    TDateTime now_;
};

// One check of due reminders, the checks 20 seconds apart through a week in which the calendar never changes: the
// mean per check, and the longest one (a check that rolls series forward).
void BM_AlarmCheck(benchmark::State& state) {
    const std::string document = EventsDocument(static_cast<int>(state.range(0)));
    const TDateTime start = Now();
    const FixedClock clock(start);
    ProviderCache cache = BuildGoogleCache(document, clock);
    TDateTime now = start;
    double longest = 0;
    std::size_t alarms = 0;
    for (auto _ : state) {
        now += 20 * kOneSecond;
        if (now > start + 7) {
            state.PauseTiming();
            cache = BuildGoogleCache(document, clock);
            now = start;
            state.ResumeTiming();
        }
        const auto began = std::chrono::steady_clock::now();
        alarms += cache.Alarms->TakeDueAlarms(now).size();
        longest = std::max(longest,
                           std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - began).count());
    }
    state.counters["longest_us"] = longest;
    state.counters["alarms"] = static_cast<double>(alarms);
}

BENCHMARK(BM_HandOverOnMainThread)->Arg(500)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_AlarmCheck)->Arg(10000)->Unit(benchmark::kMicrosecond)->Iterations(30240);
BENCHMARK(BM_WorkerPass)->Arg(500)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pellmara

BENCHMARK_MAIN();
