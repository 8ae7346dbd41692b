/*
 * Reads the recurrence cases from the data file while the tests are registered, runs each one
 * through RunCase, and compares the status, errors and printed times with what the case expects.
 */
#include "recurrencecases.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace pellmara::test {
namespace {

class RecurrenceCases : public testing::TestWithParam<RecurrenceCase> {};

TEST_P(RecurrenceCases, ExpandsAsExpected) {
    const RecurrenceCase& recurrenceCase = GetParam();
    SCOPED_TRACE(recurrenceCase.Origin);
    const ExpandResult result = RunCase(recurrenceCase);
    if (recurrenceCase.ExpectError) {
        EXPECT_EQ(result.Status, 2);
        EXPECT_FALSE(result.Errors.empty());
        EXPECT_TRUE(result.Lines.empty());
        return;
    }
    ASSERT_EQ(result.Status, 0) << result.Errors;
    EXPECT_EQ(result.Lines, ExpectedLocalTimes(recurrenceCase));
}

// GoogleTest takes only ASCII letters, digits and underscores in parameter names, so month-end
// becomes month_end; two names that differ only in - and _ would clash.
std::string CaseName(const testing::TestParamInfo<RecurrenceCase>& info) {
    std::string name = info.param.Name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(DataFile, RecurrenceCases,
                         testing::ValuesIn(ReadRecurrenceCaseFile(PELLMARA_MODEL_TEST_DATA "/recurrence-cases.txt")),
                         CaseName);

} // namespace
} // namespace pellmara::test
