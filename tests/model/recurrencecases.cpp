/*
 * Parses the line-based text form of recurrence cases and runs a case through RunRruleExpand, with
 * string streams collecting its output and errors. The reader keeps filling the last case of its
 * vector until the next [name] line starts another. Moments stay text until RunCase or
 * ExpectedLocalTimes passes them to LocalTimeOf, so window bounds and expected times that carry an
 * offset both depend on the time zone of the process.
 */
#include "recurrencecases.h"

#include "model/recurrencevalues.h"
#include "platform/datetime.h"
#include "platform/formatsettings.h"
#include "rruleexpand.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pellmara::test {

namespace {

constexpr const char* kMomentPattern = "yyyy-mm-dd\"T\"hh:nn:ss";

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// A local time of the process for YYYY-MM-DDTHH:MM:SS[Z|+HH:MM|-HH:MM] or YYYY-MM-DD.
std::string LocalTimeOf(const std::string& value) {
    // A bare date has ten characters and becomes midnight without any zone conversion: 2024-03-01
    // gives 2024-03-01T00:00:00.
    if (value.size() == 10) {
        return value + "T00:00:00";
    }
    // The first 19 characters are the wall time and the rest is the offset. Shorter text, such as
    // the empty bound of a case without a window, makes substr(19) throw std::out_of_range.
    const std::string wallText = value.substr(0, 19);
    const std::string offsetText = value.substr(19);
    if (offsetText.empty()) {
        return wallText;
    }
    std::int64_t offsetSeconds = 0;
    if (offsetText != "Z") {
        if (offsetText.size() != 6 || (offsetText[0] != '+' && offsetText[0] != '-')) {
            throw std::invalid_argument("bad UTC offset in \"" + value + "\"");
        }
        // +05:30 gives (5 * 60 + 30) * 60 = 19800 seconds. The sign is applied afterwards so that
        // it covers the minutes too: -03:30 is -12600.
        offsetSeconds = (std::stoi(offsetText.substr(1, 2)) * 60 + std::stoi(offsetText.substr(4, 2))) * 60;
        if (offsetText[0] == '-') {
            offsetSeconds = -offsetSeconds;
        }
    }
    // Wall time is UTC plus offset, so the offset is subtracted: 09:00:00+02:00 is 07:00:00 UTC,
    // which then becomes local time.
    const std::int64_t wall = ToSeconds(ParseDateTime(wallText, kMomentPattern));
    return FormatDateTime(kMomentPattern, UtcToLocal(FromSeconds(wall - offsetSeconds)));
}

} // namespace

std::vector<RecurrenceCase> ReadRecurrenceCases(std::istream& in) {
    std::vector<RecurrenceCase> cases;
    std::string comment;
    for (std::string line; std::getline(in, line);) {
        // A blank line drops the collected comment, so Origin holds the # lines between the last
        // blank line and the [name], joined without a separator.
        if (line.empty()) {
            comment.clear();
        } else if (line[0] == '#') {
            comment += line.substr(1);
        } else if (line[0] == '[') {
            cases.push_back({});
            cases.back().Name = line.substr(1, line.find(']') - 1);
            cases.back().Origin = comment;
        } else if (cases.empty()) {
            throw std::invalid_argument("recurrence case line before any [name]: " + line);
        } else if (line == "all-day") {
            cases.back().AllDay = true;
        } else {
            const std::size_t equals = line.find(" = ");
            if (equals == std::string::npos) {
                throw std::invalid_argument("recurrence case line without \" = \": " + line);
            }
            const std::string key = line.substr(0, equals);
            // Only the first " = " separates key from value. The = signs inside FREQ=DAILY have no
            // spaces around them, so rule text comes through whole.
            const std::string value = line.substr(equals + 3);
            RecurrenceCase& current = cases.back();
            if (key == "start") {
                current.Start = value;
            } else if (key == "zone") {
                current.Zone = value;
            } else if (key == "window") {
                const auto bounds = Words(value);
                if (bounds.size() != 2) {
                    throw std::invalid_argument("window needs two moments: " + line);
                }
                current.From = bounds[0];
                current.To = bounds[1];
            } else if (key == "line") {
                current.Lines.push_back(value);
            } else if (key == "expect" && value == "error") {
                current.ExpectError = true;
            } else if (key == "expect" && value != "none") {
                // Repeated expect lines add to one list. The value none matches no branch that
                // stores anything and leaves Expected empty.
                for (const auto& word : Words(value)) {
                    current.Expected.push_back(word);
                }
            } else if (key != "expect") {
                throw std::invalid_argument("unknown recurrence case key: " + line);
            }
        }
    }
    return cases;
}

std::vector<RecurrenceCase> ReadRecurrenceCaseFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("cannot open recurrence cases " + path);
    }
    return ReadRecurrenceCases(in);
}

std::vector<std::string> ExpectedLocalTimes(const RecurrenceCase& recurrenceCase) {
    std::vector<std::string> times;
    for (const auto& value : recurrenceCase.Expected) {
        times.push_back(LocalTimeOf(value));
    }
    return times;
}

ExpandResult RunCase(const RecurrenceCase& recurrenceCase) {
    // Start is passed as written, in the terms of the case's own zone, while the window bounds are
    // converted first.
    std::vector<std::string> arguments = {"--start", recurrenceCase.Start,
                                          "--from",  LocalTimeOf(recurrenceCase.From),
                                          "--to",    LocalTimeOf(recurrenceCase.To)};
    if (!recurrenceCase.Zone.empty()) {
        arguments.insert(arguments.end(), {"--zone", recurrenceCase.Zone});
    }
    if (recurrenceCase.AllDay) {
        arguments.push_back("--all-day");
    }
    arguments.insert(arguments.end(), recurrenceCase.Lines.begin(), recurrenceCase.Lines.end());
    std::ostringstream out;
    std::ostringstream err;
    ExpandResult result;
    result.Status = RunRruleExpand(arguments, out, err);
    result.Lines = Words(out.str());
    result.Errors = err.str();
    return result;
}

} // namespace pellmara::test
