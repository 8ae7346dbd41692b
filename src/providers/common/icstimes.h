#pragma once
// The times of one VCALENDAR as the model holds them. A TZID names an IANA zone directly, through the Windows name
// table, or through the location its VTIMEZONE gives; a zone known only from its VTIMEZONE still gives the right
// instant (its series then recur on the local clock); an unknown TZID reads as floating time.

#include "model/calendarevent.h"
#include "model/zonerules.h"

#include <cstdint>
#include <libical/ical.h>
#include <optional>
#include <string>
#include <unordered_map>

namespace pellmara {

class IcsTimes {
public:
    // The calendar's VTIMEZONE components are looked up in it; it must outlive this object.
    explicit IcsTimes(icalcomponent* calendar)
        : calendar_(calendar) {}

    // A DATE or DATE-TIME value with the TZID parameter of its property (null when it has none). Throws
    // std::invalid_argument for a value that is no valid date or time.
    EventTime Start(const icaltimetype& time, const char* tzid);
    // The instant of a UTC or zoned DATE-TIME; nothing for a date or a floating time.
    std::optional<std::int64_t> UtcSeconds(const icaltimetype& time, const char* tzid);

private:
    struct IcsZone {
        std::string Iana;                 // empty when the name is not an IANA zone
        std::optional<ZoneRules> Rules;   // of Iana
        icaltimezone* Embedded = nullptr; // owned by the calendar
    };

    const IcsZone& ZoneOf(const std::string& tzid);
    IcsZone Resolve(const std::string& tzid);

    icalcomponent* const calendar_;
    std::unordered_map<std::string, IcsZone> zones_;
};

// Seconds since 1970 of the value's date and time read as if it were UTC (the wall clock as a number).
std::int64_t WallSeconds(const icaltimetype& time);

} // namespace pellmara
