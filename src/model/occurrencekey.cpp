/*
 * Turns an occurrence's original local start into a fixed-width text key and back.
 * OriginalStartKey picks the day or the date-time and hands it to OccurrenceKey, so a changed
 * instance gets the same form of key as an expanded occurrence. OccurrenceStartOfKey reads a key
 * with the parser for recurrence values.
 */
#include "model/occurrencekey.h"

#include "model/recurrencevalues.h"

namespace pellmara {

namespace {

// Written digit by digit: a request makes a key for each of thousands of occurrences.
void AppendDigits(std::string& text, std::int64_t value, int digits) {
    // The highest place comes first and short values get leading zeros: 7 in two digits gives 0 (7
    // / 10), then 7.
    for (int position = digits - 1; position >= 0; --position) {
        std::int64_t divisor = 1;
        for (int i = 0; i < position; ++i) {
            divisor *= 10;
        }
        text += static_cast<char>('0' + value / divisor % 10);
    }
}

} // namespace

std::string OccurrenceKey(TDateTime localStart, bool allDay) {
    const std::int64_t seconds = ToSeconds(localStart);
    const CivilDay date = CivilDate(FloorDiv(seconds, kSecondsInDay));
    std::string key;
    // Eight date digits, the T and six time digits.
    key.reserve(15);
    AppendDigits(key, date.Year, 4);
    AppendDigits(key, date.Month, 2);
    AppendDigits(key, date.Day, 2);
    if (!allDay) {
        const std::int64_t second = FloorMod(seconds, kSecondsInDay);
        key += 'T';
        AppendDigits(key, second / 3600, 2);
        AppendDigits(key, second / 60 % 60, 2);
        AppendDigits(key, second % 60, 2);
    }
    return key;
}

std::string OriginalStartKey(const EventTime& originalStart) {
    return OccurrenceKey(originalStart.AllDay ? originalStart.Date : originalStart.DateTime, originalStart.AllDay);
}

std::optional<TDateTime> OccurrenceStartOfKey(const std::string& key) {
    try {
        const DateValue value = ReadDateValue(key);
        // A key is a local time, so a value in UTC names no occurrence.
        if (value.ValueKind != DateValue::Kind::Utc) {
            return FromSeconds(value.Seconds);
        }
    } catch (const RecurrenceError&) {
        // not a key: nothing
    }
    return std::nullopt;
}

} // namespace pellmara
