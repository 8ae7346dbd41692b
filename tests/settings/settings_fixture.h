#pragma once
// A settings store in a temporary folder: data folder, seed folder, autostart folder and key file.

#include "fakes/temp_dir.h"
#include "platform/paths.h"
#include "settings/settingsstore.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace pellmara {

// A data folder, a seed folder, an autostart folder and a key file, all in one temporary folder.
class SettingsTest : public ::testing::Test {
public:
    SettingsLocations Locations(const std::filesystem::path& programPath = "/opt/pellmara/bin/pellmara") const {
        return {Data(), Seed(), programPath, Home().Path() / "autostart", KeyFile()};
    }
    std::filesystem::path Data() const { return home_.Path() / "data"; }
    std::filesystem::path Seed() const { return home_.Path() / "seed"; }
    std::filesystem::path KeyFile() const { return home_.Path() / "keys" / "secret.key"; }
    std::filesystem::path AutostartEntry() const { return home_.Path() / "autostart" / "Pellmara.desktop"; }
    const test::TempDir& Home() const { return home_; }
    void WriteSettings(const std::string& text) const { home_.Write("data/settings.json", text); }
    std::string ReadSettings() const { return ReadFile(Data() / "settings.json"); }

private:
    test::TempDir home_{"pellmara-settings"};
};

} // namespace pellmara
