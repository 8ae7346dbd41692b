// Mapping cost: JsonEventList over a 10 000-event document against nlohmann::json::parse of the same text; the
// mapping should stay within 1.5x of the parse alone.
//
// Against tests/fakes/fake_google.py (PELLMARA_GOOGLE_API_URL and PELLMARA_CA_FILE pointing at it):
// - paging memory: GetEvents fetches "generated-<n>@fake" page by page and reports the growth of the peak resident
//   set;
// - a pass of an unchanged calendar of n events, as the worker makes it: a full sync (every page, what each pass
//   cost before sync tokens) against an incremental one (the sync token of the last pass); bytesPerPass are the
//   answers' body bytes as the fake sent them (compressed when asked for).
#include "eventsdocument.h"
#include "model/jsonevent.h"
#include "platform/httpclient.h"
#include "providers/google/googlecalendarapi.h"
#include "providers/google/googleeventstore.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <sys/resource.h>

namespace pellmara {
namespace {

const std::string& TenThousandEvents() {
    static const std::string text = EventsDocument(10000);
    return text;
}

void BM_ParseOnly(benchmark::State& state) {
    const std::string& text = TenThousandEvents();
    for (auto _ : state) {
        benchmark::DoNotOptimize(nlohmann::json::parse(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

void BM_MapEventList(benchmark::State& state) {
    const std::string& text = TenThousandEvents();
    for (auto _ : state) {
        const JsonEventList events(text);
        benchmark::DoNotOptimize(events.Count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MapEventList)->Unit(benchmark::kMillisecond);

long PeakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_GetEventsPaged(benchmark::State& state) {
    if (std::getenv("PELLMARA_GOOGLE_API_URL") == nullptr) {
        state.SkipWithError("set PELLMARA_GOOGLE_API_URL and PELLMARA_CA_FILE to a running fake_google.py");
        return;
    }
    GoogleCalendarApi inquirer;
    inquirer.TokenType = "Bearer";
    inquirer.AccessToken = "ya29.fixture";
    const long before = PeakResidentKilobytes();
    std::size_t size = 0;
    for (auto _ : state) {
        size = inquirer.GetEvents("generated-" + std::to_string(state.range(0)) + "@fake").size();
    }
    state.counters["documentMB"] = static_cast<double>(size) / 1e6;
    state.counters["peakGrowthMB"] = static_cast<double>(PeakResidentKilobytes() - before) / 1024.0;
}
BENCHMARK(BM_GetEventsPaged)->Arg(1000)->Arg(11000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The answer bytes of the requests the fake received since the last call.
std::int64_t TakeAnswerBytes() {
    HttpRequest request;
    request.url = std::string(std::getenv("PELLMARA_GOOGLE_API_URL")) + "/fake/requests";
    const HttpResponse response = HttpClient().Send(request);
    if (!response.transportOk || response.status != 200) {
        throw std::runtime_error("cannot read the fake Google's requests: " + response.resultText);
    }
    std::int64_t bytes = 0;
    for (const auto& logged : nlohmann::json::parse(response.body)) {
        bytes += logged.value("answerBytes", std::int64_t{0});
    }
    return bytes;
}

// One sync pass of "generated-<n>@fake", full or from the sync token of a full pass made before.
void SyncPass(benchmark::State& state, bool incremental) {
    if (std::getenv("PELLMARA_GOOGLE_API_URL") == nullptr) {
        state.SkipWithError("set PELLMARA_GOOGLE_API_URL and PELLMARA_CA_FILE to a running fake_google.py");
        return;
    }
    const std::string calendarId = "generated-" + std::to_string(state.range(0)) + "@fake";
    GoogleCalendarApi inquirer;
    inquirer.TokenType = "Bearer";
    inquirer.AccessToken = "ya29.fixture";
    GoogleEventStore store;
    const auto apply = [&store](const std::string& page) { store.ApplyPage(page); };
    const std::string syncToken = inquirer.GetEventPages(calendarId, {}, apply);
    TakeAnswerBytes();
    for (auto _ : state) {
        if (!incremental) {
            store = {};
        }
        benchmark::DoNotOptimize(inquirer.GetEventPages(calendarId, incremental ? syncToken : std::string(), apply));
        benchmark::DoNotOptimize(store.TakeChanged());
    }
    state.counters["events"] = store.Count();
    // About what an answer uncompressed carries.
    state.counters["documentBytes"] = static_cast<double>(store.DocumentText().size());
    state.counters["bytesPerPass"] = static_cast<double>(TakeAnswerBytes()) /
                                     static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

void BM_FullPassUnchanged(benchmark::State& state) {
    SyncPass(state, false);
}
void BM_IncrementalPassUnchanged(benchmark::State& state) {
    SyncPass(state, true);
}
BENCHMARK(BM_FullPassUnchanged)->Arg(2000)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_IncrementalPassUnchanged)
    ->Arg(2000)
    ->Arg(10000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);

} // namespace
} // namespace pellmara
