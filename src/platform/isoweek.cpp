#include "platform/isoweek.h"

namespace pellmara {

int IsoWeekNumber(TDateTime value) {
    // The week belongs to the year of its Thursday.
    const TDateTime thursday = DateOf(value) - DayOfTheWeek(value) + 4;
    const TDateTime yearStart = EncodeDate(DecodeDate(thursday).year, 1, 1);
    return static_cast<int>((thursday - yearStart) / 7) + 1;
}

} // namespace pellmara
