#pragma once
// Recurrence cases in the text form of tests/data/model/recurrence-cases.txt, and running one through rrule-expand.

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace pellmara::test {

struct RecurrenceCase {
    std::string Name;
    std::string Origin; // the comment above the case
    std::string Start;
    std::string Zone;
    bool AllDay = false;
    std::string From;
    std::string To;
    std::vector<std::string> Lines;
    std::vector<std::string> Expected; // with offsets, or dates
    bool ExpectError = false;
};

// Test output names the case instead of dumping its bytes.
inline void PrintTo(const RecurrenceCase& recurrenceCase, std::ostream* out) {
    *out << recurrenceCase.Name;
}

std::vector<RecurrenceCase> ReadRecurrenceCases(std::istream& in);
std::vector<RecurrenceCase> ReadRecurrenceCaseFile(const std::string& path);

// The expected occurrences as rrule-expand prints them: local times YYYY-MM-DDTHH:MM:SS.
std::vector<std::string> ExpectedLocalTimes(const RecurrenceCase& recurrenceCase);

struct ExpandResult {
    int Status = 0;
    std::vector<std::string> Lines;
    std::string Errors;
};

ExpandResult RunCase(const RecurrenceCase& recurrenceCase);

} // namespace pellmara::test
