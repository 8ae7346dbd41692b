#pragma once
// The settings store: the data folder, settings.json with the options and the configured calendars, the
// available languages and the program's file version. settings.json is read once at construction and written only
// by SaveSettings; members the program does not know survive a save.

#include "platform/autostart.h"
#include "platform/dataprotection.h"
#include "settings/calendarentry.h"
#include "settings/generaloptions.h"
#include "settings/jsonread.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pellmara {

// Where the store finds its files; Default() gives the program's real places, tests give temporary ones.
struct SettingsLocations {
    std::filesystem::path folder;                         // the data folder
    std::filesystem::path seedFolder;                     // copied into the data folder when it has no settings.json
    std::filesystem::path programPath;                    // what the autostart entry starts
    std::optional<std::filesystem::path> autostartFolder; // default: the user's autostart folder
    std::optional<std::filesystem::path> keyFile;         // default: the data protection's own key file

    static SettingsLocations Default();
};

class SettingsStore {
public:
    // Removes what a crash left of earlier writes, copies the seed files the data folder lacks, brings the program's
    // own files there to the version of the seed (see ShippedFiles), then loads
    // settings.json. A settings.json that is not valid JSON or lacks "controlsettings" or "calendars", or is no
    // regular file, too large, nested too deeply or cannot be opened, is moved aside (see DamagedSettingsBackup) and
    // the built-in values apply. Secrets it holds in the clear are protected and saved at once. Throws
    // std::runtime_error when seeding fails or a damaged file cannot be moved aside.
    explicit SettingsStore(SettingsLocations locations = SettingsLocations::Default());

    const std::filesystem::path& Folder() const { return folder_; }
    const std::filesystem::path& SkinPath() const { return skinPath_; }
    // The skin as the program ships it, for when the data folder's cannot be read.
    const std::filesystem::path& ShippedSkinPath() const { return shippedSkinPath_; }
    std::filesystem::path SettingsFile() const { return folder_ / "settings.json"; }
    std::filesystem::path LocaleFolder() const { return folder_ / "locale"; }
    // The parsed settings.json, absent when none was loaded.
    const std::optional<Json>& Document() const { return document_; }
    GeneralOptions& Common() { return common_; }
    const GeneralOptions& Common() const { return common_; }
    const std::vector<UiLanguage>& Languages() const { return languages_; }
    // Changed by the options window's OK (see CalendarEdit), which keeps the records of the calendars that stay.
    CalendarEntries& Calendars() { return calendars_; }
    const CalendarEntries& Calendars() const { return calendars_; }
    // The program's "FileVersion".
    std::string FileVersion() const;

    // Where a damaged settings.json was moved at start, if it was.
    const std::optional<std::filesystem::path>& DamagedSettingsBackup() const { return damagedBackup_; }
    // The same, but only the first time it is asked, so the user is told once.
    std::optional<std::filesystem::path> TakeDamagedSettingsNotice();

    // The key file, once, when it exists but cannot be used (damaged, or open to other users): the calendars whose
    // secrets it protects are marked signinneeded, and the user is to be told.
    std::optional<std::filesystem::path> TakeKeyFileNotice();

    // The files the user changed that could not take the new version's members at this start, once.
    std::vector<std::filesystem::path> TakeUnmergedFilesNotice();

    // Writes the options and the calendars into the document (starting from an empty one when none was loaded) and
    // replaces settings.json atomically, private to the user. A secret that could not be deciphered at load is
    // written back as it was read. Throws std::runtime_error when the file cannot be written or a secret cannot be
    // protected (the key file is unusable; it is never replaced).
    void SaveSettings();
    // Lists the languages of the locale folder's locale_*.json files, in file name order.
    void ScanLanguages();
    // The display name of the last calendar with this identifier; empty when there is none.
    std::string GetCalendarName(const std::string& calendarId) const;

    void BeginEdit();
    // Commits and saves; when saving throws, the edit is left open and unchanged.
    void CommitEdit();
    void CancelEdit();

private:
    void SeedDataFolder(const std::filesystem::path& seedFolder);
    void LoadSettings();
    void LoadCalendars(const Json& calendars);
    // The plain secret of a stored text, or, when it does not decipher, the text kept as it was for the next save.
    void ReadStoredSecret(const std::string& stored, std::string& plain, std::string& unreadable) const;
    void SetAsideDamagedFile(const std::string& fault);
    // The secret of a stored value, or nothing when it is protected but does not decipher.
    std::optional<std::string> ReadSecret(const std::string& stored) const;
    void CheckUnreadableSecrets();
    // Saves the file at once when it holds a secret in the clear (written by hand or by an older version).
    void ProtectPlainSecrets(const Json& calendars);
    std::string SecretForFile(const std::string& secret, const std::string& unreadable) const;
    Json CalendarToJson(const CalendarEntry& calendar) const;

    std::filesystem::path folder_;
    std::filesystem::path skinPath_;
    std::filesystem::path shippedSkinPath_;
    std::optional<Json> document_;
    GeneralOptions common_;
    std::vector<UiLanguage> languages_;
    CalendarEntries calendars_;
    DataProtection protection_;
    std::optional<std::filesystem::path> damagedBackup_;
    bool damagedNoticeTaken_ = false;
    std::optional<std::filesystem::path> keyFileFault_;
    std::vector<std::filesystem::path> unmergedFiles_;
};

// Reads a locale file for parsing: a regular file of bounded size and nesting. Throws std::runtime_error naming it.
std::string ReadLocaleFile(const std::filesystem::path& file);

} // namespace pellmara
