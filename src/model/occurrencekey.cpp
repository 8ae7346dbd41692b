#include "model/occurrencekey.h"

#include "model/recurrencevalues.h"

#include <cstdio>

namespace pellmara {

namespace {

std::string DateValueText(std::int64_t seconds, bool withTime) {
    const TCivilDate date = CivilDate(FloorDiv(seconds, kSecondsInDay));
    const std::int64_t second = FloorMod(seconds, kSecondsInDay);
    char text[32];
    if (withTime) {
        std::snprintf(text, sizeof text, "%.4d%.2d%.2dT%.2d%.2d%.2dZ", date.Year, date.Month, date.Day,
                      static_cast<int>(second / 3600), static_cast<int>(second / 60 % 60),
                      static_cast<int>(second % 60));
    } else {
        std::snprintf(text, sizeof text, "%.4d%.2d%.2d", date.Year, date.Month, date.Day);
    }
    return text;
}

} // namespace

std::string OccurrenceKey(TDateTime localStart, bool allDay) {
    if (allDay) {
        return DateValueText(ToSeconds(DateOf(localStart)), false);
    }
    return DateValueText(ToSeconds(LocalToUtc(localStart)), true);
}

std::string OriginalStartKey(const TStart& originalStart) {
    return OccurrenceKey(originalStart.AllDay ? originalStart.Date : originalStart.DateTime, originalStart.AllDay);
}

std::optional<TDateTime> OccurrenceStartOfKey(const std::string& key) {
    try {
        const TDateValue value = ReadDateValue(key);
        switch (value.ValueKind) {
        case TDateValue::Kind::Date:
            return FromSeconds(value.Seconds);
        case TDateValue::Kind::Utc:
            return UtcToLocal(FromSeconds(value.Seconds));
        case TDateValue::Kind::Floating:
            break;
        }
    } catch (const TRecurrenceError&) {
    }
    return std::nullopt;
}

} // namespace pellmara
