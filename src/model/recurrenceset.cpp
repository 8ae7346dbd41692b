#include "model/recurrenceset.h"
#include "platform/text.h"

#include <algorithm>
#include <cctype>

namespace pellmara {

namespace {

struct TContentLine {
    std::string Name;
    std::string ValueType; // VALUE parameter, upper case
    std::string ZoneId;    // TZID parameter
    std::string Value;
};

// NAME *(";" PARAM "=" VALUE) ":" VALUE, where a parameter value may be quoted (and may then hold ";" or ":").
TContentLine ReadContentLine(const std::string& line) {
    TContentLine content;
    std::size_t position = line.find_first_of(";:");
    if (position == std::string::npos) {
        throw TRecurrenceError("recurrence line without a value: \"" + line + "\"");
    }
    content.Name = AsciiUpperCase(line.substr(0, position));
    while (line[position] == ';') {
        const std::size_t equals = line.find('=', position);
        if (equals == std::string::npos) {
            throw TRecurrenceError("recurrence line with a bad parameter: \"" + line + "\"");
        }
        const std::string name = AsciiUpperCase(line.substr(position + 1, equals - position - 1));
        std::string value;
        position = equals + 1;
        if (position < line.size() && line[position] == '"') {
            const std::size_t closing = line.find('"', position + 1);
            if (closing == std::string::npos) {
                throw TRecurrenceError("recurrence line with an unterminated quote: \"" + line + "\"");
            }
            value = line.substr(position + 1, closing - position - 1);
            position = closing + 1;
        } else {
            const std::size_t end = line.find_first_of(";:", position);
            value = line.substr(position, end == std::string::npos ? std::string::npos : end - position);
            position = end;
        }
        if (position >= line.size()) {
            throw TRecurrenceError("recurrence line without a value: \"" + line + "\"");
        }
        if (name == "VALUE") {
            content.ValueType = AsciiUpperCase(value);
        } else if (name == "TZID") {
            content.ZoneId = value;
        }
    }
    if (line[position] != ':') {
        throw TRecurrenceError("recurrence line with a bad parameter: \"" + line + "\"");
    }
    content.Value = line.substr(position + 1);
    return content;
}

std::vector<TZonedDate> ReadDateList(const TContentLine& content, const std::string& line) {
    std::optional<TZoneRules> zone;
    if (!content.ZoneId.empty()) {
        zone = TZoneRules::Named(content.ZoneId);
    }
    std::vector<TZonedDate> dates;
    std::size_t begin = 0;
    while (begin <= content.Value.size()) {
        const std::size_t end = std::min(content.Value.find(',', begin), content.Value.size());
        std::string text = content.Value.substr(begin, end - begin);
        if (content.ValueType == "PERIOD") {
            text = text.substr(0, text.find('/')); // an occurrence starts where its period does
        }
        try {
            dates.push_back({ReadDateValue(text), zone});
        } catch (const TRecurrenceError& error) {
            throw TRecurrenceError(std::string(error.what()) + " in \"" + line + "\"");
        }
        begin = end + 1;
    }
    return dates;
}

} // namespace

bool TRecurrenceSet::HasOccurrences() const {
    return !Dates.empty() ||
           std::any_of(Rules.begin(), Rules.end(), [](const TRecurrenceRule& rule) { return rule.IsExpanded(); });
}

TRecurrenceSet ReadRecurrenceLines(const std::vector<std::string>& lines) {
    TRecurrenceSet set;
    for (const auto& line : lines) {
        const TContentLine content = ReadContentLine(line);
        if (content.Name == "RRULE") {
            try {
                set.Rules.push_back(ReadRecurrenceRule(content.Value));
            } catch (const TRecurrenceError& error) {
                throw TRecurrenceError(std::string(error.what()) + " in \"" + line + "\"");
            }
        } else if (content.Name == "RDATE") {
            auto dates = ReadDateList(content, line);
            set.Dates.insert(set.Dates.end(), dates.begin(), dates.end());
        } else if (content.Name == "EXDATE") {
            auto dates = ReadDateList(content, line);
            set.Exceptions.insert(set.Exceptions.end(), dates.begin(), dates.end());
        }
    }
    return set;
}

} // namespace pellmara
