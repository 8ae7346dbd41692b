// Expanding repeating events over the 42 days of the calendar window: our expansion for series begun this year and
// 50 years ago, libical's iterator on the same rules and windows, and building the messages of a whole calendar.

#include "model/eventlist.h"
#include "model/eventparser.h"
#include "model/rrule.h"

#include <benchmark/benchmark.h>
#include <libical/ical.h>
#include <memory>
#include <string>
#include <vector>

namespace pellmara {
namespace {

// Rules as Google Calendar's web interface writes them, and the RFC forms around them.
const std::vector<std::string> kRules = {
    "FREQ=WEEKLY;BYDAY=FR,MO,TH,TU,WE",
    "FREQ=WEEKLY;WKST=SU;INTERVAL=2;BYDAY=TU",
    "FREQ=MONTHLY;INTERVAL=3;BYDAY=2WE",
    "FREQ=MONTHLY;BYDAY=-1FR",
    "FREQ=MONTHLY;BYMONTHDAY=15",
    "FREQ=YEARLY",
    "FREQ=DAILY",
    "FREQ=WEEKLY",
    "FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU",
    "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1",
};

constexpr int kThisYear = 2024;
const TDateTime kWindowStart = EncodeDate(kThisYear, 3, 25);
const TDateTime kWindowEnd = kWindowStart + 42;

int StartYear(bool old) {
    return old ? kThisYear - 50 : kThisYear;
}

std::unique_ptr<TEvent> Series(const std::string& rule, TDateTime start) {
    auto event = std::make_unique<TEvent>();
    event->ICalUID = "bench@example.com";
    event->Summary = "Series";
    event->Start = std::make_unique<TStart>();
    event->Start->Date = event->Start->DateTime = start;
    event->Start->TimeZone = "Europe/Berlin";
    event->End = std::make_unique<TStart>(*event->Start);
    event->End->Date = event->End->DateTime = start + kOneHour;
    event->Recurrence->Lines = {"RRULE:" + rule};
    return event;
}

void BM_OurExpansion(benchmark::State& state) {
    const bool old = state.range(0) != 0;
    std::vector<std::unique_ptr<TEvent>> events;
    for (const auto& rule : kRules) {
        events.push_back(Series(rule, EncodeDateTime(StartYear(old), 1, 8, 9, 0, 0)));
    }
    const TRecurrenceWindow window(kWindowStart, kWindowEnd);
    const TRrule expander;
    TDateArray dates;
    std::size_t occurrences = 0;
    for (auto _ : state) {
        for (const auto& event : events) {
            expander.GetDates(dates, window, *event);
            occurrences += dates.size();
        }
    }
    benchmark::DoNotOptimize(occurrences);
    state.counters["rules"] = benchmark::Counter(static_cast<double>(kRules.size()));
}
BENCHMARK(BM_OurExpansion)->ArgName("fifty_years_old")->Arg(0)->Arg(1);

void BM_LibicalIterator(benchmark::State& state) {
    const bool old = state.range(0) != 0;
    std::vector<icalrecurrencetype> rules;
    for (const auto& rule : kRules) {
        rules.push_back(icalrecurrencetype_from_string(rule.c_str()));
    }
    icaltimetype start = icaltime_null_time();
    start.year = StartYear(old);
    start.month = 1;
    start.day = 8;
    start.hour = 9;
    start.zone = icaltimezone_get_builtin_timezone("Europe/Berlin");
    icaltimetype from = start;
    from.year = kThisYear;
    from.month = 3;
    from.day = 25;
    from.hour = 0;
    icaltimetype to = icaltime_add(from, icaldurationtype_from_int(42 * 86400));
    std::size_t occurrences = 0;
    for (auto _ : state) {
        for (const auto& rule : rules) {
            icalrecur_iterator* iterator = icalrecur_iterator_new(rule, start);
            icalrecur_iterator_set_start(iterator, from); // skips ahead where the rule allows it (no COUNT)
            for (icaltimetype next = icalrecur_iterator_next(iterator);
                 !icaltime_is_null_time(next) && icaltime_compare(next, to) < 0;
                 next = icalrecur_iterator_next(iterator)) {
                occurrences += icaltime_compare(next, from) >= 0 ? 1 : 0;
            }
            icalrecur_iterator_free(iterator);
        }
    }
    benchmark::DoNotOptimize(occurrences);
}
BENCHMARK(BM_LibicalIterator)->ArgName("fifty_years_old")->Arg(0)->Arg(1);

// 10 000 events of which 2 000 repeat, spread over two years; the messages of one 42-day calendar window.
void BM_BuildMessages(benchmark::State& state) {
    TEventList events;
    for (int i = 0; i < 10000; ++i) {
        const TDateTime start = EncodeDate(kThisYear - 1, 1, 1) + (i * 7919 % 730) + (8 + i % 10) * kOneHour;
        auto event =
            Series(kRules[static_cast<std::size_t>(i) % kRules.size()], i % 5 == 0 ? start - 365.0 * (i % 50) : start);
        if (i % 5 != 0) {
            event->Recurrence->Lines.clear();
        }
        events.Add(std::move(event));
    }
    std::size_t messages = 0;
    for (auto _ : state) {
        nlohmann::ordered_json array = nlohmann::ordered_json::array();
        TmoEventParser(kWindowStart, kWindowEnd - 1, events).BuildMessages(array);
        messages = array.size();
    }
    state.counters["messages"] = benchmark::Counter(static_cast<double>(messages));
}
BENCHMARK(BM_BuildMessages)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pellmara

BENCHMARK_MAIN();
