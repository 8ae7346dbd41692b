#pragma once
// The throw-away data folder of a demo run: the program starts in it with the sample as its only calendar, and it
// goes with everything in it when the run ends, so the user's own settings, caches and autostart entry are never
// touched.

#include "platform/datetime.h"
#include "platform/privatefolder.h"
#include "settings/settingsstore.h"

#include <filesystem>
#include <string>

namespace pellmara {

// The language a demo is shown in for a locale name such as "ru_RU.UTF-8": "ru-ru" for Russian, else "en-us".
std::string DemoLanguage(const std::string& localeName);
// The process's locale for messages: LC_ALL, else LC_MESSAGES, else LANG (the first that is set and not empty).
std::string MessagesLocaleName();

class DemoHome {
public:
    // Makes a private folder "pellmara-demo-XXXXXX" (0700) in tempFolder, fills its data folder from seedFolder as a
    // first start does, and saves there the options (language, no start with the system) with the sample made for
    // nowUtc, in that language, as the only calendar. programPath is what an autostart entry would start. Throws
    // std::runtime_error naming what failed; the folder is then removed again.
    DemoHome(const std::filesystem::path& tempFolder, const std::filesystem::path& seedFolder,
             const std::filesystem::path& programPath, const std::string& language, TDateTime nowUtc);

    // The private folder; it also serves as the demo's lock folder, so a demo runs beside the user's own program.
    const std::filesystem::path& Folder() const { return folder_.Path(); }
    std::filesystem::path DataFolder() const { return Folder() / "data"; }
    std::filesystem::path CacheFolder() const { return Folder() / "cache"; }
    std::filesystem::path StateFolder() const { return Folder() / "state"; }
    // The settings' places, all inside the folder: data folder, seed, autostart folder and key file.
    SettingsLocations Locations() const;
    // Points PELLMARA_HOME, XDG_CACHE_HOME and XDG_STATE_HOME of this process into the folder, for every part that
    // finds its files by them.
    void PointEnvironmentHere() const;

private:
    PrivateFolder folder_;
    std::filesystem::path seedFolder_;
    std::filesystem::path programPath_;
};

} // namespace pellmara
