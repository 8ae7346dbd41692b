#pragma once
// The texts of one language as the program ships them: a settings store in a temporary folder holding the shipped
// locale files, its language set to the code. Header only: the fakes library does not link the settings, the tests
// that use it do.

#include "fakes/temp_dir.h"
#include "platform/paths.h"
#include "settings/settingsstore.h"
#include "settings/translations.h"

#include <filesystem>
#include <optional>
#include <string>

namespace pellmara::test {

class ShippedLanguage {
public:
    // seedData: the source tree's data folder.
    ShippedLanguage(const std::string& code, const std::filesystem::path& seedData) {
        for (const char* language : {"en-us", "ru-ru"}) {
            const std::string name = std::string("locale_") + language + ".json";
            home_.Write("data/locale/" + name, ReadFile(seedData / "locale" / name));
        }
        home_.Write("data/settings.json", R"({"controlsettings":{"Language":")" + code + R"("},"calendars":[]})");
        settings_.emplace(SettingsLocations{home_.Path() / "data", home_.Path() / "seed", "/usr/bin/pellmara",
                                            home_.Path() / "autostart", home_.Path() / "key"});
        localization_.emplace(*settings_);
    }
    const Translations& Texts() const { return *localization_; }

private:
    TempDir home_{"pellmara-language"};
    std::optional<SettingsStore> settings_;
    std::optional<Translations> localization_;
};

} // namespace pellmara::test
