#include "settings/translations.h"

#include "platform/log.h"
#include "platform/paths.h"
#include "settings/settingsstore.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace pellmara {
namespace {

template <typename Texts> struct TextField {
    const char* name;
    std::string Texts::*field;
};

#define PELLMARA_TRANSLATE_FIELD(name, english) TextField<LocaleTexts>{#name, &LocaleTexts::name},
#define PELLMARA_EVENT_FORM_FIELD(name, english) TextField<EventDetailsTexts>{#name, &EventDetailsTexts::name},
const std::vector<TextField<LocaleTexts>> kTranslateFields = {PELLMARA_TRANSLATE_TEXTS(PELLMARA_TRANSLATE_FIELD)};
const std::vector<TextField<EventDetailsTexts>> kEventFormFields = {
    PELLMARA_EVENT_FORM_TEXTS(PELLMARA_EVENT_FORM_FIELD)};
#undef PELLMARA_TRANSLATE_FIELD
#undef PELLMARA_EVENT_FORM_FIELD

constexpr const char* kEventFormMember = "EventForm";
constexpr const char* kEnglishCode = "en-us";

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

// The names of the Translate texts, keyed in lower case.
const std::unordered_map<std::string, std::string LocaleTexts::*>& TextIndex() {
    static const auto index = [] {
        std::unordered_map<std::string, std::string LocaleTexts::*> built;
        for (const auto& text : kTranslateFields) {
            built.emplace(AsciiLower(text.name), text.field);
        }
        return built;
    }();
    return index;
}

// An object whose members are written in alphabetical order of their names, letter case ignored.
Json SortedObject(std::vector<std::pair<std::string, Json>> members) {
    std::stable_sort(members.begin(), members.end(),
                     [](const auto& a, const auto& b) { return AsciiLower(a.first) < AsciiLower(b.first); });
    Json object = Json::object();
    for (auto& [name, value] : members) {
        object[name] = std::move(value);
    }
    return object;
}

template <typename Texts>
std::vector<std::pair<std::string, Json>> TextMembers(const std::vector<TextField<Texts>>& fields, const Texts& texts) {
    std::vector<std::pair<std::string, Json>> members;
    for (const auto& text : fields) {
        members.emplace_back(text.name, texts.*text.field);
    }
    return members;
}

template <typename Texts>
void ApplyTexts(const Json& object, const std::vector<TextField<Texts>>& fields, Texts& texts) {
    for (const auto& text : fields) {
        texts.*text.field = ReadText(object, text.name, texts.*text.field);
    }
}

} // namespace

std::string FormatText(std::string pattern, const std::string& value) {
    const auto at = pattern.find("%s");
    if (at != std::string::npos) {
        pattern.replace(at, 2, value);
    }
    return pattern;
}

LocaleTexts ReadLocaleTexts(const std::filesystem::path& file) {
    const Json locale = Json::parse(ReadLocaleFile(file), nullptr, false);
    if (!locale.is_object()) {
        throw std::runtime_error("locale file " + file.string() + " is not a valid JSON object");
    }
    LocaleTexts texts;
    if (const auto found = locale.find("translate"); found != locale.end() && found->is_object()) {
        ApplyTexts(*found, kTranslateFields, texts);
    }
    return texts;
}

Translations::Translations(SettingsStore& settings)
    : settings_(settings) {
    SetLanguage(settings_.Common().Language());
    settings_.ScanLanguages();
}

std::string Translations::Translate(std::string_view name) const {
    const auto found = TextIndex().find(AsciiLower(name));
    return found == TextIndex().end() ? std::string(name) : texts_.*found->second;
}

Json Translations::ToLocaleJson(const std::string& id, const std::string& languagename, const std::string& version,
                                const LocaleTexts& texts) {
    auto translateMembers = TextMembers(kTranslateFields, texts);
    translateMembers.emplace_back(kEventFormMember, SortedObject(TextMembers(kEventFormFields, texts.EventForm)));
    return SortedObject({{"id", id},
                         {"languagename", languagename},
                         {"translate", SortedObject(std::move(translateMembers))},
                         {"version", version}});
}

void Translations::SetLanguage(const std::string& code) {
    // The code comes from settings.json; one holding a separator must not reach outside the locale folder.
    if (code.find_first_of(std::string("/\0", 2)) != std::string::npos) {
        GetLog().Warning("language code \"" + code + "\" is not a file name; the texts stay as they are");
        return;
    }
    const std::filesystem::path file = settings_.LocaleFolder() / ("locale_" + code + ".json");
    if (IsMissing(file)) {
        if (code != kEnglishCode) {
            GetLog().Warning("locale file " + file.string() + " is missing; the texts stay as they are");
            return;
        }
        std::error_code error;
        std::filesystem::create_directories(file.parent_path(), error); // a failure shows in the write below
        WriteFileAtomically(file, ToLocaleJson(kEnglishCode, "English", "1", LocaleTexts{}).dump(2) + "\n");
    }
    Json locale;
    try {
        locale = Json::parse(ReadLocaleFile(file), nullptr, false);
    } catch (const std::runtime_error& error) {
        GetLog().Error(std::string(error.what()) + "; the texts stay as they are");
        unreadableLocale_ = file;
        return;
    }
    if (!locale.is_object()) {
        GetLog().Error("locale file " + file.string() + " is not a valid JSON object; the texts stay as they are");
        unreadableLocale_ = file;
        return;
    }
    Apply(locale);
}

void Translations::Apply(const Json& locale) {
    id_ = ReadText(locale, "id", id_);
    languagename_ = ReadText(locale, "languagename", languagename_);
    version_ = ReadText(locale, "version", version_);
    const auto texts = locale.find("translate");
    if (texts == locale.end() || !texts->is_object()) {
        return;
    }
    ApplyTexts(*texts, kTranslateFields, texts_);
    const auto eventForm = texts->find(kEventFormMember);
    if (eventForm != texts->end()) {
        ApplyTexts(*eventForm, kEventFormFields, texts_.EventForm);
    }
}

} // namespace pellmara
