#include "settings/calendarentry.h"

namespace pellmara {

TCalendarType CalendarTypeFromText(const std::string& text) {
    return text == "google" ? TCalendarType::Google : TCalendarType::Local;
}

std::string CalendarTypeToText(TCalendarType type) {
    return type == TCalendarType::Google ? "google" : "local";
}

} // namespace pellmara
