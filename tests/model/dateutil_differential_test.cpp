// Differential test: rrule-expand against python-dateutil on a few hundred seeded random rules.

#include "recurrencecases.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>

namespace pellmara::test {
namespace {

// The oracle's cases; "finer" ones are hourly and minutely rules and times of day picked by BYHOUR and BYMINUTE.
std::string RunOracle(int ruleCount, const std::string& kind = "") {
    const std::string command =
        "python3 " PELLMARA_MODEL_TEST_SOURCE "/dateutil_oracle.py " + std::to_string(ruleCount) + " " + kind;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        throw std::runtime_error("cannot run " + command);
    }
    std::string output;
    char buffer[4096];
    for (std::size_t read; (read = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
        output.append(buffer, read);
    }
    return output;
}

// Generated cases where dateutil and RFC 5545 part ways, with the clause that decides for us.
const std::map<std::string, std::string> kKnownDifferences = {
    {"dateutil-finer-181", "RFC 5545 3.3.10: BYSETPOS picks from the set of the whole week; dateutil begins the first "
                           "week at DTSTART, so its first pick is a later day"},
};

void ExpectOracleAgrees(int ruleCount, const std::string& kind) {
    std::istringstream text(RunOracle(ruleCount, kind));
    const auto cases = ReadRecurrenceCases(text);
    ASSERT_EQ(cases.size(), static_cast<std::size_t>(ruleCount)) << "the oracle script failed";
    int compared = 0;
    for (const auto& recurrenceCase : cases) {
        if (kKnownDifferences.count(recurrenceCase.Name) != 0) {
            continue;
        }
        const ExpandResult result = RunCase(recurrenceCase);
        ASSERT_EQ(result.Status, 0) << recurrenceCase.Name << ": " << result.Errors;
        EXPECT_EQ(result.Lines, ExpectedLocalTimes(recurrenceCase))
            << recurrenceCase.Name << " start " << recurrenceCase.Start << " " << recurrenceCase.Zone << " window "
            << recurrenceCase.From << " " << recurrenceCase.To << " " << recurrenceCase.Lines.front();
        ++compared;
    }
    EXPECT_GE(compared, ruleCount * 5 / 6);
}

TEST(DateutilDifferential, GeneratedRulesAgreeWithTheOracle) {
    ExpectOracleAgrees(300, "");
}

TEST(DateutilDifferential, GeneratedHourlyMinutelyAndTimeOfDayRulesAgreeWithTheOracle) {
    ExpectOracleAgrees(200, "finer");
}

} // namespace
} // namespace pellmara::test
