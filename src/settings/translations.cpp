/*
 * Holds the interface texts of the chosen language and moves them between LocaleTexts and the
 * locale JSON files. Tables built from the text-list macros pair each JSON name with a member
 * pointer; reading, writing and lookup by name run over them and so agree on the names.
 * SetLanguage finds the file, first creating the English one from the built-in texts if it is
 * missing, and hands the parsed object to Apply, which lays it over texts_. Translate then reads
 * texts_, while CountText picks a plural form by id_, which Apply also sets.
 */
#include "settings/translations.h"

#include "platform/log.h"
#include "platform/paths.h"
#include "settings/pluralcategory.h"
#include "settings/settingsstore.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace pellmara {
namespace {

// One text: its name in the JSON and the member that holds it. The member pointer belongs to the
// type, not to an object, so one table serves any instance of Texts.
template <typename Texts, typename Text = std::string> struct TextField {
    const char* name;
    Text Texts::*field;
};

// #name makes the C++ member name the JSON name as well, so renaming a member also renames its
// key, and locale files with the old key no longer match it. The built-in wording in the other
// macro arguments is not used here.
#define PELLMARA_TRANSLATE_FIELD(name, english) TextField<LocaleTexts>{#name, &LocaleTexts::name},
#define PELLMARA_EVENT_FORM_FIELD(name, english) TextField<EventDetailsTexts>{#name, &EventDetailsTexts::name},
const std::vector<TextField<LocaleTexts>> kTranslateFields = {PELLMARA_TRANSLATE_TEXTS(PELLMARA_TRANSLATE_FIELD)};
const std::vector<TextField<EventDetailsTexts>> kEventFormFields = {
    PELLMARA_EVENT_FORM_TEXTS(PELLMARA_EVENT_FORM_FIELD)};
#define PELLMARA_PLURAL_FIELD(name, one, other) TextField<PluralTexts, PluralText>{#name, &PluralTexts::name},
const std::vector<TextField<PluralTexts, PluralText>> kPluralFields = {PELLMARA_PLURAL_TEXTS(PELLMARA_PLURAL_FIELD)};
#undef PELLMARA_TRANSLATE_FIELD
#undef PELLMARA_EVENT_FORM_FIELD
#undef PELLMARA_PLURAL_FIELD

constexpr const char* kEventFormMember = "EventForm";
constexpr const char* kPluralsMember = "Plurals";
constexpr const char* kOtherForm = "other";
constexpr const char* kEnglishCode = "en-us";

// Changes only A to Z, whatever the C locale is, so the bytes of UTF-8 letters beyond ASCII pass
// through unchanged.
std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

// The names of the Translate texts, keyed in lower case.
const std::unordered_map<std::string, std::string LocaleTexts::*>& TextIndex() {
    // Built once, at the first call. emplace keeps the first entry, so of two names that differ
    // only in letter case the earlier one in the table would win.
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
    // Comparing in lower case puts "alpha" before "Beta", where plain byte order would put "Beta"
    // first. The loop below inserts in the sorted order, which is the order the object is to be
    // written in.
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
        // The member access binds tighter than .*, so this reads as texts.*(text.field).
        members.emplace_back(text.name, texts.*text.field);
    }
    return members;
}

// The present text of each field is handed to ReadText as the fallback, so what the caller put
// into texts beforehand decides what a missing name shows.
template <typename Texts>
void ApplyTexts(const Json& object, const std::vector<TextField<Texts>>& fields, Texts& texts) {
    for (const auto& text : fields) {
        texts.*text.field = ReadText(object, text.name, texts.*text.field);
    }
}

// The forms each plural text is written with, and its form "other" as the plain text of its name: older builds and
// locale files without forms know only that one.
void AddPluralMembers(std::vector<std::pair<std::string, Json>>& members, const PluralTexts& texts) {
    std::vector<std::pair<std::string, Json>> plurals;
    for (const auto& text : kPluralFields) {
        const PluralText& plural = texts.*text.field;
        Json forms = Json::object();
        for (const auto& [category, form] : plural.Forms) {
            forms[category] = form;
        }
        plurals.emplace_back(text.name, std::move(forms));
        const auto other = plural.Forms.find(kOtherForm);
        // With the forms one "%s day" and other "%s days", the plain member is "%s days". It is
        // written even without a form "other", then as an empty text.
        members.emplace_back(text.name, other != plural.Forms.end() ? other->second : std::string());
    }
    members.emplace_back(kPluralsMember, SortedObject(std::move(plurals)));
}

