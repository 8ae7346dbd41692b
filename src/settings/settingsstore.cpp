#include "settings/settingsstore.h"

#include "platform/datetime.h"
#include "platform/jsondepth.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/version.h"
#include "settings/shippedfiles.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace pellmara {
namespace {

constexpr std::uint64_t kDefaultFirstDay = 0;
constexpr bool kDefaultStartWithOS = true;
constexpr std::int64_t kDefaultOpacity = GeneralOptions::kMaximumOpacity;
constexpr std::int64_t kDefaultUpdateInterval = 15;
constexpr bool kDefaultReminderSound = true;
constexpr bool kDefaultDesktopNotifications = false;
constexpr bool kDefaultShowWeekNumbers = false;

// Far above any real file; a bound so that a file that is no settings file cannot fill the memory.
constexpr std::size_t kMaxSettingsFileSize = 16 * 1024 * 1024;
constexpr std::size_t kMaxLocaleFileSize = 1024 * 1024;

// Built-in values when no settings.json was loaded.
constexpr const char* kBuiltInLanguage = "en-us";
constexpr std::uint8_t kBuiltInOpacity = 50;

// What makes a parsed settings.json unusable; empty when it is fine.
std::string DocumentFault(const Json& document) {
    if (document.is_discarded()) {
        return "not valid JSON";
    }
    if (!document.is_object()) {
        return "not a JSON object";
    }
    const auto controls = document.find("controlsettings");
    if (controls == document.end() || !controls->is_object()) {
        return "no \"controlsettings\" object";
    }
    const auto calendars = document.find("calendars");
    if (calendars == document.end() || !calendars->is_array()) {
        return "no \"calendars\" array";
    }
    return {};
}

std::string TimeStamp(TDateTime now) {
    const DateParts date = DecodeDate(now);
    const TimeParts time = DecodeTime(now);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", date.year, date.month, date.day, time.hour,
                  time.minute, time.second);
    return text;
}

// "settings.json.bad", or with a time stamp (and a counter, should that be taken too) when a bad file is kept already.
std::filesystem::path FreeBackupName(const std::filesystem::path& file) {
    std::filesystem::path candidate = file.string() + ".bad";
    if (!std::filesystem::exists(candidate)) {
        return candidate;
    }
    const std::string stamped = file.string() + ".bad-" + TimeStamp(Now());
    candidate = stamped;
    for (int counter = 2; std::filesystem::exists(candidate); ++counter) {
        candidate = stamped + "-" + std::to_string(counter);
    }
    return candidate;
}

} // namespace

SettingsLocations SettingsLocations::Default() {
    return {DataFolder(), SeedFolder(), ProgramPath(), std::nullopt, std::nullopt};
}

std::string ReadLocaleFile(const std::filesystem::path& file) {
    std::string text = ReadRegularFile(file, kMaxLocaleFileSize);
    RequireJsonNesting(text, "locale file " + file.string());
    return text;
}

std::optional<std::filesystem::path> SettingsStore::TakeKeyFileNotice() {
    return std::exchange(keyFileFault_, std::nullopt);
}

SettingsStore::SettingsStore(SettingsLocations locations)
    : folder_(std::move(locations.folder))
    , skinPath_(folder_ / "skin" / "moSkin" / "skin.json")
    , shippedSkinPath_(locations.seedFolder / "skin" / "moSkin" / "skin.json")
    , common_(Autostart(std::move(locations.programPath), std::move(locations.autostartFolder)))
    , protection_(std::move(locations.keyFile)) {
    SeedDataFolder(locations.seedFolder);
    common_.SetLanguage(kBuiltInLanguage);
    common_.SetFirstDay(0);
    common_.SetOpacity(kBuiltInOpacity);
    LoadSettings();
}

std::string SettingsStore::FileVersion() const {
    return kFileVersion;
}

std::optional<std::filesystem::path> SettingsStore::TakeDamagedSettingsNotice() {
    if (damagedNoticeTaken_) {
        return std::nullopt;
    }
    damagedNoticeTaken_ = true;
    return damagedBackup_;
}

