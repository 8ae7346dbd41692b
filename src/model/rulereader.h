#pragma once
// Reading the value of an RRULE line (the text after "RRULE:") into its parts.

#include "model/recurrencevalues.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellmara {

enum Frequency : int {
    kNoFrequency = 0,
    kYearly = 1,
    kMonthly = 2,
    kWeekly = 3,
    kDaily = 4,
    kHourly = 5,
    kMinutely = 6,
    kSecondly = 7
};

// Weekday indexes 0..6 name Monday..Sunday.
inline constexpr const char* kDayNames[7] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};

struct ByDayEntry {
    int Day = 0;    // weekday index
    int Number = 0; // signed ordinal; 0 = every such weekday
};

struct RecurrenceRule {
    int Freq = kNoFrequency;
    int Interval = 1;
    int Count = 0; // 0 = no limit
    std::optional<DateValue> Until;
    std::vector<ByDayEntry> ByDayList;
    std::vector<int> ByMonth;
    std::vector<int> ByMonthDay;
    std::vector<int> ByYearDay;
    std::vector<int> ByWeekNo;
    std::vector<int> BySetPos;
    std::vector<int> ByHour;
    std::vector<int> ByMinute;
    std::vector<int> BySecond;
    int WeekStart = 0; // weekday index of WKST

    // Every frequency is expanded; an unknown value gives no dates.
    bool IsExpanded() const { return Freq >= kYearly && Freq <= kSecondly; }
};

// Keys ignore letter case, values do not, and the first item with a key wins. FREQ values are compared exactly
// in upper case. Unreadable COUNT and INTERVAL fall back to no limit and 1; INTERVAL below 1 counts as 1 and a
// negative COUNT as no limit. Throws RecurrenceError naming the part for a bad UNTIL, BYxxx or WKST value.
RecurrenceRule ReadRecurrenceRule(std::string_view value);

} // namespace pellmara
