// Differential test: the reader and the message builder against python3-icalendar with recurring-ical-events, over
// the fixtures and a seeded generated set (timed, all-day, floating, UTC and zoned events, daily and weekly series
// with exceptions, moved and cancelled occurrences).
#include "occurrencelines.h"
#include "providers/common/icsreader.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>

namespace pellmara::test {
namespace {

std::vector<std::string> OurOccurrences(const std::string& text) {
    std::vector<std::string> lines = OccurrenceLines(*ReadICalendar(text).Events);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The oracle runs under /usr/bin/python3, the interpreter the Debian packages are installed for.
nlohmann::json OracleCases(int generated) {
    std::string command =
        "/usr/bin/python3 " PELLMARA_ICAL_TEST_SOURCE "/ical_oracle.py " + std::to_string(generated) + " 20260116";
    for (const char* fixture : {"timed_utc", "floating", "allday", "vtimezone", "windows_zone", "rrule_exdate",
                                "recurrence_id", "valarm", "folded"}) {
        command += std::string(" " PELLMARA_ICAL_TEST_DATA "/") + fixture + ".ics";
    }
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    char buffer[65536];
    for (std::size_t read; pipe && (read = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
        output.append(buffer, read);
    }
    return nlohmann::json::parse(output, nullptr, false);
}

TEST(IcalDifferentialTest, OccurrencesEqualThoseOfPythonIcalendar) {
    constexpr int kGenerated = 150;
    const nlohmann::json cases = OracleCases(kGenerated);
    ASSERT_TRUE(cases.is_array() && cases.size() == kGenerated + 9) << "the oracle script failed";
    int compared = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE(row["name"].get<std::string>() + "\n" + row["text"].get<std::string>());
        EXPECT_EQ(OurOccurrences(row["text"]), row["occurrences"].get<std::vector<std::string>>());
        compared += row["occurrences"].empty() ? 0 : 1;
    }
    EXPECT_GT(compared, kGenerated / 2) << "most calendars must show something in the window";
}

} // namespace
} // namespace pellmara::test
