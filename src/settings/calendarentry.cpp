#include "settings/calendarentry.h"

#include <array>
#include <random>

namespace pellmara {

CalendarType CalendarTypeFromText(const std::string& text) {
    if (text == "google") {
        return CalendarType::Google;
    }
    return text == "ical" ? CalendarType::ICalendar : CalendarType::Local;
}

std::string CalendarTypeToText(CalendarType type) {
    switch (type) {
    case CalendarType::Google:
        return "google";
    case CalendarType::ICalendar:
        return "ical";
    case CalendarType::Local:
        break;
    }
    return "local";
}

std::string NewICalendarId() {
    constexpr std::array<char, 16> kHexDigits{'0', '1', '2', '3', '4', '5', '6', '7',
                                              '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    std::random_device random;
    std::uniform_int_distribution<std::size_t> digit(0, kHexDigits.size() - 1);
    std::string id = "ical-";
    for (int index = 0; index < 16; ++index) {
        id += kHexDigits[digit(random)];
    }
    return id;
}

bool IsSubscriptionSource(const std::string& source) {
    return source.starts_with("https://") || source.starts_with("webcal://");
}

} // namespace pellmara
