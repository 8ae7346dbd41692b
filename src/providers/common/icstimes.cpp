/*
 * Converts libical time values into the model's EventTime and into UTC seconds. Start and
 * UtcSeconds check the value first, then look up its TZID through ZoneOf, which resolves each name
 * once and keeps the result in zones_. IANA rules are preferred, the calendar's own VTIMEZONE
 * comes second, and a time with neither is kept as a floating wall clock.
 */
#include "providers/common/icstimes.h"

#include "model/recurrencevalues.h"
#include "platform/log.h"
#include "providers/common/windowszones.h"

#include <stdexcept>

namespace pellmara {
namespace {

// Turns the exception for an unknown name into an empty result, so that Resolve can go on to its
// next candidate.
std::optional<ZoneRules> NamedZone(const std::string& name) {
    if (name.empty()) {
        return std::nullopt;
    }
    try {
        return ZoneRules::Named(name);
    } catch (const RecurrenceError&) {
        return std::nullopt;
    }
}

TDateTime LocalOfUtc(std::int64_t utcSeconds) {
    return UtcToLocal(FromUnixMilliseconds(utcSeconds * 1000));
}

// Runs before any encoding of the fields. The clock fields are ignored for a DATE value, and
// second 60 passes because WallSeconds reads it as 59.
void RequireValid(const icaltimetype& time) {
    const bool valid = IsValidDate(time.year, time.month, time.day) &&
                       (time.is_date != 0 || (time.hour >= 0 && time.hour < 24 && time.minute >= 0 &&
                                              time.minute < 60 && time.second >= 0 && time.second <= 60));
    if (!valid) {
        throw std::invalid_argument("no valid date or time: " + std::to_string(time.year) + "-" +
                                    std::to_string(time.month) + "-" + std::to_string(time.day) + " " +
                                    std::to_string(time.hour) + ":" + std::to_string(time.minute));
    }
}

} // namespace

std::int64_t WallSeconds(const icaltimetype& time) {
    // A leap second is read as the last second of its minute.
    const int second = time.second == 60 ? 59 : time.second;
    return ToUnixMilliseconds(EncodeDateTime(time.year, time.month, time.day, time.hour, time.minute, second)) / 1000;
}

EventTime IcsTimes::Start(const icaltimetype& time, const char* tzid) {
    RequireValid(time);
    EventTime start;
    if (time.is_date != 0) {
        start.AllDay = true;
        start.Date = start.DateTime = EncodeDate(time.year, time.month, time.day);
        return start;
    }
    const std::int64_t wall = WallSeconds(time);
    if (!icaltime_is_utc(time) && tzid != nullptr) {
        const IcsZone& zone = ZoneOf(tzid);
        // A zone known only from its VTIMEZONE leaves TimeZone and ZoneWallSeconds unset, although
        // UtcSeconds below can still find the instant.
        if (zone.Rules) {
            start.TimeZone = zone.Iana;
            start.ZoneWallSeconds = wall;
        }
    }
    start.UtcSeconds = UtcSeconds(time, tzid);
    // A floating 09:00 stays 09:00 on any machine, while 09:00 UTC becomes 11:00 where local time
    // is two hours ahead.
    start.Date = start.DateTime = start.UtcSeconds ? LocalOfUtc(*start.UtcSeconds) : FromUnixMilliseconds(wall * 1000);
    return start;
}

std::optional<std::int64_t> IcsTimes::UtcSeconds(const icaltimetype& time, const char* tzid) {
    RequireValid(time);
    if (time.is_date != 0) {
        return std::nullopt;
    }
    // A value marked as UTC is already an instant, so a TZID given with it is ignored.
    if (icaltime_is_utc(time)) {
        return WallSeconds(time);
    }
    if (tzid == nullptr) {
        return std::nullopt;
    }
    const IcsZone& zone = ZoneOf(tzid);
    if (zone.Rules) {
        return zone.Rules->WallToUtc(WallSeconds(time));
    }
    if (zone.Embedded != nullptr) {
        return static_cast<std::int64_t>(icaltime_as_timet_with_zone(time, zone.Embedded));
    }
    return std::nullopt;
}

const IcsTimes::IcsZone& IcsTimes::ZoneOf(const std::string& tzid) {
    const auto found = zones_.find(tzid);
    if (found != zones_.end()) {
        return found->second;
    }
    // Unresolved names are stored too, so the warning in Resolve comes once per TZID. The returned
    // reference survives later insertions, because an unordered_map does not move its elements
    // when it grows.
    return zones_.emplace(tzid, Resolve(tzid)).first->second;
}

IcsTimes::IcsZone IcsTimes::Resolve(const std::string& tzid) {
    IcsZone zone;
    zone.Embedded = icalcomponent_get_timezone(calendar_, tzid.c_str());
    std::vector<std::string> names = {tzid};
    if (auto windows = IanaZoneOfWindowsName(tzid)) {
        names.push_back(std::move(*windows));
    }
    if (zone.Embedded != nullptr) {
        if (const char* location = icaltimezone_get_location(zone.Embedded)) {
            names.emplace_back(location);
        }
    }
    // A generated TZID often ends in the zone's path: "/mozilla.org/20050126_1/Europe/Berlin".
    for (std::size_t slash = tzid.find('/'); slash != std::string::npos; slash = tzid.find('/', slash + 1)) {
        // The example gives "mozilla.org/20050126_1/Europe/Berlin", "20050126_1/Europe/Berlin",
        // "Europe/Berlin" and "Berlin" in this order. The first name with rules wins, so longer
        // endings are preferred to shorter ones.
        names.push_back(tzid.substr(slash + 1));
    }
    for (const std::string& name : names) {
        if (auto rules = NamedZone(name)) {
            zone.Iana = name;
            zone.Rules = std::move(rules);
            return zone;
        }
    }
    if (zone.Embedded == nullptr) {
        GetLog().Warning("unknown time zone \"" + tzid.substr(0, 64) + "\": its times are read as local times");
    }
    return zone;
}

} // namespace pellmara
