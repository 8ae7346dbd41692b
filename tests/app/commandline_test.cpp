/*
 * Turns argument lists into requests with a fresh parser for every row, and compares the kind, the
 * demo flag and the error text with what the row expects. The help text, the version text and the
 * decoding of raw process arguments are checked by direct calls outside the table. Parsing is
 * handed a list that begins with the program name, as in argv.
 */
#include "app/commandline.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pellmara {
namespace {

using Kind = CommandLineRequest::Kind;
using testing::HasSubstr;

struct CommandLineCase {
    const char* name;
    QStringList arguments; // after the program name
    Kind kind;
    // Compared when kind is Refuse and at no other time; for other kinds the test demands an empty
    // error, so a text given on such a row would go unchecked.
    const char* errorNames = ""; // a part of the error for Refuse
    bool demo = false;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name where it would
// otherwise dump raw bytes.
void PrintTo(const CommandLineCase& row, std::ostream* out) {
    *out << row.name;
}

class CommandLineRequests : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineRequests, AreTold) {
    CommandLineOptions commandLine;
    const CommandLineRequest request = commandLine.Parse(QStringList{"pellmara"} + GetParam().arguments);
    EXPECT_EQ(request.kind, GetParam().kind);
    EXPECT_EQ(request.demo, GetParam().demo);
    if (GetParam().kind == Kind::Refuse) {
        EXPECT_THAT(request.error, HasSubstr(GetParam().errorNames));
    } else {
        EXPECT_EQ(request.error, "");
    }
}

// Rows with several arguments fix the precedence: help beats version even when it comes second,
// version beats an unknown option before it, and help leaves the demo flag false although --demo
// was given.
const CommandLineCase kCommandLines[] = {
    {"Nothing", {}, Kind::Run},
    {"LongHelp", {"--help"}, Kind::ShowHelp},
    {"ShortHelp", {"-h"}, Kind::ShowHelp},
    {"LongVersion", {"--version"}, Kind::ShowVersion},
    {"ShortVersion", {"-v"}, Kind::ShowVersion},
    {"HelpBeforeVersion", {"--version", "--help"}, Kind::ShowHelp},
    // Before the application object has taken its options, they must not keep help from being answered.
    {"HelpAmongQtOptions", {"-platform", "offscreen", "--help"}, Kind::ShowHelp},
    {"VersionAfterUnknownOption", {"--bogus", "--version"}, Kind::ShowVersion},
    {"UnknownOption", {"--bogus"}, Kind::Refuse, "Unknown argument: --bogus"},
    {"UnknownOptionWithAValue", {"--demo", "--colour=red"}, Kind::Refuse, "Unknown argument: --colour=red"},
    {"Argument", {"calendar.ics"}, Kind::Refuse, "Unknown argument: calendar.ics"},
    {"HelpWithQtOptions", {"--help-all"}, Kind::ShowQtHelp},
    {"Demo", {"--demo"}, Kind::Run, "", true},
    {"DemoTwice", {"--demo", "--demo"}, Kind::Run, "", true},
    {"HelpWinsOverDemo", {"--demo", "--help"}, Kind::ShowHelp},
    {"DemoWithAFile", {"--demo", "calendar.ics"}, Kind::Refuse, "Unknown argument: calendar.ics"},
    {"DemoWithAValue", {"--demo=yes"}, Kind::Refuse, "demo"},
    {"DemoMisspelt", {"--dmo"}, Kind::Refuse, "dmo"},
};

INSTANTIATE_TEST_SUITE_P(CommandLine, CommandLineRequests, testing::ValuesIn(kCommandLines),
                         [](const auto& info) { return info.param.name; });

TEST(CommandLine, HelpNamesTheOptionsAndTheProgram) {
    CommandLineOptions commandLine;
    commandLine.Parse({"/usr/bin/pellmara", "--help"});
    const std::string help = commandLine.HelpText();
    EXPECT_THAT(help, testing::StartsWith("Usage: "));
    EXPECT_THAT(help, testing::Not(HasSubstr("<executable_name>")));
    EXPECT_THAT(help, HasSubstr("--help"));
    EXPECT_THAT(help, HasSubstr("--version"));
    EXPECT_THAT(help, HasSubstr("--demo"));
    EXPECT_THAT(help, HasSubstr("sample calendar in a throw-away folder"));
    EXPECT_THAT(help, HasSubstr("Calendar Viewer"));
}

TEST(CommandLine, VersionIsTheFourPartProgramVersion) {
    // MatchesRegex has to match the whole string, so the newline at the end belongs to the
    // expected text and a three-part version such as 1.0.0 would fail.
    EXPECT_THAT(CommandLineOptions().VersionText(),
                testing::MatchesRegex("Pellmara [0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+\n"));
}

TEST(CommandLine, ProcessArgumentsAreDecoded) {
    const char* const argv[] = {"pellmara", "--help", "Календарь"};
    // The Cyrillic word shows that bytes beyond ASCII arrive as the same characters the literal
    // holds.
    EXPECT_EQ(ProcessArguments(3, argv), (QStringList{"pellmara", "--help", "Календарь"}));
}

} // namespace
} // namespace pellmara
