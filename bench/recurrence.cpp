// Expanding repeating events over the 42 days of the calendar window: our expansion for series begun this year and
// 50 years ago, libical's iterator on the same rules and windows, and building the messages of a whole calendar.

#include "model/calendareventlist.h"
#include "model/rangeoccurrences.h"
#include "model/recurrenceexpander.h"

#include <benchmark/benchmark.h>
#include <libical/ical.h>
#include <memory>
#include <string>
#include <string_view>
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

std::unique_ptr<CalendarEvent> Series(const std::string& rule, TDateTime start) {
    auto event = std::make_unique<CalendarEvent>();
    event->ICalUID = "bench@example.com";
    event->Summary = "Series";
    event->Start = std::make_unique<EventTime>();
    event->Start->Date = event->Start->DateTime = start;
    event->Start->TimeZone = "Europe/Berlin";
    event->End = std::make_unique<EventTime>(*event->Start);
    event->End->Date = event->End->DateTime = start + kOneHour;
    event->Recurrence.Lines = {"RRULE:" + rule};
    return event;
}

void BM_OurExpansion(benchmark::State& state) {
    const bool old = state.range(0) != 0;
    std::vector<std::unique_ptr<CalendarEvent>> events;
    for (const auto& rule : kRules) {
        events.push_back(Series(rule, EncodeDateTime(StartYear(old), 1, 8, 9, 0, 0)));
    }
    const RecurrenceWindow window(kWindowStart, kWindowEnd);
    const RecurrenceExpander expander;
    DateArray dates;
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

// A calendar as a provider holds it: 10 000 events over two years, 2 000 of them series of every rule form above in
// three zones (some all-day, a quarter begun 30 years ago, some with an EXDATE, a moved or a cancelled instance), with
// identifiers, titles and colours of the lengths Google sends.
const std::vector<std::string> kTitles = {
    "Team stand-up",
    "1:1 with Jörg",
    "Quarterly planning: \"Horizon\" review",
    "Zahnarzt",
    "Lunch",
    "Project sync (backend & frontend)",
    "Geburtstag Anna \xF0\x9F\x8E\x82",
    "Gym",
    "Release retrospective with the whole product group, room 4.12",
    "  Call back the landlord\n",
};
const std::vector<std::string> kZones = {"Europe/Berlin", "America/New_York", "Asia/Tokyo"};
constexpr int kCalendarEvents = 10000;
constexpr int kEveryNthRepeats = 5;

// 26 characters from Google's identifier alphabet, different for every number.
std::string GoogleId(int number) {
    constexpr std::string_view kAlphabet = "0123456789abcdefghijklmnopqrstuv";
    std::string id;
    auto state = static_cast<std::uint64_t>(number) * 0x9E3779B97F4A7C15ULL + 1;
    for (int i = 0; i < 26; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        id += kAlphabet[state >> 59];
    }
    return id;
}

std::unique_ptr<CalendarEvent> CalendarEvent(int number) {
    const TDateTime start = EncodeDate(kThisYear - 1, 1, 1) + (number * 7919 % 730) + (8 + number * 3 % 11) * kOneHour +
                            (number % 4) * 15 * kOneMinute;
    auto event = Series("", start);
    event->Id = GoogleId(number);
    event->ICalUID = event->Id + "@google.com";
    event->Status = "confirmed";
    event->Summary = kTitles[static_cast<std::size_t>(number) % kTitles.size()];
    event->End->Date = event->End->DateTime = start + (1 + number % 3) * 30 * kOneMinute;
    event->Recurrence.Lines.clear();
    const int series = number / kEveryNthRepeats;
    if (number % kEveryNthRepeats != 0) {
        if (number % 100 == 1 || number % 100 == 2) {
            // A moved or cancelled instance of the series just before it.
            event->RecurringEventId = GoogleId(number - number % kEveryNthRepeats);
            event->OriginalStartTime = std::make_unique<EventTime>(*event->Start);
            event->Status = number % 100 == 1 ? "confirmed" : "cancelled";
        }
        return event;
    }
    const TDateTime seriesStart = series % 4 == 0 ? start - 365.0 * 30 : start;
    event->Start->Date = event->Start->DateTime = seriesStart;
    event->Start->TimeZone = event->End->TimeZone = kZones[static_cast<std::size_t>(series) % kZones.size()];
    event->End->Date = event->End->DateTime = seriesStart + kOneHour;
    if (series % 10 == 5) {
        event->Start = std::make_unique<EventTime>(EventTime{DateOf(seriesStart), DateOf(seriesStart), "", true});
        event->End = std::make_unique<EventTime>(EventTime{DateOf(seriesStart) + 1, DateOf(seriesStart) + 1, "", true});
    }
    event->Recurrence.Lines = {"RRULE:" + kRules[static_cast<std::size_t>(series) % kRules.size()]};
    if (series % 7 == 0 && !event->Start->AllDay) {
        event->Recurrence.Lines.insert(event->Recurrence.Lines.begin(),
                                       "EXDATE;TZID=" + event->Start->TimeZone + ":20240408T090000");
    }
    return event;
}

// The occurrences of one 42-day calendar window.
void BM_RangeOccurrences(benchmark::State& state) {
    CalendarEventList events;
    for (int number = 0; number < kCalendarEvents; ++number) {
        events.Add(CalendarEvent(number));
    }
    std::size_t occurrences = 0;
    for (auto _ : state) {
        occurrences = RangeOccurrences(kWindowStart, kWindowEnd - 1, events).Occurrences().size();
        benchmark::DoNotOptimize(occurrences);
    }
    state.counters["occurrences"] = static_cast<double>(occurrences);
}
BENCHMARK(BM_RangeOccurrences)->Unit(benchmark::kMillisecond);

// One request for a series with a time of day for every second (3.6 million occurrences in 42 days, a 443-character
// rule), which the occurrence bound cuts short; in the local zone and in a named one.
void BM_EverySecondRule(benchmark::State& state) {
    std::string rule = "RRULE:FREQ=DAILY;BYHOUR=0";
    for (int hour = 1; hour < 24; ++hour) {
        rule += "," + std::to_string(hour);
    }
    for (const char* part : {";BYMINUTE=0", ";BYSECOND=0"}) {
        rule += part;
        for (int value = 1; value < 60; ++value) {
            rule += "," + std::to_string(value);
        }
    }
    CalendarEventList events;
    auto event = Series(rule.substr(6), kWindowStart - 30 + 9 * kOneHour);
    event->Id = "every-second";
    if (state.range(0) == 0) {
        event->Start->TimeZone = event->End->TimeZone = "";
    }
    events.Add(std::move(event));
    std::size_t occurrences = 0;
    for (auto _ : state) {
        occurrences = RangeOccurrences(kWindowStart, kWindowEnd - 1, events).Occurrences().size();
        benchmark::DoNotOptimize(occurrences);
    }
    state.counters["rule_characters"] = static_cast<double>(rule.size());
    state.counters["occurrences"] = static_cast<double>(occurrences);
}
BENCHMARK(BM_EverySecondRule)->ArgName("named_zone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pellmara

BENCHMARK_MAIN();
