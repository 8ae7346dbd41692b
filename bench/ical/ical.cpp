// A published calendar of 10 000 events (about 5 MB: timed events in two zones, all-day ones, weekly series with
// exceptions, moved occurrences, reminders and long descriptions): libical's parse alone, and the reader, which
// parses with libical and maps every event into the model.
//   bench_ical [benchmark options]        times both
//   bench_ical --peak-rss libical|reader  reads the file once and prints the peak resident size in KiB

#include "providers/common/icsreader.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <libical/ical.h>
#include <string>
#include <sys/resource.h>

namespace pellmara {
namespace {

// The day index is split into months of 28 days, so the date exists in every month and dates
// repeat only after 336 indexes. The minute depends on the day alone, so stamps of one day at
// hours 14 and 15 are exactly an hour apart. Day 30 at hour 9 gives month 2, day 3 and minute 210
// % 60 = 30: 20260203T093000.
std::string Stamp(int day, int hour) {
    char text[32];
    std::snprintf(text, sizeof text, "2026%02d%02dT%02d%02d00", 1 + day / 28 % 12, 1 + day % 28, hour, (day * 7) % 60);
    return text;
}

std::string GeneratedCalendar(int events) {
    const std::string description(300, 'x');
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Pellmara bench//EN\r\nX-WR-CALNAME:Bench\r\n";
    for (int i = 0; i < events; ++i) {
        const int day = i % 336;
        text += "BEGIN:VEVENT\r\nUID:event-" + std::to_string(i) + "@bench.example\r\nDTSTAMP:20260101T000000Z\r\n";
        // Of 10 000 events, 2 000 each are all-day, New York and Berlin ones; remainders 3 and 4
        // both take the default, giving 4 000 in UTC.
        switch (i % 5) {
        case 0:
            text += "DTSTART;VALUE=DATE:" + Stamp(day, 0).substr(0, 8) + "\r\n";
            break;
        case 1:
            text += "DTSTART;TZID=America/New_York:" + Stamp(day, 9) + "\r\nDURATION:PT45M\r\n";
            break;
        case 2:
            text += "DTSTART;TZID=Europe/Berlin:" + Stamp(day, 10) + "\r\nDTEND;TZID=Europe/Berlin:" + Stamp(day, 11) +
                    "\r\nRRULE:FREQ=WEEKLY;COUNT=20\r\nEXDATE;TZID=Europe/Berlin:" + Stamp(day + 7, 10) + "\r\n";
            break;
        default:
            text += "DTSTART:" + Stamp(day, 14) + "Z\r\nDTEND:" + Stamp(day, 15) + "Z\r\n";
        }
        text += "SUMMARY:Event number " + std::to_string(i) + "\r\nLOCATION:Room " + std::to_string(i % 40) +
                "\r\nDESCRIPTION:" + description + "\r\n";
        // Three and five share no factor, so reminders fall on every kind of event: 0 is all-day,
        // 6 New York, 12 Berlin, 3 and 9 UTC.
        if (i % 3 == 0) {
            text += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Reminder\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n";
        }
        text += "END:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

// Built on the first call and kept. Callers fetch it before their timing loop or first memory
// reading, so generating the text is not counted as reading it.
const std::string& Calendar() {
    static const std::string text = GeneratedCalendar(10000);
    return text;
}

// Releasing the component tree belongs to the measured work, as the reader's document is likewise
// destroyed within each iteration.
void ParseWithLibical(const std::string& text) {
    icalcomponent* root = icalparser_parse_string(text.c_str());
    benchmark::DoNotOptimize(root);
    icalcomponent_free(root);
}

void BM_LibicalParse(benchmark::State& state) {
    const std::string& text = Calendar();
    for (auto _ : state) {
        ParseWithLibical(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LibicalParse)->Unit(benchmark::kMillisecond);

void BM_ReadICalendar(benchmark::State& state) {
    const std::string& text = Calendar();
    for (auto _ : state) {
        IcsDocument document = ReadICalendar(text);
        benchmark::DoNotOptimize(document.Events->Count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadICalendar)->Unit(benchmark::kMillisecond);

// The peak is a high-water mark of the process that never falls, so it still shows memory already
// released here. One process therefore measures one way of reading; a second would inherit the
// first one's peak. Any name but "libical" selects the reader.
int PeakRss(const char* which) {
    const std::string& text = Calendar();
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    if (std::strcmp(which, "libical") == 0) {
        ParseWithLibical(text);
    } else {
        const IcsDocument document = ReadICalendar(text);
        benchmark::DoNotOptimize(document.Events->Count());
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    std::cout << which << ": file " << text.size() / 1024 << " KiB, peak resident " << after.ru_maxrss
              << " KiB (before reading " << before.ru_maxrss << " KiB)\n";
    return 0;
}

} // namespace
} // namespace pellmara

int main(int argc, char** argv) {
    // Handled before the benchmark library sees the arguments, so no benchmark runs first and
    // raises the peak.
    if (argc == 3 && std::strcmp(argv[1], "--peak-rss") == 0) {
        return pellmara::PeakRss(argv[2]);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
