// The first start killed at random moments while it fills the data folder: the start after it must find every
// seed file whole, nothing half-written left beside them, and load settings, texts and skin as shipped.
#include "fakes/temp_dir.h"
#include "platform/paths.h"
#include "settings/settingsstore.h"
#include "settings/translations.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pellmara {
namespace {

namespace fs = std::filesystem;

const fs::path kSeedData = PELLMARA_SEED_DATA_DIR;
constexpr int kStarts = 300;

SettingsLocations LocationsIn(const fs::path& home) {
    return {home / "data", kSeedData, "/opt/pellmara/bin/pellmara", home / "autostart", home / "keys" / "secret.key"};
}

// What a start does with the files before any window: settings, then texts.
void Start(const fs::path& home) {
    SettingsStore settings(LocationsIn(home));
    const Translations localization(settings);
}

pid_t StartInAChild(const fs::path& home) {
    const pid_t child = fork();
    if (child == 0) {
        Start(home);
        _exit(0);
    }
    return child;
}

// True when the child was killed, false when it had finished.
bool Reap(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status);
}

std::vector<fs::path> SeedFiles() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(kSeedData)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path().lexically_relative(kSeedData));
        }
    }
    return files;
}

bool HasEverySeedFileWhole(const fs::path& data, const std::vector<fs::path>& files) {
    for (const fs::path& file : files) {
        std::error_code error;
        if (!fs::is_regular_file(data / file, error) || ReadFile(data / file) != ReadFile(kSeedData / file)) {
            return false;
        }
    }
    return true;
}

// The files under folder that are what a write left unfinished (named as its temporaries).
std::vector<fs::path> Unfinished(const fs::path& folder) {
    std::vector<fs::path> left;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().filename().string().find(".tmp-") != std::string::npos) {
            left.push_back(entry.path());
        }
    }
    return left;
}

TEST(InterruptedFirstStart, TheNextStartFindsEverySeedFileWholeAndLoadsThem) {
    const std::vector<fs::path> files = SeedFiles();
    ASSERT_FALSE(files.empty());
    // The data folders live in memory where there is some: a kill ends a process whatever the disk, and the loop
    // then runs in a fraction of the time.
    std::error_code noMemoryFolder;
    const test::ScopedEnv memory("TMPDIR",
                                 fs::is_directory("/dev/shm", noMemoryFolder) ? "/dev/shm" : std::getenv("TMPDIR"));
    // How long an uninterrupted first start takes here (the quickest of a few), so that the kills fall across it.
    auto whole = std::chrono::microseconds::max();
    for (int run = 0; run < 3; ++run) {
        const test::TempDir home("pellmara-first-start");
        const auto begin = std::chrono::steady_clock::now();
        ASSERT_FALSE(Reap(StartInAChild(home.Path())));
        ASSERT_TRUE(HasEverySeedFileWhole(home.Path() / "data", files));
        whole = std::min(
            whole, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin));
    }
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<std::int64_t> delay(0, whole.count() * 3 / 2);

    int killed = 0;
    int leftIncomplete = 0;
    for (int start = 0; start < kStarts; ++start) {
        const test::TempDir home("pellmara-first-start");
        const fs::path data = home.Path() / "data";
        const pid_t child = StartInAChild(home.Path());
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        kill(child, SIGKILL);
        killed += Reap(child) ? 1 : 0;
        leftIncomplete += HasEverySeedFileWhole(data, files) ? 0 : 1;

        SettingsStore settings(LocationsIn(home.Path()));
        const Translations localization(settings);
        ASSERT_TRUE(HasEverySeedFileWhole(data, files)) << "start " << start;
        ASSERT_EQ(Unfinished(data), std::vector<fs::path>{}) << "start " << start;
        ASSERT_TRUE(settings.Document().has_value()) << "start " << start;
        ASSERT_FALSE(settings.DamagedSettingsBackup().has_value()) << "start " << start;
        ASSERT_EQ(settings.Common().Opacity(), 100) << "start " << start << ": the shipped settings are read";
    }
    std::cout << kStarts << " first starts, " << killed << " killed, " << leftIncomplete
              << " left an incomplete data folder; every next start completed it\n";
    EXPECT_GT(leftIncomplete, 0) << "the kills should fall inside the first start's work";
}

} // namespace
} // namespace pellmara
