/*
 * Converts calendar types to and from their text, makes ids, compares entries and sorts sources
 * into subscriptions, unsupported addresses and the rest, which callers treat as file paths. The
 * functions keep no state between calls.
 */
#include "settings/calendarentry.h"

#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <random>
#include <string_view>

namespace pellmara {

// The match is exact, and any other text, even "Google" or an empty one, gives Local.
CalendarType CalendarTypeFromText(const std::string& text) {
    if (text == "google") {
        return CalendarType::Google;
    }
    if (text == "caldav") {
        return CalendarType::CalDav;
    }
    return text == "ical" ? CalendarType::ICalendar : CalendarType::Local;
}

std::string CalendarTypeToText(CalendarType type) {
    switch (type) {
    case CalendarType::Google:
        return "google";
    case CalendarType::ICalendar:
        return "ical";
    case CalendarType::CalDav:
        return "caldav";
    case CalendarType::Local:
        break;
    }
    return "local";
}

std::string NewICalendarId() {
    return NewCalendarId("ical");
}

// The prefix "ical" gives "ical-" and 16 random hex digits, 21 characters in all. The id is not
// compared with existing ones.
std::string NewCalendarId(const std::string& prefix) {
    constexpr std::array<char, 16> kHexDigits{'0', '1', '2', '3', '4', '5', '6', '7',
                                              '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    std::random_device random;
    std::uniform_int_distribution<std::size_t> digit(0, kHexDigits.size() - 1);
    std::string id = prefix + "-";
    for (int index = 0; index < 16; ++index) {
        id += kHexDigits[digit(random)];
    }
    return id;
}

bool IsSameCalendar(const CalendarEntry& configured, const CalendarEntry& added) {
    if (configured.calendarid != added.calendarid) {
        return false;
    }
    // The configured entry decides what is compared: its account if it has one, otherwise the
    // client id.
    return configured.account.empty() ? configured.clientid == added.clientid : configured.account == added.account;
}

bool IsSubscriptionSource(const std::string& source) {
    return AsciiStartsWithIgnoringCase(source, "https://") || AsciiStartsWithIgnoringCase(source, "webcal://");
}

bool IsUnsupportedAddress(const std::string& source) {
    // A scheme as RFC 3986 writes it: a letter, then letters, digits, "+", "-" or ".".
    const std::size_t end = source.find("://");
    if (end == std::string::npos || end == 0 || !std::isalpha(static_cast<unsigned char>(source[0]))) {
        return false;
    }
    const bool scheme = std::all_of(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(end), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
    return scheme && !IsSubscriptionSource(source);
}

} // namespace pellmara
