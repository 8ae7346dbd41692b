/*
 * Calls RunMakeDemoIcs inside the test process and checks its exit code and what it writes to the
 * two streams or to a file. A good run must give exactly the text MakeSampleCalendar makes for the
 * same moment and language. The table of refused lines tells two failures apart: code 2 for a
 * command line that makes no sense, code 1 for a sound one whose locale file is absent.
 */
#include "demo/samplecalendar.h"
#include "fakes/temp_dir.h"
#include "fakes/zone.h"
#include "makedemoics.h"
#include "platform/paths.h"
#include "settings/translations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>

namespace pellmara {
namespace {

namespace fs = std::filesystem;

const fs::path kLocales = fs::path(PELLMARA_SEED_DATA_DIR) / "locale";

struct ToolRun {
    int code = 0;
    std::string out;
    std::string err;
};

// The arguments start with the first option; there is no program name in front.
ToolRun MakeDemoIcs(const std::vector<std::string>& arguments) {
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunMakeDemoIcs(arguments, out, err);
    return {code, out.str(), err.str()};
}

TEST(MakeDemoIcs, WritesTheSampleTheProgramMakesForThatMomentAndLanguage) {
    // The sample depends on the local zone, so tool and expectation must run in the same one. The
    // moment is given in UTC: 00:59:30 is 01:59:30 in Berlin, half a minute before the clocks go
    // forward.
    const test::InZone zone("Europe/Berlin");
    const test::TempDir folder;
    const fs::path output = folder.Path() / "sample.ics";
    const ToolRun run = MakeDemoIcs(
        {"--language", "ru-ru", "--at", "2026-03-29T00:59:30Z", "--locale-folder", kLocales.string(), output.string()});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(ReadFile(output), MakeSampleCalendar(ReadLocaleTexts(kLocales / "locale_ru-ru.json"),
                                                   EncodeDateTime(2026, 3, 29, 0, 59, 30)));
    // Both sides of the comparison above come from the same function, so this line checks
    // separately that Russian text is really in the file.
    EXPECT_THAT(ReadFile(output), testing::HasSubstr("X-WR-CALNAME:Пример Pellmara\r\n"));
}

TEST(MakeDemoIcs, DashWritesToStandardOutput) {
    // No locale folder is given: English works without one.
    const ToolRun run = MakeDemoIcs({"--language", "en-us", "--at", "2026-06-10T08:00:00Z", "-"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_THAT(run.out, testing::StartsWith("BEGIN:VCALENDAR\r\n"));
    EXPECT_THAT(run.out, testing::HasSubstr("DTSTAMP:20260610T080000Z\r\n"));
}

struct BadLine {
    const char* name;
    std::vector<std::string> arguments;
    int code;
    const char* error;
};

// GoogleTest finds this by argument type, so it must stay in the same namespace as BadLine.
void PrintTo(const BadLine& row, std::ostream* out) {
    *out << row.name;
}

class MakeDemoIcsRefuses : public testing::TestWithParam<BadLine> {};

TEST_P(MakeDemoIcsRefuses, SayingWhy) {
    const ToolRun run = MakeDemoIcs(GetParam().arguments);
    EXPECT_EQ(run.code, GetParam().code);
    EXPECT_THAT(run.err, testing::HasSubstr(GetParam().error));
    // Rows with a dash as output would show a partly written calendar here; a refused run must
    // leave standard output empty.
    EXPECT_EQ(run.out, "");
}

// 30 February has the right shape but is no day, so it gets another message than a moment without
// its Z. The language becomes part of a file name, which is why one with path separators is
// refused as a code.
const BadLine kBadLines[] = {
    {"NoOutput", {"--language", "en-us"}, 2, "no output file"},
    {"TwoOutputs", {"a.ics", "b.ics"}, 2, "one output file only"},
    {"UnknownOption", {"--zone", "UTC", "a.ics"}, 2, "unknown option --zone"},
    {"MissingValue", {"a.ics", "--at"}, 2, "--at wants a value"},
    {"LocalMoment", {"--at", "2026-06-10T08:00:00", "-"}, 2, "wants a UTC moment"},
    {"NoSuchDay", {"--at", "2026-02-30T08:00:00Z", "-"}, 2, "is no moment"},
    {"TrailingText", {"--at", "2026-06-10T08:00:00Zx", "-"}, 2, "wants a UTC moment"},
    {"LanguageOutsideTheFolder", {"--language", "../../etc/x", "-"}, 2, "is no language code"},
    {"NoSuchLanguage",
     {"--language", "xx-yy", "--locale-folder", PELLMARA_SEED_DATA_DIR "/locale", "-"},
     1,
     "locale_xx-yy.json"},
};

INSTANTIATE_TEST_SUITE_P(Rows, MakeDemoIcsRefuses, testing::ValuesIn(kBadLines),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace pellmara
