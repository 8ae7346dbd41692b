// Mapping cost: TmoGoogleEventList over a 10 000-event document (about 10 MB) against nlohmann::json::parse of the
// same text; the mapping should stay within 1.5x of the parse alone.
//
// Paging memory: with PELLMARA_GOOGLE_API_URL (and PELLMARA_CA_FILE) pointing at tests/fakes/fake_google.py, the
// GetEvents benchmark fetches "generated-<n>@fake" page by page and reports the growth of the peak resident set.
#include "google/googleevent.h"
#include "google/inquirer.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>

#include <cstdlib>
#include <string>

namespace pellmara {
namespace {

std::string EventsDocument(int count) {
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (int n = 0; n < count; ++n) {
        const std::string day = std::to_string(10 + n % 18);
        items.push_back({{"kind", "calendar#event"},
                         {"etag", "\"3" + std::to_string(1000000000 + n) + "\""},
                         {"id", "event" + std::to_string(n)},
                         {"status", "confirmed"},
                         {"htmlLink", "https://www.google.com/calendar/event?eid=ZXZlbnQ" + std::to_string(n)},
                         {"created", "2023-01-02T09:00:00.000Z"},
                         {"updated", "2023-01-02T09:30:00.000Z"},
                         {"summary", "Event number " + std::to_string(n)},
                         {"description", std::string(520, 'd')},
                         {"location", "Room " + std::to_string(n % 40)},
                         {"creator", {{"email", "user@example.com"}, {"self", true}}},
                         {"organizer", {{"email", "user@example.com"}, {"self", true}}},
                         {"start", {{"dateTime", "2024-03-" + day + "T10:00:00+01:00"}, {"timeZone", "Europe/Berlin"}}},
                         {"end", {{"dateTime", "2024-03-" + day + "T11:00:00+01:00"}, {"timeZone", "Europe/Berlin"}}},
                         {"recurrence", n % 10 == 0 ? nlohmann::ordered_json::array({"RRULE:FREQ=WEEKLY;BYDAY=MO"})
                                                    : nlohmann::ordered_json::array()},
                         {"iCalUID", "event" + std::to_string(n) + "@google.com"},
                         {"sequence", n % 4},
                         {"attendees",
                          {{{"email", "a@example.com"}, {"responseStatus", "accepted"}},
                           {{"email", "b@example.com"}, {"self", true}, {"responseStatus", "needsAction"}}}},
                         {"reminders", {{"useDefault", false}, {"overrides", {{{"method", "popup"}, {"minutes", 10}}}}}},
                         {"eventType", "default"}});
    }
    nlohmann::ordered_json document = {{"kind", "calendar#events"}, {"summary", "user@example.com"},
                                       {"timeZone", "Europe/Berlin"}, {"accessRole", "owner"},
                                       {"defaultReminders", {{{"method", "popup"}, {"minutes", 10}}}},
                                       {"items", std::move(items)}};
    return document.dump(2);
}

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
        const TmoGoogleEventList events(text);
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
    TGoogleInquirer inquirer;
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

} // namespace
} // namespace pellmara
