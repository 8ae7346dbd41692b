// Every input is written as settings.json into a private data folder and loaded: it loads, or is set aside as
// damaged; a loaded file saves and loads again to the same options.

#include "settings/settingsstore.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const std::filesystem::path& Home() {
    static const std::filesystem::path home = [] {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("pellmara-fuzz-settings-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "data");
        return folder;
    }();
    return home;
}

pellmara::SettingsLocations Locations() {
    return {Home() / "data", Home() / "no-seed", "/opt/pellmara/bin/pellmara", Home() / "autostart",
            Home() / "keys" / "secret.key"};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream file(Home() / "data" / "settings.json", std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    pellmara::SettingsStore settings(Locations());
    if (const auto backup = settings.DamagedSettingsBackup()) {
        std::filesystem::remove(*backup);
        return 0;
    }
    settings.SaveSettings();
    const pellmara::SettingsStore reloaded(Locations());
    if (reloaded.DamagedSettingsBackup() || reloaded.Calendars().size() != settings.Calendars().size() ||
        reloaded.Common().FirstDay() != settings.Common().FirstDay() ||
        reloaded.Common().Language() != settings.Common().Language()) {
        __builtin_trap(); // a saved file must read back as it was written
    }
    return 0;
}
