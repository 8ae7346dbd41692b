#pragma once
// Regional date and time formats and the Delphi-style patterns the program writes and reads dates with.
//
// Pattern letters (case-insensitive): d, dd (day), ddd, dddd (short/long day name), m, mm (month, or minute right
// after an hour), mmm, mmmm (short/long month name), yy, yyyy (year), h, hh (hour), n, nn (minute), s, ss (second),
// z, zzz (milliseconds), ampm (the locale's AM/PM designator; makes the hours 12-hour), am/pm and a/p (literal
// designators), "/" (date separator), ":" (time separator), text in single or double quotes (literal).

#include "platform/datetime.h"

#include <array>
#include <string>

namespace pellmara {

struct FormatSettings {
    std::string ShortDateFormat;  // always with a four-digit year
    std::string LongTimeFormat;
    char DateSeparator = '/';
    char TimeSeparator = ':';
    std::string TimeAMString;  // empty where the locale has no 12-hour clock
    std::string TimePMString;
    std::array<std::string, 12> ShortMonthNames;
    std::array<std::string, 12> LongMonthNames;
    std::array<std::string, 7> ShortDayNames;  // [0] = Sunday
    std::array<std::string, 7> LongDayNames;   // [0] = Sunday

    // True when the locale writes times on a 12-hour clock with AM/PM designators.
    bool UsesTwelveHourClock() const { return !TimeAMString.empty(); }

    // The formats of the process locale's LC_TIME category (call setlocale first).
    static FormatSettings FromProcessLocale();
    // Fixed formats of well-known locales, for tests and as a fallback.
    static FormatSettings EnglishUnitedStates();
    static FormatSettings Russian();
};

// The formats read once at start; tests inject their own.
const FormatSettings& DefaultFormatSettings();
void SetDefaultFormatSettings(const FormatSettings& settings);

// Throws std::invalid_argument for an unterminated quote.
std::string FormatDateTime(const std::string& pattern, TDateTime value,
                           const FormatSettings& settings = DefaultFormatSettings());

std::string DateToStr(TDateTime value, const FormatSettings& settings = DefaultFormatSettings());
std::string TimeToStr(TDateTime value, const FormatSettings& settings = DefaultFormatSettings());
std::string DateTimeToStr(TDateTime value, const FormatSettings& settings = DefaultFormatSettings());
// "hh:nn", followed by the locale's designator on a 12-hour clock where the locale has AM/PM: a time of day as a
// list or a tip shows it.
std::string HourMinutePattern(const FormatSettings& settings = DefaultFormatSettings());

// Read a text written with the pattern; throw std::invalid_argument naming the text and the pattern when it does
// not match or names a date or time that does not exist. A pattern without date fields yields a pure time
// (fraction only); one without time fields a pure date.
TDateTime ParseDateTime(const std::string& text, const std::string& pattern,
                        const FormatSettings& settings = DefaultFormatSettings());

TDateTime StrToDate(const std::string& text, const FormatSettings& settings = DefaultFormatSettings());
TDateTime StrToTime(const std::string& text, const FormatSettings& settings = DefaultFormatSettings());
// A date, optionally followed by a space and a time.
TDateTime StrToDateTime(const std::string& text, const FormatSettings& settings = DefaultFormatSettings());

}  // namespace pellmara
