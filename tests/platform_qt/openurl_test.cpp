/*
 * Opens addresses through the BROWSER variable with a shell script in the browser's place, then
 * compares the arguments that script wrote down. Each case goes from a command template through a
 * temporary folder and the scoped variable to a record file, which the test polls for.
 */
#include "fakes/temp_dir.h"
#include "platform/paths.h"
#include "platform/qt/openurl.h"

#include <QCoreApplication>
#include <QThread>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>

namespace pellmara {
namespace {

struct BrowserCase {
    const char* name;
    const char* browser; // "@" stands for the recording script
    const char* recorded;
};

std::ostream& operator<<(std::ostream& out, const BrowserCase& row) {
    return out << row.name;
}

class OpenUrlTest : public ::testing::TestWithParam<BrowserCase> {};

// The address must reach the browser as one argument, untouched by any shell.
TEST_P(OpenUrlTest, BrowserVariableStartsItsFirstCommand) {
    const test::TempDir folder;
    const std::filesystem::path record = folder.Path() / "record.txt";
    // Writes to a ".part" file and renames it at the end, so a record that exists is complete and
    // the poll below cannot read half of it.
    folder.Write("browser.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >\"" + record.string() +
                                   ".part\"\nmv \"" + record.string() + ".part\" \"" + record.string() + "\"\n");
    std::filesystem::permissions(folder.Path() / "browser.sh", std::filesystem::perms::owner_all);
    std::string browser = GetParam().browser;
    // Each case needs an "@": without one, find gives npos and replace throws.
    browser.replace(browser.find('@'), 1, (folder.Path() / "browser.sh").string());
    const test::ScopedEnv variable("BROWSER", browser.c_str());

    ASSERT_TRUE(OpenUrlInBrowser("https://accounts.example/auth?a=1&b=$(id)"));
    // Gives the script up to 500 times 10 ms, five seconds, to leave its record.
    for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i) {
        QThread::msleep(10);
    }
    EXPECT_EQ(ReadFile(record), GetParam().recorded);
}

// In the last row the colon ends the first command, so "@ first" is run; it has no %s, so the
// address follows "first" as the last argument.
INSTANTIATE_TEST_SUITE_P(
    Commands, OpenUrlTest,
    ::testing::Values(BrowserCase{"AddressAppended", "@", "[https://accounts.example/auth?a=1&b=$(id)]"},
                      BrowserCase{"PlaceholderReplaced", "@ --new-window %s --x",
                                  "[--new-window][https://accounts.example/auth?a=1&b=$(id)][--x]"},
                      BrowserCase{"FirstOfTheList", "@ first:/nonexistent/second",
                                  "[first][https://accounts.example/auth?a=1&b=$(id)]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OpenUrl, MissingBrowserProgramIsReported) {
    const test::ScopedEnv variable("BROWSER", "/nonexistent/browser");
    EXPECT_FALSE(OpenUrlInBrowser("https://accounts.example/"));
}

} // namespace
} // namespace pellmara
