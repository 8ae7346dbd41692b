/*
 * Builds a self-contained home for a demo run and directs the process to it. The constructor makes
 * the folder, opens settings in it, sets the language and leaves the sample as the only calendar;
 * PointEnvironmentHere then turns the process's environment to that folder. The free functions
 * choose the language from the locale variables.
 */
#include "demo/demohome.h"

#include "demo/samplecalendar.h"
#include "platform/paths.h"
#include "settings/translations.h"

#include <cstdlib>
#include <stdexcept>

namespace pellmara {

namespace {

constexpr const char* kEnglish = "en-us";
constexpr const char* kRussian = "ru-ru";

void SetEnvironment(const char* name, const std::filesystem::path& value) {
    if (::setenv(name, value.c_str(), 1) != 0) {
        throw std::runtime_error(std::string("cannot set ") + name + " to " + value.string());
    }
}

} // namespace

std::string DemoLanguage(const std::string& localeName) {
    // An empty name, which MessagesLocaleName returns when no variable is set, falls to English.
    return localeName.starts_with("ru") ? kRussian : kEnglish;
}

std::string MessagesLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return {};
}

DemoHome::DemoHome(const std::filesystem::path& tempFolder, const std::filesystem::path& seedFolder,
                   const std::filesystem::path& programPath, const std::string& language, TDateTime nowUtc)
    : folder_(tempFolder, "pellmara-demo-")
    , seedFolder_(seedFolder)
    , programPath_(programPath) {
    SettingsStore settings(Locations());
    // A seed folder may come with calendars of its own; the demo shows the sample alone.
    settings.Calendars().clear();
    settings.Common().SetStartWithOS(false);
    const std::filesystem::path localeFile = settings.LocaleFolder() / ("locale_" + language + ".json");
    // Without a locale file the language option and the sample's texts fall back together, so
    // neither refers to a translation that is not there.
    const bool translated = !IsMissing(localeFile);
    settings.Common().SetLanguage(translated ? language : kEnglish);
    // Runs after the changes above, because the edit it commits is the constructor's one explicit
    // save.
    AddSampleCalendar(settings, translated ? ReadLocaleTexts(localeFile) : LocaleTexts{}, nowUtc);
}

SettingsLocations DemoHome::Locations() const {
    return {DataFolder(), seedFolder_, programPath_, Folder() / "autostart", Folder() / "secret.key"};
}

// setenv is not safe while another thread reads the environment, so this has to run before other
// threads start.
void DemoHome::PointEnvironmentHere() const {
    SetEnvironment("PELLMARA_HOME", DataFolder());
    SetEnvironment("XDG_CACHE_HOME", CacheFolder());
    // What the sample's reminders leave behind goes with the demo.
    SetEnvironment("XDG_STATE_HOME", StateFolder());
}

} // namespace pellmara
