// One sync of a Google calendar of 500, 2 000 and 10 000 events: how long the main thread is busy with the
// hand-over (due alarms, the swap of the cache, the log lines), and what the worker does per pass besides waiting
// for the network: merging the pages into one document, building the new cache and freeing the old one.

#include "google/googleimplementation.h"
#include "platform/wakeevent.h"
#include "platform/workerthreads.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace pellmara {
namespace {

// Runs everything at once on the calling thread; no timer ever ticks.
class ImmediateLoop final : public IMainLoop {
public:
    bool RunAndWait(const ReceiverToken& receiver, std::function<void()> task) override {
        if (receiver.expired()) {
            return false;
        }
        task();
        return true;
    }
    void Post(const ReceiverToken& receiver, std::function<void()> task) override { RunAndWait(receiver, task); }
    std::unique_ptr<ITimer> StartTimer(std::chrono::milliseconds /*interval*/,
                                       std::function<void()> /*tick*/) override {
        return std::make_unique<ITimer>();
    }
    std::unique_ptr<IWakeEvent> CreateWakeEvent() override { return std::make_unique<RealTimeWakeEvent>(); }
    const IClock& Clock() const override { return clock_; }

private:
    SystemClock clock_;
};

class SilentHost final : public ICoreCalendar {
public:
    void ReceiveEvents(const std::string& /*calendarId*/, const std::string& /*events*/) override {}
    void ReceiveAlarm(const std::string& /*calendarId*/, const std::string& /*eventId*/,
                      const std::string& /*originalStart*/, TDateTime /*alarmTime*/,
                      TDateTime /*occurrenceStart*/) override {}
    void ReceiveStatus(const std::string& /*calendarId*/, const std::string& /*status*/) override {}
    void ReceiveError(const std::string& /*calendarId*/, const std::string& /*message*/) override {}
    void ReceiveRefreshToken(const std::string& /*calendarId*/, const std::string& /*refreshToken*/) override {}
};

std::string LocalDateTimeText(TDateTime moment) {
    const DateParts date = DecodeDate(moment);
    const TimeParts time = DecodeTime(moment);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:00", date.year, date.month, date.day, time.hour,
                  time.minute);
    return text;
}

// An events document as the worker merges it: API-shaped events over the coming two months, one in ten repeating
// weekly, each with the calendar's default popup reminder or one of its own.
std::string EventsDocument(int count) {
    using Json = nlohmann::ordered_json;
    const TDateTime today = DateOf(Now());
    Json items = Json::array();
    for (int n = 0; n < count; ++n) {
        const TDateTime start = today + n % 60 + EncodeTime(8 + n % 10, 0, 0);
        Json event = {{"kind", "calendar#event"},
                      {"etag", "\"3" + std::to_string(n) + "\""},
                      {"id", "event" + std::to_string(n)},
                      {"status", "confirmed"},
                      {"htmlLink", "https://www.google.com/calendar/event?eid=event" + std::to_string(n)},
                      {"created", "2023-01-02T09:00:00.000Z"},
                      {"updated", "2023-01-02T09:30:00.000Z"},
                      {"summary", "Event " + std::to_string(n)},
                      {"description", std::string(200, 'x')},
                      {"creator", {{"email", "user@example.com"}, {"self", true}}},
                      {"organizer", {{"email", "user@example.com"}, {"self", true}}},
                      {"start", {{"dateTime", LocalDateTimeText(start)}, {"timeZone", "Europe/Berlin"}}},
                      {"end", {{"dateTime", LocalDateTimeText(start + kOneHour)}, {"timeZone", "Europe/Berlin"}}},
                      {"iCalUID", "event" + std::to_string(n) + "@google.com"},
                      {"sequence", 0}};
        if (n % 10 == 0) {
            event["recurrence"] = Json::array({"RRULE:FREQ=WEEKLY"});
        }
        event["reminders"] = n % 3 == 0 ? Json{{"useDefault", false},
                                               {"overrides", Json::array({{{"method", "popup"}, {"minutes", 30}}})}}
                                        : Json{{"useDefault", true}};
        items.push_back(std::move(event));
    }
    const Json document = {{"kind", "calendar#events"},
                           {"summary", "Work"},
                           {"updated", "2024-02-01T08:00:00.000Z"},
                           {"timeZone", "Europe/Berlin"},
                           {"accessRole", "owner"},
                           {"defaultReminders", Json::array({{{"method", "popup"}, {"minutes", 10}}})},
                           {"items", std::move(items)}};
    return document.dump(2);
}

// The main thread's share of a sync: the hand-over with a cache the worker built.
void BM_HandOverOnMainThread(benchmark::State& state) {
    const std::string document = EventsDocument(static_cast<int>(state.range(0)));
    ImmediateLoop loop;
    TWorkerThreads threads; // no settings are applied, so no worker starts
    TGoogleImpl provider(std::make_shared<SilentHost>(), loop, threads);
    TGoogleCache cache = BuildGoogleCache(document, loop.Clock());
    provider.HandleGoogleEvent("work@example.com", cache);
    for (auto _ : state) {
        state.PauseTiming();
        cache = BuildGoogleCache(document, loop.Clock());
        state.ResumeTiming();
        provider.HandleGoogleEvent("work@example.com", cache);
        state.PauseTiming();
        cache = {}; // the previous cache, which the worker frees
        state.ResumeTiming();
    }
}

// The worker's share of a pass after the answer has arrived: the page merged and written out again (as the
// inquirer does), the new cache built from it, and the previous cache freed after the hand-over.
void BM_WorkerPass(benchmark::State& state) {
    const std::string page = EventsDocument(static_cast<int>(state.range(0)));
    const SystemClock clock;
    TGoogleCache previous = BuildGoogleCache(page, clock);
    for (auto _ : state) {
        const std::string merged = nlohmann::ordered_json::parse(page).dump(2);
        TGoogleCache cache = BuildGoogleCache(merged, clock);
        std::swap(previous, cache);
    }
}

BENCHMARK(BM_HandOverOnMainThread)->Arg(500)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_WorkerPass)->Arg(500)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pellmara

BENCHMARK_MAIN();
