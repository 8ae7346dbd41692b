#include "settings/calendarentry.h"

#include <array>
#include <random>

namespace pellmara {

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

bool IsSubscriptionSource(const std::string& source) {
    return source.starts_with("https://") || source.starts_with("webcal://");
}

} // namespace pellmara
