#include "model/zonerules.h"

#include "model/recurrencevalues.h"
#include "platform/datetime.h"

#include <date/tz.h>

namespace pellmara {

TZoneRules TZoneRules::Named(const std::string& name) {
    try {
        return TZoneRules(Source::Named, date::locate_zone(name));
    } catch (const std::runtime_error&) {
        throw TRecurrenceError("unknown time zone: \"" + name + "\"");
    }
}

TZoneRules TZoneRules::ProcessLocal() {
    return TZoneRules(Source::ProcessLocal, nullptr);
}

TZoneRules TZoneRules::Utc() {
    return TZoneRules(Source::Utc, nullptr);
}

std::int64_t TZoneRules::WallToUtc(std::int64_t wallSeconds) const {
    switch (source_) {
    case Source::Utc:
        return wallSeconds;
    case Source::ProcessLocal:
        return ToSeconds(LocalToUtc(FromSeconds(wallSeconds)));
    case Source::Named:
        break;
    }
    const date::local_seconds wall{std::chrono::seconds(wallSeconds)};
    const date::local_info info = zone_->get_info(wall);
    // In a gap and in a repeated hour alike, `first` holds the offset in force before the change.
    const std::chrono::seconds offset = info.first.offset;
    return wallSeconds - offset.count();
}

std::int64_t TZoneRules::UtcToWall(std::int64_t utcSeconds) const {
    switch (source_) {
    case Source::Utc:
        return utcSeconds;
    case Source::ProcessLocal:
        return ToSeconds(UtcToLocal(FromSeconds(utcSeconds)));
    case Source::Named:
        break;
    }
    const date::sys_seconds utc{std::chrono::seconds(utcSeconds)};
    return utcSeconds + zone_->get_info(utc).offset.count();
}

} // namespace pellmara
