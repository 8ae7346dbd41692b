// Every input is written as the locale file of the chosen language and loaded, then listed among the languages:
// a file that is no usable locale leaves the texts as they were and is not offered.

#include "settings/settingsstore.h"
#include "settings/translations.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

pellmara::SettingsStore& Settings() {
    static pellmara::SettingsStore* const settings = [] {
        const std::filesystem::path home =
            std::filesystem::temp_directory_path() / ("pellmara-fuzz-locale-" + std::to_string(getpid()));
        std::filesystem::create_directories(home / "data" / "locale");
        auto* made = new pellmara::SettingsStore(
            {home / "data", home / "no-seed", "/opt/pellmara/bin/pellmara", home / "autostart", home / "secret.key"});
        made->Common().SetLanguage("fz");
        return made;
    }();
    return *settings;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pellmara::SettingsStore& settings = Settings();
    {
        std::ofstream file(settings.LocaleFolder() / "locale_fz.json", std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const pellmara::Translations localization(settings);
    if (settings.Languages().size() > 1) {
        __builtin_trap(); // one file gives at most one language
    }
    return 0;
}
