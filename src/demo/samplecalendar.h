#pragma once
// The sample calendar: a handful of events around a moment, written as iCalendar text, so that the program shows
// what it does (markers, lists, details, a reminder) without an account. It is made when it is needed, relative to
// that moment, so it never goes stale.

#include "platform/datetime.h"
#include "settings/settingsstore.h"
#include "settings/translations.h"

#include <filesystem>
#include <string>

namespace pellmara {

// The name of the sample's file in a data folder.
inline constexpr const char* kSampleCalendarFileName = "pellmara-sample.ics";
// How long after the moment the sample's reminder falls due.
inline constexpr double kSampleReminderDelay = 2 * kOneMinute;

// The sample for the moment nowUtc, its days and times in the process's local zone (TZ), named in texts' language:
// - today: a call whose reminder falls due kSampleReminderDelay after the moment;
// - a weekly meeting on tomorrow's weekday, begun two weeks ago, whose next week's instance is moved a day later and
//   the one in two weeks is cancelled;
// - a yearly birthday the day after tomorrow (a day later when that is 29 February);
// - an all-day holiday in three days;
// - a trip from the morning in five days to the evening in seven.
// Times are floating (the reader's local time), except the call's: it is given in UTC to the second, so its
// reminder falls due at that very moment, even in the hour a clock change repeats.
std::string MakeSampleCalendar(const LocaleTexts& texts, TDateTime nowUtc);

// Writes the sample into the settings' data folder (replacing an older sample there) and appends an iCalendar
// calendar reading it to the calendars, saved through the settings' edit. When saving fails the calendars stay as
// they were and the error (std::runtime_error) goes to the caller. Returns the new entry.
const CalendarEntry& AddSampleCalendar(SettingsStore& settings, const LocaleTexts& texts, TDateTime nowUtc);

} // namespace pellmara
