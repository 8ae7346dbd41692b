/*
 * Turns a command line into a calendar text in one language. ParseOptions checks the arguments and
 * fills an Options, from which RunMakeDemoIcs finds the locale file, builds the calendar and
 * writes it. A UsageError from the first step ends in status 2 with the usage text; a
 * std::runtime_error from the later steps ends in status 1.
 */
#include "makedemoics.h"

#include "demo/demohome.h"
#include "demo/samplecalendar.h"
#include "platform/paths.h"
#include "settings/translations.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace pellmara {

namespace {

constexpr int kFailure = 1;
constexpr int kUsageError = 2;

const char* const kUsage =
    "usage: make-demo-ics [--language CODE] [--at YYYY-MM-DDTHH:MM:SSZ] [--locale-folder DIR] OUTPUT\n";

struct Options {
    std::string language = DemoLanguage(MessagesLocaleName());
    // Stays empty without --at; RunMakeDemoIcs then takes the current time.
    std::optional<TDateTime> at;
    std::filesystem::path localeFolder;
    std::string output;
};

class UsageError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

TDateTime ParseUtcMoment(const std::string& text) {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    char zulu = 0;
    int length = 0;
    // %n is not counted in the result, so a full match gives 7. It stores the number of characters
    // read, and comparing that with the size rejects trailing text, as in "2026-06-10T08:00:00Zx".
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &year, &month, &day, &hour, &minute, &second, &zulu,
                    &length) != 7 ||
        zulu != 'Z' || static_cast<std::size_t>(length) != text.size()) {
        throw UsageError("--at wants a UTC moment such as 2026-06-10T08:00:00Z, not \"" + text + "\"");
    }
    try {
        return EncodeDateTime(year, month, day, hour, minute, second);
    } catch (const std::invalid_argument& error) {
        // RunMakeDemoIcs catches neither handler's type for a plain invalid_argument, so it must
        // become a UsageError to be reported.
        throw UsageError("--at \"" + text + "\" is no moment: " + error.what());
    }
}

Options ParseOptions(const std::vector<std::string>& arguments) {
    Options options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Moves i on to the value, so the loop does not read it again as an option or output. The
        // value is taken as it stands, even when it starts with "--".
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) {
                throw UsageError(argument + " wants a value");
            }
            return arguments[++i];
        };
        if (argument == "--language") {
            options.language = value();
        } else if (argument == "--at") {
            options.at = ParseUtcMoment(value());
        } else if (argument == "--locale-folder") {
            options.localeFolder = value();
        } else if (argument.starts_with("--")) {
            // A single "-" does not match here and passes on as the output name.
            throw UsageError("unknown option " + argument);
        } else if (!options.output.empty()) {
            throw UsageError("one output file only, not also \"" + argument + "\"");
        } else {
            options.output = argument;
        }
    }
    if (options.output.empty()) {
        throw UsageError("no output file");
    }
    // A code is part of a file name and must stay in the locale folder.
    if (options.language.empty() || options.language.find('/') != std::string::npos) {
        throw UsageError("\"" + options.language + "\" is no language code");
    }
    return options;
}

} // namespace

int RunMakeDemoIcs(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    Options options;
    try {
        options = ParseOptions(arguments);
    } catch (const UsageError& error) {
        err << "make-demo-ics: " << error.what() << "\n" << kUsage;
        return kUsageError;
    }
    try {
        // With language "de" and no --locale-folder, the file read is locale/locale_de.json under
        // the seed folder.
        const std::filesystem::path localeFolder =
            options.localeFolder.empty() ? SeedFolder() / "locale" : options.localeFolder;
        const LocaleTexts texts = ReadLocaleTexts(localeFolder / ("locale_" + options.language + ".json"));
        const std::string text = MakeSampleCalendar(texts, options.at.value_or(NowUtc()));
        if (options.output == "-") {
            out << text;
        } else {
            WriteFileAtomically(options.output, text);
        }
    } catch (const std::runtime_error& error) {
        err << "make-demo-ics: " << error.what() << "\n";
        return kFailure;
    }
    return 0;
}

} // namespace pellmara
