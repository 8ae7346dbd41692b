/*
 * Turns the recurrence lines of an event into a set of rules, added dates and exceptions. Each
 * line is first split into name, parameters and value; an RRULE value then goes to the rule
 * reader, while RDATE and EXDATE values go through one shared list reader. The pieces of a split
 * line are views, so the line's text must outlive them. Errors from the value readers are thrown
 * again with the whole line added.
 */
#include "model/recurrenceset.h"

#include "platform/text.h"

#include <algorithm>
#include <string_view>

namespace pellmara {

namespace {

// Views into the line it was read from.
struct ContentLine {
    std::string_view Name;
    std::string_view ValueType; // VALUE parameter
    std::string_view ZoneId;    // TZID parameter
    std::string_view Value;
};

// NAME *(";" PARAM "=" VALUE) ":" VALUE, where a parameter value may be quoted (and may then hold ";" or ":").
ContentLine ReadContentLine(const std::string& text) {
    // For example, "EXDATE;TZID=Europe/Paris:20240310T090000" gives the name EXDATE, the zone
    // Europe/Paris and the value 20240310T090000. Other parameters are passed over, and of a
    // repeated one the last counts.
    const std::string_view line = text;
    ContentLine content;
    std::size_t position = line.find_first_of(";:");
    if (position == std::string_view::npos) {
        throw RecurrenceError("recurrence line without a value: \"" + text + "\"");
    }
    content.Name = line.substr(0, position);
    while (line[position] == ';') {
        const std::size_t equals = line.find('=', position);
        if (equals == std::string_view::npos) {
            throw RecurrenceError("recurrence line with a bad parameter: \"" + text + "\"");
        }
        const std::string_view name = line.substr(position + 1, equals - position - 1);
        std::string_view value;
        position = equals + 1;
        if (position < line.size() && line[position] == '"') {
            const std::size_t closing = line.find('"', position + 1);
            if (closing == std::string_view::npos) {
                throw RecurrenceError("recurrence line with an unterminated quote: \"" + text + "\"");
            }
            value = line.substr(position + 1, closing - position - 1);
            position = closing + 1;
        } else {
            const std::size_t end = line.find_first_of(";:", position);
            value = line.substr(position, end == std::string_view::npos ? std::string_view::npos : end - position);
            position = end;
        }
        // Also catches npos from the search above. It has to come before the loop tests
        // line[position] again, which would otherwise read past the end.
        if (position >= line.size()) {
            throw RecurrenceError("recurrence line without a value: \"" + text + "\"");
        }
        if (AsciiEqualIgnoringCase(name, "VALUE")) {
            content.ValueType = value;
        } else if (AsciiEqualIgnoringCase(name, "TZID")) {
            content.ZoneId = value;
        }
    }
    // Only a quoted value followed by something other than ";" or ":" gets here, as an unquoted
    // one ends at one of the two.
    if (line[position] != ':') {
        throw RecurrenceError("recurrence line with a bad parameter: \"" + text + "\"");
    }
    content.Value = line.substr(position + 1);
    return content;
}

// Appends each value of a comma-separated list, all with the zone of the line's TZID. Earlier
// entries stay, so several RDATE or EXDATE lines add up.
void ReadDateList(const ContentLine& content, const std::string& line, std::vector<ZonedDate>& dates) {
    std::optional<ZoneRules> zone;
    if (!content.ZoneId.empty()) {
        zone = ZoneRules::Named(std::string(content.ZoneId));
    }
    const bool periods = AsciiEqualIgnoringCase(content.ValueType, "PERIOD");
    std::string_view rest = content.Value;
    // Runs at least once, so an empty list or a trailing comma hands an empty text to
    // ReadDateValue, which throws.
    while (true) {
        const std::size_t end = rest.find(',');
        std::string_view text = rest.substr(0, end);
        if (periods) {
            text = text.substr(0, text.find('/')); // an occurrence starts where its period does
        }
        try {
            dates.push_back({ReadDateValue(text), zone});
        } catch (const RecurrenceError& error) {
            throw RecurrenceError(std::string(error.what()) + " in \"" + line + "\"");
        }
        if (end == std::string_view::npos) {
            return;
        }
        rest.remove_prefix(end + 1);
    }
}

} // namespace

bool RecurrenceSet::HasOccurrences() const {
    return !Dates.empty() ||
           std::any_of(Rules.begin(), Rules.end(), [](const RecurrenceRule& rule) { return rule.IsExpanded(); });
}

RecurrenceSet ReadRecurrenceLines(const std::vector<std::string>& lines) {
    RecurrenceSet set;
    for (const auto& line : lines) {
        // Splitting comes before the name is looked at, so even a line with an unknown name throws
        // when it has no ";" or ":".
        const ContentLine content = ReadContentLine(line);
        if (AsciiEqualIgnoringCase(content.Name, "RRULE")) {
            try {
                set.Rules.push_back(ReadRecurrenceRule(content.Value));
            } catch (const RecurrenceError& error) {
                throw RecurrenceError(std::string(error.what()) + " in \"" + line + "\"");
            }
        } else if (AsciiEqualIgnoringCase(content.Name, "RDATE")) {
            ReadDateList(content, line, set.Dates);
        } else if (AsciiEqualIgnoringCase(content.Name, "EXDATE")) {
            ReadDateList(content, line, set.Exceptions);
        }
    }
    return set;
}

} // namespace pellmara
