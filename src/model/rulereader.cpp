/*
 * Reads a rule such as FREQ=MONTHLY;BYDAY=-1FR in two steps. SplitRuleParts cuts the text at
 * semicolons and puts each known key's value in a slot numbered by RulePart; ReadRecurrenceRule
 * then converts the slots one by one into typed fields. The slots are views into the caller's
 * text, which must stay alive until the call returns, while the finished rule holds its own
 * numbers. An absent part and a part with an empty value are treated alike.
 */
#include "model/rulereader.h"

#include "platform/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace pellmara {

namespace {

// Calls take(piece) for each piece of text between separators, empty ones included.
template <typename Take> void ForEachPiece(std::string_view text, char separator, const Take& take) {
    // Empty text still gives one empty piece, and a trailing separator gives an empty last one, so
    // "1,2," yields "1", "2" and "".
    while (true) {
        const std::size_t end = text.find(separator);
        take(text.substr(0, end));
        if (end == std::string_view::npos) {
            return;
        }
        text.remove_prefix(end + 1);
    }
}

// std::from_chars takes a minus sign but no plus, so a leading plus as in "+2" is dropped first.
std::optional<int> ReadInteger(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    int value = 0;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    // Requiring end to reach last rejects partly numeric text such as "12x"; a value too large for
    // int arrives here as an error.
    if (error != std::errc() || end != last || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// Returns the index into kDayNames, or -1 for an unknown code, which callers must check before
// storing it.
int ReadWeekday(std::string_view code) {
    for (int day = 0; day < 7; ++day) {
        if (code == kDayNames[day]) {
            return day;
        }
    }
    return -1;
}

// A comma-separated list of whole numbers in [low, high], zero excluded when the list may be signed.
std::vector<int> ReadNumberList(std::string_view key, std::string_view text, int low, int high) {
    std::vector<int> numbers;
    ForEachPiece(text, ',', [&](std::string_view item) {
        const auto number = ReadInteger(item);
        // A negative low marks a signed list. An empty item is no number either, so "1,,2" throws.
        if (!number || *number < low || *number > high || (low < 0 && *number == 0)) {
            throw RecurrenceError(std::string(key) + " value \"" + std::string(item) + "\" is not a number in " +
                                  std::to_string(low) + ".." + std::to_string(high) + (low < 0 ? " other than 0" : ""));
        }
        numbers.push_back(*number);
    });
    return numbers;
}

void ReadByDay(std::string_view text, RecurrenceRule& rule) {
    ForEachPiece(text, ',', [&](std::string_view item) {
        // The last two characters are the weekday and whatever precedes them is the ordinal:
        // "-1FR" becomes {4, -1} and "MO" becomes {0, 0}.
        const int day = item.size() >= 2 ? ReadWeekday(item.substr(item.size() - 2)) : -1;
        const std::string_view ordinal = day < 0 ? std::string_view() : item.substr(0, item.size() - 2);
        const auto number = ordinal.empty() ? std::optional<int>(0) : ReadInteger(ordinal);
        // A written zero as in "0MO" is refused, because a stored 0 already means that no ordinal
        // was given.
        if (day < 0 || !number || *number < -53 || *number > 53 || (!ordinal.empty() && *number == 0)) {
            throw RecurrenceError("BYDAY item \"" + std::string(item) +
                                  "\" is not an optional ordinal and a weekday code");
        }
        rule.ByDayList.push_back({day, *number});
    });
}

int ReadFrequency(std::string_view text) {
    static constexpr std::pair<std::string_view, int> kFrequencies[] = {
        {"YEARLY", kYearly}, {"MONTHLY", kMonthly},   {"WEEKLY", kWeekly},     {"DAILY", kDaily},
        {"HOURLY", kHourly}, {"MINUTELY", kMinutely}, {"SECONDLY", kSecondly},
    };
    for (const auto& [name, frequency] : kFrequencies) {
        if (text == name) {
            return frequency;
        }
    }
    // An unknown or missing FREQ is not an error here; it makes IsExpanded() false.
    return kNoFrequency;
}

// The parts a rule reads; any other key is skipped.
enum RulePart : std::size_t {
    // The values index both the slots and kRulePartNames, so a new part needs its name at the same
    // position there, and kRulePartCount must stay last.
    kFreq,
    kCount,
    kInterval,
    kUntil,
    kByDay,
    kByMonth,
    kByMonthDay,
    kByYearDay,
    kByWeekNo,
    kBySetPos,
    kByHour,
    kByMinute,
    kBySecond,
    kWeekStart,
    kRulePartCount
};

constexpr std::array<std::string_view, kRulePartCount> kRulePartNames = {
    "FREQ",      "COUNT",    "INTERVAL", "UNTIL",  "BYDAY",    "BYMONTH",  "BYMONTHDAY",
    "BYYEARDAY", "BYWEEKNO", "BYSETPOS", "BYHOUR", "BYMINUTE", "BYSECOND", "WKST",
};

// The value of each part, read in place: a request reads thousands of rules.
std::array<std::optional<std::string_view>, kRulePartCount> SplitRuleParts(std::string_view value) {
    std::array<std::optional<std::string_view>, kRulePartCount> parts;
    ForEachPiece(value, ';', [&](std::string_view piece) {
        const std::size_t equals = piece.find('=');
        const std::string_view key = piece.substr(0, equals);
        for (std::size_t part = 0; part < kRulePartCount; ++part) {
            // A filled slot no longer matches, so a repeated key runs through the loop and is
            // dropped: "COUNT=3;COUNT=5" keeps 3. A key without an equals sign fills its slot with
            // empty text and also blocks later ones.
            if (!parts[part] && AsciiEqualIgnoringCase(key, kRulePartNames[part])) {
                parts[part] = equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1);
                return;
            }
        }
    });
    return parts;
}

} // namespace

RecurrenceRule ReadRecurrenceRule(std::string_view value) {
    const auto parts = SplitRuleParts(value);
    const auto text = [&](RulePart part) { return parts[part].value_or(std::string_view()); };

    RecurrenceRule rule;
    rule.Freq = ReadFrequency(text(kFreq));
    rule.Count = std::max(0, ReadInteger(text(kCount)).value_or(0));
    rule.Interval = std::max(1, ReadInteger(text(kInterval)).value_or(1));
    if (const std::string_view until = text(kUntil); !until.empty()) {
        try {
            rule.Until = ReadDateValue(until);
        } catch (const RecurrenceError& error) {
            // ReadDateValue gets only the text, so the part's name is added to its message here.
            throw RecurrenceError(std::string("UNTIL is ") + error.what());
        }
    }
    if (const std::string_view byDay = text(kByDay); !byDay.empty()) {
        ReadByDay(byDay, rule);
    }
    const auto list = [&](RulePart part, int low, int high) {
        // An empty value must not reach ReadNumberList, which would see one empty item and throw.
        const std::string_view listed = text(part);
        return listed.empty() ? std::vector<int>() : ReadNumberList(kRulePartNames[part], listed, low, high);
    };
    rule.ByMonth = list(kByMonth, 1, 12);
    rule.ByMonthDay = list(kByMonthDay, -31, 31);
    rule.ByYearDay = list(kByYearDay, -366, 366);
    rule.ByWeekNo = list(kByWeekNo, -53, 53);
    rule.BySetPos = list(kBySetPos, -366, 366);
    rule.ByHour = list(kByHour, 0, 23);
    rule.ByMinute = list(kByMinute, 0, 59);
    // Second 60 is allowed for leap seconds.
    rule.BySecond = list(kBySecond, 0, 60);
    // Without WKST the week keeps its default start, Monday.
    if (const std::string_view weekStart = text(kWeekStart); !weekStart.empty()) {
        rule.WeekStart = ReadWeekday(weekStart);
        if (rule.WeekStart < 0) {
            throw RecurrenceError("WKST value \"" + std::string(weekStart) + "\" is not a weekday code");
        }
    }
    return rule;
}

} // namespace pellmara