// A text named with forms takes all of them, replacing the ones it had; one named only by its plain text has that
// as its one form.
void ApplyPluralTexts(const Json& translate, PluralTexts& texts) {
    const auto plurals = translate.find(kPluralsMember);
    for (const auto& text : kPluralFields) {
        PluralText& plural = texts.*text.field;
        const Json* forms = nullptr;
        if (plurals != translate.end() && plurals->is_object()) {
            const auto found = plurals->find(text.name);
            forms = found != plurals->end() && found->is_object() ? &*found : nullptr;
        }
        if (forms != nullptr) {
            // Collected apart first, so that an object without a single string form leaves the
            // present forms alone and the plain text below gets its turn.
            std::map<std::string, std::string, std::less<>> read;
            for (const auto& [category, form] : forms->items()) {
                if (form.is_string()) {
                    read.emplace(category, form.get<std::string>());
                }
            }
            if (!read.empty()) {
                plural.Forms = std::move(read);
                // Skips the plain text: a file written by ToLocaleJson holds both, and the plain
                // one would replace all the forms just read with "other" alone.
                continue;
            }
        }
        const auto plain = translate.find(text.name);
        if (plain != translate.end() && plain->is_string()) {
            // When neither the forms nor a plain text is found, the text keeps the forms it had.
            plural.Forms = {{kOtherForm, plain->get<std::string>()}};
        }
    }
}

} // namespace

// Fills only the first "%s": "%s of %s" with "3" gives "3 of %s". The value is not searched again,
// other percent signs are ordinary text, and a pattern without "%s" comes back unchanged, without
// the value.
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
    // Starts from the built-in texts, so a name the file lacks gets its default and not the
    // wording of the language in use, as it would in Apply.
    LocaleTexts texts;
    if (const auto found = locale.find("translate"); found != locale.end() && found->is_object()) {
        ApplyTexts(*found, kTranslateFields, texts);
        ApplyPluralTexts(*found, texts.Plurals);
    }
    return texts;
}

Translations::Translations(SettingsStore& settings)
    : settings_(settings) {
    // Must come before the scan: it may create the English locale file, which ScanLanguages can
    // then find in the folder. The settings are held by reference and have to outlive this object.
    SetLanguage(settings_.Common().Language());
    settings_.ScanLanguages();
}

// Letter case in the name does not matter. An unknown name comes back as it was given, so a
// missing text shows up as its name.
std::string Translations::Translate(std::string_view name) const {
    const auto found = TextIndex().find(AsciiLower(name));
    return found == TextIndex().end() ? std::string(name) : texts_.*found->second;
}

std::string Translations::CountText(const PluralText& text, std::int64_t count) const {
    // The plural rule follows the "id" read from the locale file, not the code given to
    // SetLanguage. If the category for 3 is "few" and the text has only other "%s days", the
    // result is "3 days"; with no forms at all it is "3".
    auto form = text.Forms.find(PluralCategoryOf(id_, count));
    if (form == text.Forms.end()) {
        form = text.Forms.find(kOtherForm);
    }
    // A text without a form for the count still shows the number rather than nothing.
    return FormatText(form != text.Forms.end() ? form->second : std::string("%s"), std::to_string(count));
}

Json Translations::ToLocaleJson(const std::string& id, const std::string& languagename, const std::string& version,
                                const LocaleTexts& texts) {
    auto translateMembers = TextMembers(kTranslateFields, texts);
    translateMembers.emplace_back(kEventFormMember, SortedObject(TextMembers(kEventFormFields, texts.EventForm)));
    // Added before the sorting below, so the plain plural texts and the "Plurals" object take
    // their alphabetical places among the other members.
    AddPluralMembers(translateMembers, texts.Plurals);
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
        // Only English can be made anew, since its texts are built in. The file written here is
        // then read back below like any other, so both cases take the same path.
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
        // Set only for a file that is there but cannot be used; a missing one is just logged.
        unreadableLocale_ = file;
        return;
    }
    // Parsing does not throw here; text that is not JSON gives a discarded value, which fails this
    // test together with arrays and plain values.
    if (!locale.is_object()) {
        GetLog().Error("locale file " + file.string() + " is not a valid JSON object; the texts stay as they are");
        unreadableLocale_ = file;
        return;
    }
    Apply(locale);
}

// Works over the values already held: if the new file lacks a name, the text of the language
// before it stays, or the built-in one at the first load.
void Translations::Apply(const Json& locale) {
    id_ = ReadText(locale, "id", id_);
    languagename_ = ReadText(locale, "languagename", languagename_);
    version_ = ReadText(locale, "version", version_);
    const auto texts = locale.find("translate");
    if (texts == locale.end() || !texts->is_object()) {
        return;
    }
    ApplyTexts(*texts, kTranslateFields, texts_);
    ApplyPluralTexts(*texts, texts_.Plurals);
    // The event form's texts lie in an object of their own inside "translate"; a file without it
    // leaves the present ones in place.
    const auto eventForm = texts->find(kEventFormMember);
    if (eventForm != texts->end()) {
        ApplyTexts(*eventForm, kEventFormFields, texts_.EventForm);
    }
}

} // namespace pellmara