void SettingsStore::SeedDataFolder(const std::filesystem::path& seedFolder) {
    // Every start completes what an interrupted first start (killed, or a full disk) left out; settings.json comes
    // last, and nothing the data folder has is replaced. What a crash left of a write goes first; the seed's
    // folders lie at most this deep.
    constexpr int kSeedDepth = 3;
    CreatePrivateFolder(folder_);
    RemoveStrandedTemporaries(folder_, kSeedDepth);
    ShippedFiles shipped(seedFolder, folder_);
    CopyMissingFiles(seedFolder, folder_, SettingsFile().filename(), shipped.WithheldFiles());
    unmergedFiles_ = shipped.Update();
}

std::vector<std::filesystem::path> SettingsStore::TakeUnmergedFilesNotice() {
    return std::exchange(unmergedFiles_, {});
}

void SettingsStore::LoadSettings() {
    if (IsMissing(SettingsFile())) {
        return;
    }
    Json document;
    try {
        const std::string text = ReadRegularFile(SettingsFile(), kMaxSettingsFileSize);
        RequireJsonNesting(text, "the text");
        document = Json::parse(text, nullptr, false);
    } catch (const std::runtime_error& error) {
        // No regular file, too large, too deep, or not to be opened at all (a link to itself): set aside like a
        // damaged one, so that the start goes on and tells.
        SetAsideDamagedFile(error.what());
        return;
    }
    if (const std::string fault = DocumentFault(document); !fault.empty()) {
        SetAsideDamagedFile(fault);
        return;
    }
    document_ = std::move(document);
    // It holds the sign-ins; older versions left it readable by everyone.
    std::error_code ignored;
    std::filesystem::permissions(SettingsFile(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ignored);

    const Json& controls = document_->at("controlsettings");
    common_.SetFirstDay(static_cast<std::uint8_t>(ReadInteger(controls, "FirstDay", kDefaultFirstDay)));
    common_.SetStartWithOS(ReadBoolean(controls, "StartWithOS", kDefaultStartWithOS));
    common_.SetLanguage(ReadText(controls, "Language"));
    // The key keeps its old name; it holds the opacity, brought into the range the dialog offers so that what it
    // shows is what applies.
    common_.SetOpacity(static_cast<std::uint8_t>(ReadClampedInteger(
        controls, "Transparency", kDefaultOpacity, GeneralOptions::kMinimumOpacity, GeneralOptions::kMaximumOpacity)));
    common_.SetReminderSound(ReadBoolean(controls, "ReminderSound", kDefaultReminderSound));
    common_.SetDesktopNotifications(ReadBoolean(controls, "DesktopNotifications", kDefaultDesktopNotifications));
    common_.SetShowWeekNumbers(ReadBoolean(controls, "ShowWeekNumbers", kDefaultShowWeekNumbers));
    LoadCalendars(document_->at("calendars"));
    ProtectPlainSecrets(document_->at("calendars"));
}

void SettingsStore::ProtectPlainSecrets(const Json& calendars) {
    const auto plain = [](const std::string& stored) {
        return !stored.empty() && !DataProtection::LooksProtected(stored);
    };
    const bool found = std::any_of(calendars.begin(), calendars.end(), [&](const Json& element) {
        const std::string source = ReadText(element, "source");
        return plain(ReadText(element, "refreshcode")) || plain(ReadText(element, "clientsecret")) ||
               (IsSubscriptionSource(source) && plain(source));
    });
    if (!found) {
        return;
    }
    try {
        SaveSettings();
        GetLog().Info("the sign-ins that " + SettingsFile().string() + " held in the clear are protected now");
    } catch (const std::exception& error) {
        // They are still used; the next save protects them.
        GetLog().Warning("cannot protect the sign-ins that " + SettingsFile().string() +
                         " holds in the clear: " + error.what());
    }
}

std::optional<std::string> SettingsStore::ReadSecret(const std::string& stored) const {
    // Files written before secrets were protected hold them plainly; those are taken as they are.
    if (!DataProtection::LooksProtected(stored)) {
        return stored;
    }
    return protection_.Unprotect(stored);
}

void SettingsStore::CheckUnreadableSecrets() {
    bool unreadable = false;
    for (const auto& calendar : calendars_) {
        if (!calendar->unreadablerefreshcode.empty() || !calendar->unreadableclientsecret.empty()) {
            unreadable = true;
            GetLog().Warning("the sign-in of calendar \"" + calendar->calendarname + "\" (" + calendar->calendarid +
                             ") cannot be deciphered with key file " + protection_.KeyFile().string() +
                             "; the calendar waits until the user signs in again");
        }
    }
    if (!unreadable) {
        return;
    }
    if (const std::string fault = protection_.KeyFileFault(); !fault.empty()) {
        GetLog().Error(fault);
        keyFileFault_ = protection_.KeyFile();
    }
}

void SettingsStore::ReadStoredSecret(const std::string& stored, std::string& plain, std::string& unreadable) const {
    if (auto secret = ReadSecret(stored)) {
        plain = std::move(*secret);
    } else {
        unreadable = stored;
    }
}

void SettingsStore::LoadCalendars(const Json& calendars) {
    for (const Json& element : calendars) {
        auto calendar = std::make_unique<CalendarEntry>();
        calendar->tokentype = ReadText(element, "tokentype");
        ReadStoredSecret(ReadText(element, "refreshcode"), calendar->refreshcode, calendar->unreadablerefreshcode);
        calendar->calendarid = ReadText(element, "calendarid");
        calendar->calendarname = ReadText(element, "calendarname");
        calendar->updateinterval = static_cast<std::uint16_t>(ReadClampedInteger(
            element, "updateinterval", kDefaultUpdateInterval, kMinUpdateInterval, kMaxUpdateInterval));
        const std::string type = ReadText(element, "type", "local");
        calendar->type = CalendarTypeFromText(type);
        if (calendar->type == CalendarType::Local && type != "local" && !type.empty()) {
            calendar->unknowntype = type;
        }
        calendar->account = ReadText(element, "account");
        calendar->clientid = ReadText(element, "clientid");
        ReadStoredSecret(ReadText(element, "clientsecret"), calendar->clientsecret, calendar->unreadableclientsecret);
        ReadStoredSecret(ReadText(element, "source"), calendar->source, calendar->unreadablesource);
        calendar->signinneeded = !calendar->unreadablerefreshcode.empty() || !calendar->unreadableclientsecret.empty();
        // Absent, of another type or negative: no default reminder.
        const std::int64_t reminder = ReadClampedInteger(element, "defaultreminder", -1, -1, kMaxDefaultReminder);
        if (reminder >= 0) {
            calendar->defaultreminder = static_cast<int>(reminder);
        }
        calendar->mutereminders = ReadBoolean(element, "mutereminders", false);
        calendar->color = RgbColor(ReadText(element, "color"));
        calendars_.push_back(std::move(calendar));
    }
    CheckUnreadableSecrets();
}

void SettingsStore::SetAsideDamagedFile(const std::string& fault) {
    const std::filesystem::path backup = FreeBackupName(SettingsFile());
    std::error_code error;
    std::filesystem::rename(SettingsFile(), backup, error);
    if (error) {
        throw std::runtime_error("settings file " + SettingsFile().string() + " is damaged (" + fault +
                                 ") and cannot be moved to " + backup.string() + ": " + error.message());
    }
    damagedBackup_ = backup;
    GetLog().Error("settings file " + SettingsFile().string() + " is damaged (" + fault + "); kept as " +
                   backup.string() + ", starting with the built-in settings");
}

std::string SettingsStore::SecretForFile(const std::string& secret, const std::string& unreadable) const {
    if (!secret.empty()) {
        return protection_.Protect(secret);
    }
    // No secret to hide (a local calendar): no key is needed, so an unusable key file cannot stop the save.
    return unreadable;
}

Json SettingsStore::CalendarToJson(const CalendarEntry& calendar) const {
    Json object = Json::object();
    object["type"] = calendar.unknowntype.empty() ? CalendarTypeToText(calendar.type) : calendar.unknowntype;
    object["tokentype"] = calendar.tokentype;
    object["refreshcode"] = SecretForFile(calendar.refreshcode, calendar.unreadablerefreshcode);
    object["calendarid"] = calendar.calendarid;
    object["calendarname"] = calendar.calendarname;
    object["updateinterval"] = calendar.updateinterval;
    // Entries of the build's client carry no client members, as files of older versions do.
    if (!calendar.account.empty()) {
        object["account"] = calendar.account;
    }
    if (!calendar.clientid.empty()) {
        object["clientid"] = calendar.clientid;
        object["clientsecret"] = SecretForFile(calendar.clientsecret, calendar.unreadableclientsecret);
    }
    if (!calendar.source.empty() || !calendar.unreadablesource.empty()) {
        // A file path is no secret and stays readable; an address may hold a private key.
        object["source"] = IsSubscriptionSource(calendar.source)
                               ? SecretForFile(calendar.source, calendar.unreadablesource)
                               : (calendar.source.empty() ? calendar.unreadablesource : calendar.source);
    }
    // Written only when chosen, so entries without a choice stay as older versions wrote them.
    if (calendar.defaultreminder) {
        object["defaultreminder"] = *calendar.defaultreminder;
    }
    if (calendar.mutereminders) {
        object["mutereminders"] = true;
    }
    if (!calendar.color.empty()) {
        object["color"] = calendar.color;
    }
    return object;
}

void SettingsStore::SaveSettings() {
    if (!document_) {
        document_ = Json::object();
    }
    Json& controls = (*document_)["controlsettings"];
    if (!controls.is_object()) {
        controls = Json::object();
    }
    // Existing members keep their place; missing ones go to the end.
    controls["FirstDay"] = common_.FirstDay();
    controls["StartWithOS"] = common_.StartWithOS();
    controls["Language"] = common_.Language();
    controls["Transparency"] = common_.Opacity();
    controls["ReminderSound"] = common_.ReminderSound();
    controls["DesktopNotifications"] = common_.DesktopNotifications();
    controls["ShowWeekNumbers"] = common_.ShowWeekNumbers();

    Json calendars = Json::array();
    for (const auto& calendar : calendars_) {
        calendars.push_back(CalendarToJson(*calendar));
    }
    document_->erase("calendars");
    (*document_)["calendars"] = std::move(calendars);

    CreatePrivateFolder(folder_);
    // It holds the sign-ins: private, whatever an older version or the user set.
    WriteFileAtomically(SettingsFile(), document_->dump(2) + "\n", FileAccess::Private);
}

void SettingsStore::ScanLanguages() {
    languages_.clear();
    std::error_code error;
    if (!std::filesystem::is_directory(LocaleFolder(), error)) {
        return;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(LocaleFolder(), error)) {
        const std::string name = entry.path().filename().string();
        const bool matches = name.size() >= 12 && name.starts_with("locale_") && name.ends_with(".json");
        std::error_code unknown; // a file that cannot be checked is listed; reading it then says why
        if (matches && !entry.is_directory(unknown)) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        Json locale;
        try {
            locale = Json::parse(ReadLocaleFile(file), nullptr, false);
        } catch (const std::runtime_error& error) {
            GetLog().Warning(std::string(error.what()) + "; not offered as a language");
            continue;
        }
        if (locale.is_discarded()) {
            GetLog().Error("locale file " + file.string() + " is not valid JSON; not offered as a language");
            continue;
        }
        languages_.push_back({ReadText(locale, "id"), ReadText(locale, "languagename")});
    }
}

std::string SettingsStore::GetCalendarName(const std::string& calendarId) const {
    const auto found = std::find_if(calendars_.rbegin(), calendars_.rend(),
                                    [&](const auto& calendar) { return calendar->calendarid == calendarId; });
    return found == calendars_.rend() ? std::string() : (*found)->calendarname;
}

void SettingsStore::BeginEdit() {
    common_.BeginTransaction();
}

void SettingsStore::CommitEdit() {
    // All or nothing: when the file cannot be written the edit stays open as it was, so the user can retry or
    // cancel without the options (or the autostart entry) having changed behind the dialog.
    const GeneralOptions before = common_;
    common_.Commit();
    try {
        SaveSettings();
    } catch (...) {
        if (common_.StartWithOS() != before.StartWithOS()) {
            common_.SetAutostart(before.StartWithOS());
        }
        common_ = before;
        throw;
    }
}

void SettingsStore::CancelEdit() {
    common_.Rollback();
}

} // namespace pellmara
