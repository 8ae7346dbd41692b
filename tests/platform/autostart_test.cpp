/*
 * Exercises the autostart entry from both sides: writing it to a folder and reading the program
 * back out of its text. The fixture tests run enable and disable against a temporary folder, where
 * IsEnabled depends on what the entry says and not just on its presence. One table of awkward
 * program paths then drives two tests, the first comparing the Exec line and reading it back, the
 * second letting GLib start the program. A second table feeds hand-written entries to the reader,
 * and the last test cuts one entry at every length.
 */
#include "fakes/temp_dir.h"
#include "platform/autostart.h"
#include "platform/paths.h"

#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostream>

namespace pellmara {
namespace {
namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;
using testing::HasSubstr;

class AutostartTest : public testing::Test {
protected:
    // Must stay the first member: members are initialised in declaration order, and the folder and
    // the Autostart below are built from its path.
    TempDir dir_;
    fs::path folder_ = dir_.Path() / "config" / "autostart";
    fs::path program_ = "/usr/local/bin/pellmara";
    Autostart autostart_{program_, folder_};
};

TEST_F(AutostartTest, EnableWritesTheEntryAndCreatesTheFolder) {
    EXPECT_FALSE(autostart_.IsEnabled());
    EXPECT_TRUE(autostart_.Enable());
    EXPECT_TRUE(autostart_.IsEnabled());
    EXPECT_EQ(autostart_.EntryPath(), folder_ / "Pellmara.desktop");
    EXPECT_EQ(ReadFile(autostart_.EntryPath()), "[Desktop Entry]\n"
                                                "Type=Application\n"
                                                "Name=Pellmara\n"
                                                "Exec=/usr/local/bin/pellmara\n"
                                                "X-GNOME-Autostart-enabled=true\n");
}

TEST_F(AutostartTest, DisableRemovesTheEntryOnceThenReportsItAbsent) {
    ASSERT_TRUE(autostart_.Enable());
    EXPECT_TRUE(autostart_.Disable());
    EXPECT_FALSE(fs::exists(autostart_.EntryPath()));
    EXPECT_FALSE(autostart_.IsEnabled());
    // With the entry already gone there is nothing to remove, which is reported as false.
    EXPECT_FALSE(autostart_.Disable());
}

TEST_F(AutostartTest, DisableWithoutFolderIsFalse) {
    EXPECT_FALSE(autostart_.Disable());
    EXPECT_FALSE(fs::exists(folder_));
}

TEST_F(AutostartTest, EnableRewritesAnEntryOfAMovedProgram) {
    // Both objects use the same folder and therefore the same entry file, so they compete for it:
    // whichever enabled last is the one the entry names.
    const Autostart oldPlace("/opt/old/pellmara", folder_);
    ASSERT_TRUE(oldPlace.Enable());
    // The file exists here but names /opt/old/pellmara, so a check for the file alone would
    // wrongly answer true.
    EXPECT_FALSE(autostart_.IsEnabled());
    EXPECT_TRUE(autostart_.Enable());
    EXPECT_TRUE(autostart_.IsEnabled());
    EXPECT_FALSE(oldPlace.IsEnabled());
}

TEST_F(AutostartTest, HiddenOrBrokenEntryIsNotEnabledAndEnableRepairsIt) {
    // The first text names the right program, leaving Hidden=true as the sole reason it is not
    // enabled; the second cannot be parsed at all. The file is overwritten on each pass, because
    // the pass before ended with a repaired entry.
    for (const char* text : {"[Desktop Entry]\nExec=/usr/local/bin/pellmara\nHidden=true\n", "garbage"}) {
        dir_.Write("config/autostart/Pellmara.desktop", text);
        EXPECT_FALSE(autostart_.IsEnabled()) << text;
        EXPECT_TRUE(autostart_.Enable()) << text;
    }
}

// The folder cannot be written even by root: its path is taken by a regular file, or runs through one.
TEST(Autostart, FolderThatCannotBeWrittenGivesFalseAndChangesNothing) {
    const TempDir dir;
    const fs::path file = dir.Write("autostart", "a file");
    for (const fs::path& folder : {file, file / "below"}) {
        const Autostart autostart("/usr/bin/pellmara", folder);
        EXPECT_FALSE(autostart.Enable()) << folder;
        EXPECT_FALSE(autostart.IsEnabled()) << folder;
        EXPECT_FALSE(autostart.Disable()) << folder;
        // Enable must not clear its way by replacing the blocking file with a folder.
        EXPECT_EQ(ReadFile(file), "a file");
    }
}

TEST(Autostart, DefaultFolderIsUnderTheUserConfigHome) {
    const ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
    // Only the path is computed, nothing is written, so /cfg need not exist.
    EXPECT_EQ(Autostart("/usr/bin/pellmara").EntryPath(), "/cfg/autostart/Pellmara.desktop");
}

// --- Program paths that need quoting or escaping ---

struct ProgramPathCase {
    const char* name;
    std::string program;
    // The complete line as it stands in the file, with the key but without the newline.
    std::string execLine;
};

// GoogleTest finds this overload by argument type and prints the row's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const ProgramPathCase& row, std::ostream* out) {
    *out << row.name;
}

class AutostartProgramPath : public testing::TestWithParam<ProgramPathCase> {};

TEST_P(AutostartProgramPath, IsWrittenPerTheExecRulesAndReadsBackEqual) {
    const TempDir dir;
    const Autostart autostart(GetParam().program, dir.Path());
    EXPECT_TRUE(autostart.Enable());
    EXPECT_TRUE(autostart.IsEnabled());
    const std::string entry = ReadFile(autostart.EntryPath());
    // The newlines on both sides force a match of the whole line. Without the last one, Plain
    // would also accept a line with arguments after the program.
    EXPECT_THAT(entry, HasSubstr("\n" + GetParam().execLine + "\n"));
    EXPECT_EQ(ReadAutostartProgram(entry), fs::path(GetParam().program));
}

// Two layers of escaping meet here, and the raw strings show the file's own characters. Inside
// quotes, a backslash, double quote, dollar or backtick gets a backslash; then the string layer
// doubles each backslash. So a\b becomes a\\b and then a\\\\b, and $x becomes \$x and then \\$x. A
// newline or tab is touched by the second layer alone, as \n or \t. A percent sign is doubled but
// does not call for quotes.
const ProgramPathCase kProgramPaths[] = {
    {"Plain", "/usr/bin/pellmara", "Exec=/usr/bin/pellmara"},
    {"Spaces", "/opt/My Apps/pellmara", R"(Exec="/opt/My Apps/pellmara")"},
    {"Backslash", R"(/opt/a\b/pellmara)", R"(Exec="/opt/a\\\\b/pellmara")"},
    {"DoubleQuotes", R"(/opt/"q"/pellmara)", R"(Exec="/opt/\\"q\\"/pellmara")"},
    {"DollarAndBacktick", "/opt/$x`y`/pellmara", R"(Exec="/opt/\\$x\\`y\\`/pellmara")"},
    {"SingleQuoteAndTilde", "/home/o'neil/~/pellmara", R"(Exec="/home/o'neil/~/pellmara")"},
    {"Percent", "/opt/100%/pellmara", "Exec=/opt/100%%/pellmara"},
    {"PercentAndSpace", "/opt/100% sure/pellmara", R"(Exec="/opt/100%% sure/pellmara")"},
    {"NewlineAndTab", "/opt/a\nb\tc/pellmara", R"(Exec="/opt/a\nb\tc/pellmara")"},
    {"NonAscii", "/home/анна/Календарь/pellmara", "Exec=/home/анна/Календарь/pellmara"},
};

// What a desktop makes of the entry: GLib's launcher, which GNOME, Xfce and Cinnamon start autostart entries with,
// runs the program at that path (placed under a temporary folder), which records the path it was started as.
TEST_P(AutostartProgramPath, IsStartedByGlibAsWritten) {
    if (GetParam().program.find('%') != std::string::npos) {
        GTEST_SKIP() << "GLib looks the program up before it decodes %%, so it starts no program with % in its path";
    }
    const TempDir dir;
    // relative_path drops the leading slash; joining an absolute path would discard the temporary
    // folder. /opt/My Apps/pellmara thus lands in opt/My Apps below it.
    const fs::path program = dir.Path() / fs::path(GetParam().program).relative_path();
    const fs::path started = dir.Path() / "started";
    fs::create_directories(program.parent_path());
    // The script writes $0, the path it was started as, and printf %s adds no newline, so the file
    // can be compared with the path exactly.
    WriteFileAtomically(program, "#!/bin/sh\nprintf %s \"$0\" >'" + started.string() + "'\n");
    // Without the execute bit the script could not be started.
    fs::permissions(program, fs::perms::owner_all);
    const Autostart autostart(program, dir.Path() / "autostart");
    ASSERT_TRUE(autostart.Enable());
    // The entry lies in the autostart folder beside the program's tree, so the row's odd
    // characters stay out of this shell command and reach GLib through the entry alone.
    const std::string launch = "/usr/bin/python3 '" + std::string(std::getenv("PELLMARA_TEST_SOURCE_DIR")) +
                               "/tests/platform/glib_launch.py' '" + autostart.EntryPath().string() + "'";
    ASSERT_EQ(std::system(launch.c_str()), 0) << ReadFile(autostart.EntryPath());
    EXPECT_EQ(ReadFile(started), program.string());
}

// Runs both tests above for each row. The row names become part of the test names, so they must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Autostart, AutostartProgramPath, testing::ValuesIn(kProgramPaths),
                         [](const auto& info) { return info.param.name; });

// --- Reading entries ---

struct EntryCase {
    const char* name;
    std::string text;
    // Empty where the entry must yield no program.
    std::optional<std::string> program;
};

void PrintTo(const EntryCase& row, std::ostream* out) {
    *out << row.name;
}

class ReadAutostartEntry : public testing::TestWithParam<EntryCase> {};

TEST_P(ReadAutostartEntry, GivesTheProgramOrNothing) {
    const auto program = ReadAutostartProgram(GetParam().text);
    if (GetParam().program) {
        EXPECT_EQ(program, fs::path(*GetParam().program));
    } else {
        EXPECT_EQ(program, std::nullopt);
    }
}

// Values are decoded in the reverse order of writing: string escapes first, then quotes, then
// percent signs. In QuotedEscapes, four backslashes become two and then one. In
// UnknownQuoteEscape, \\a passes the first step as \a, which the quoting step rejects. A malformed
// line spoils the whole entry even after a good Exec line, as LineWithoutEquals and InvalidKey
// show. BinaryGarbage passes its length, 6, because the text starts with a NUL that would
// otherwise end it.
const EntryCase kEntries[] = {
    {"Plain", "[Desktop Entry]\nExec=/usr/bin/pellmara\n", "/usr/bin/pellmara"},
    {"ArgumentsAfterTheProgram", "[Desktop Entry]\nExec=/usr/bin/pellmara --tray %U\n", "/usr/bin/pellmara"},
    {"NoFinalNewline", "[Desktop Entry]\nExec=/usr/bin/pellmara", "/usr/bin/pellmara"},
    {"CrLfLines", "[Desktop Entry]\r\nExec=/usr/bin/pellmara\r\n", "/usr/bin/pellmara"},
    {"BlanksAroundEquals", "[Desktop Entry]\nExec = /usr/bin/pellmara\n", "/usr/bin/pellmara"},
    {"CommentsAndBlankLines", "# made by hand\n\n[Desktop Entry]\n# Exec=/wrong\n\nExec=/usr/bin/pellmara\n",
     "/usr/bin/pellmara"},
    {"QuotedWithArguments", "[Desktop Entry]\nExec=\"/opt/My Apps/pellmara\" --tray\n", "/opt/My Apps/pellmara"},
    {"QuotedEscapes", R"([Desktop Entry]
Exec="/opt/a\\\\b\\$c\\"d\\`e"
)",
     R"(/opt/a\b$c"d`e)"},
    {"StringEscapeSpaceInQuotes", "[Desktop Entry]\nExec=\"/opt/a\\sb\"\n", "/opt/a b"},
    {"PercentSign", "[Desktop Entry]\nExec=/opt/100%%/p\n", "/opt/100%/p"},
    {"LocalizedKeysAndOtherKeys",
     "[Desktop Entry]\nName=Pellmara\nName[de_DE@euro]=Pellmara\nExec[de]=/wrong\nExec=/usr/bin/pellmara\n",
     "/usr/bin/pellmara"},
    {"OtherGroupsIgnored", "[Desktop Action tray]\nExec=/wrong\n[Desktop Entry]\nExec=/usr/bin/pellmara\n[X]\nA=b\n",
     "/usr/bin/pellmara"},
    {"HiddenFalse", "[Desktop Entry]\nHidden=false\nExec=/usr/bin/pellmara\n", "/usr/bin/pellmara"},
    {"HiddenTrue", "[Desktop Entry]\nHidden=true\nExec=/usr/bin/pellmara\n", std::nullopt},
    {"SwitchedOffInGnome", "[Desktop Entry]\nExec=/usr/bin/pellmara\nX-GNOME-Autostart-enabled=false\n", std::nullopt},
    {"ExecOnlyInOtherGroup", "[Desktop Entry]\nName=Pellmara\n[Desktop Action tray]\nExec=/usr/bin/pellmara\n",
     std::nullopt},
    {"OnlyLocalizedExec", "[Desktop Entry]\nExec[de]=/usr/bin/pellmara\n", std::nullopt},
    {"NoMainGroup", "[Other]\nExec=/usr/bin/pellmara\n", std::nullopt},
    {"Empty", "", std::nullopt},
    {"EmptyExec", "[Desktop Entry]\nExec=\n", std::nullopt},
    {"EmptyQuotedExec", "[Desktop Entry]\nExec=\"\" --tray\n", std::nullopt},
    {"FieldCodeInProgram", "[Desktop Entry]\nExec=/opt/%f\n", std::nullopt},
    {"LonePercentAtEnd", "[Desktop Entry]\nExec=/opt/p%\n", std::nullopt},
    {"UnclosedQuote", "[Desktop Entry]\nExec=\"/opt/My Apps/pellmara\n", std::nullopt},
    {"BackslashAtEndOfValue", "[Desktop Entry]\nExec=/opt/p\\\n", std::nullopt},
    {"BackslashAtEndOfQuotes", "[Desktop Entry]\nExec=\"/opt/p\\\\\n", std::nullopt},
    {"UnknownStringEscape", "[Desktop Entry]\nExec=/opt/\\a\n", std::nullopt},
    {"UnknownQuoteEscape", "[Desktop Entry]\nExec=\"/opt/\\\\a\"\n", std::nullopt},
    {"TextGluedToQuote", "[Desktop Entry]\nExec=\"/opt/a\"b\n", std::nullopt},
    {"BareQuoteCharacter", "[Desktop Entry]\nExec=/home/o'neil/p\n", std::nullopt},
    {"KeyBeforeAnyGroup", "Exec=/usr/bin/pellmara\n[Desktop Entry]\nExec=/usr/bin/pellmara\n", std::nullopt},
    {"LineWithoutEquals", "[Desktop Entry]\nExec=/usr/bin/pellmara\njunk\n", std::nullopt},
    {"InvalidKey", "[Desktop Entry]\nExec=/usr/bin/pellmara\nBad_Key=1\n", std::nullopt},
    {"UnclosedGroup", "[Desktop Entry\nExec=/usr/bin/pellmara\n", std::nullopt},
    {"DuplicateGroup", "[Desktop Entry]\nExec=/a\n[Desktop Entry]\nName=x\n", std::nullopt},
    {"DuplicateKey", "[Desktop Entry]\nExec=/a\nExec=/b\n", std::nullopt},
    {"BinaryGarbage", std::string("\0\xff[\n=\x01", 6), std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Autostart, ReadAutostartEntry, testing::ValuesIn(kEntries),
                         [](const auto& info) { return info.param.name; });

// A cut-off file never yields a shortened path: before the closing quote nothing is read, after it the whole path.
TEST(ReadAutostartEntryPrefixes, GiveNothingOrTheWholeProgram) {
    const std::string entry =
        "[Desktop Entry]\nType=Application\nHidden=false\nExec=\"/opt/My Apps/pellmara\" --tray\n";
    // Offset of the closing quote, 73 in this entry of 82 characters.
    const std::size_t closingQuote = entry.find("\" --tray");
    // The bound is inclusive so that the uncut entry is tried too.
    for (std::size_t length = 0; length <= entry.size(); ++length) {
        const std::string prefix = entry.substr(0, length);
        const auto program = ReadAutostartProgram(prefix);
        // A prefix of 73 characters ends just before the quote and must give nothing; with 74 the
        // quote is in, and the program is complete even though its arguments and the newline are
        // missing.
        if (length <= closingQuote) {
            EXPECT_EQ(program, std::nullopt) << length;
        } else {
            EXPECT_EQ(program, fs::path("/opt/My Apps/pellmara")) << length;
        }
    }
}

} // namespace
} // namespace pellmara
