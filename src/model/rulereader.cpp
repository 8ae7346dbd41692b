#include "model/rulereader.h"
#include "platform/text.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <map>

namespace pellmara {

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t begin = 0;
    while (true) {
        const std::size_t end = text.find(separator, begin);
        pieces.push_back(text.substr(begin, end - begin));
        if (end == std::string::npos) {
            return pieces;
        }
        begin = end + 1;
    }
}

std::optional<int> ReadInteger(const std::string& text) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') {
        ++first;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || first == last) {
        return std::nullopt;
    }
    return value;
}

int ReadWeekday(const std::string& code) {
    for (int day = 0; day < 7; ++day) {
        if (code == DayNames[day]) {
            return day;
        }
    }
    return -1;
}

// A comma-separated list of whole numbers in [low, high], zero excluded when the list may be signed.
std::vector<int> ReadNumberList(const std::string& key, const std::string& text, int low, int high) {
    std::vector<int> numbers;
    for (const auto& item : Split(text, ',')) {
        const auto number = ReadInteger(item);
        if (!number || *number < low || *number > high || (low < 0 && *number == 0)) {
            throw TRecurrenceError(key + " value \"" + item + "\" is not a number in " + std::to_string(low) + ".." +
                                   std::to_string(high) + (low < 0 ? " other than 0" : ""));
        }
        numbers.push_back(*number);
    }
    return numbers;
}

void ReadByDay(const std::string& text, TRecurrenceRule& rule) {
    for (const auto& item : Split(text, ',')) {
        const int day = item.size() >= 2 ? ReadWeekday(item.substr(item.size() - 2)) : -1;
        const std::string ordinal = day < 0 ? std::string() : item.substr(0, item.size() - 2);
        const auto number = ordinal.empty() ? std::optional<int>(0) : ReadInteger(ordinal);
        if (day < 0 || !number || *number < -53 || *number > 53 || (!ordinal.empty() && *number == 0)) {
            throw TRecurrenceError("BYDAY item \"" + item + "\" is not an optional ordinal and a weekday code");
        }
        rule.ByDayList.push_back({day, *number});
        rule.ByDay |= 1U << day;
    }
    rule.ByDayCount = std::popcount(rule.ByDay);
}

int ReadFrequency(const std::string& text) {
    static const std::map<std::string, int> kFrequencies = {
        {"YEARLY", kYearly}, {"MONTHLY", kMonthly},   {"WEEKLY", kWeekly},     {"DAILY", kDaily},
        {"HOURLY", kHourly}, {"MINUTELY", kMinutely}, {"SECONDLY", kSecondly},
    };
    const auto found = kFrequencies.find(text);
    return found == kFrequencies.end() ? kNoFrequency : found->second;
}

} // namespace

TRecurrenceRule ReadRecurrenceRule(const std::string& value) {
    std::map<std::string, std::string> items;
    for (const auto& piece : Split(value, ';')) {
        const std::size_t equals = piece.find('=');
        items.emplace(AsciiUpperCase(piece.substr(0, equals)), equals == std::string::npos ? "" : piece.substr(equals + 1));
    }
    const auto text = [&](const char* key) {
        const auto found = items.find(key);
        return found == items.end() ? std::string() : found->second;
    };

    TRecurrenceRule rule;
    rule.Freq = ReadFrequency(text("FREQ"));
    rule.Count = std::max(0, ReadInteger(text("COUNT")).value_or(0));
    rule.Interval = std::max(1, ReadInteger(text("INTERVAL")).value_or(1));
    if (const std::string until = text("UNTIL"); !until.empty()) {
        try {
            rule.Until = ReadDateValue(until);
        } catch (const TRecurrenceError& error) {
            throw TRecurrenceError(std::string("UNTIL is ") + error.what());
        }
    }
    if (const std::string byDay = text("BYDAY"); !byDay.empty()) {
        ReadByDay(byDay, rule);
    }
    const auto list = [&](const char* key, int low, int high) {
        const std::string listed = text(key);
        return listed.empty() ? std::vector<int>() : ReadNumberList(key, listed, low, high);
    };
    rule.ByMonth = list("BYMONTH", 1, 12);
    rule.ByMonthDay = list("BYMONTHDAY", -31, 31);
    rule.ByYearDay = list("BYYEARDAY", -366, 366);
    rule.ByWeekNo = list("BYWEEKNO", -53, 53);
    rule.BySetPos = list("BYSETPOS", -366, 366);
    rule.ByHour = list("BYHOUR", 0, 23);
    rule.ByMinute = list("BYMINUTE", 0, 59);
    rule.BySecond = list("BYSECOND", 0, 60);
    if (const std::string weekStart = text("WKST"); !weekStart.empty()) {
        rule.WeekStart = ReadWeekday(weekStart);
        if (rule.WeekStart < 0) {
            throw TRecurrenceError("WKST value \"" + weekStart + "\" is not a weekday code");
        }
    }
    return rule;
}

} // namespace pellmara
