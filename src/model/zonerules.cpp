#include "model/zonerules.h"

#include "model/recurrencevalues.h"
#include "platform/datetime.h"

#include <date/tz.h>

namespace pellmara {

namespace {

// The system's zone files list transitions through 2037 and leave later years to a rule text that the date library
// does not read, so it would keep the last listed offset for ever. The calendar of 2038 to 2099 repeats that of 28
// years earlier, and rules such as "last Sunday of March" repeat with it, so later moments are looked up there.
constexpr std::int64_t kFirstUnlistedSecond = 2145916800;             // 2038-01-01 00:00
constexpr std::int64_t kCalendarCycleSeconds = 10227 * kSecondsInDay; // 28 years

std::int64_t ListedEquivalent(std::int64_t seconds) {
    if (seconds < kFirstUnlistedSecond) {
        return seconds;
    }
    return seconds - ((seconds - kFirstUnlistedSecond) / kCalendarCycleSeconds + 1) * kCalendarCycleSeconds;
}

// Zone offsets differ from each other by less than this, so a wall time this far inside a span is read only there.
constexpr std::int64_t kOffsetsApart = 2 * kSecondsInDay;

} // namespace

ZoneRules ZoneRules::Named(const std::string& name) {
    try {
        return ZoneRules(Source::Named, date::locate_zone(name));
    } catch (const std::runtime_error&) {
        throw RecurrenceError("unknown time zone: \"" + name + "\"");
    }
}

ZoneRules ZoneRules::ProcessLocal() {
    return ZoneRules(Source::ProcessLocal, nullptr);
}

ZoneRules ZoneRules::Utc() {
    return ZoneRules(Source::Utc, nullptr);
}

std::int64_t ZoneRules::WallToUtc(std::int64_t wallSeconds) const {
    switch (source_) {
    case Source::Utc:
        return wallSeconds;
    case Source::ProcessLocal:
        return LocalSecondsToUtc(wallSeconds);
    case Source::Named:
        break;
    }
    const std::int64_t listedWall = ListedEquivalent(wallSeconds);
    const std::int64_t guess = listedWall - lastSpan_.Offset;
    if (guess >= lastSpan_.Begin + kOffsetsApart && guess < lastSpan_.End - kOffsetsApart) {
        return wallSeconds - lastSpan_.Offset;
    }
    const date::local_info info = zone_->get_info(date::local_seconds{std::chrono::seconds(listedWall)});
    // In a gap and in a repeated hour alike, `first` holds the offset in force before the change.
    const std::int64_t offset = info.first.offset.count();
    SpanAt(listedWall - offset);
    return wallSeconds - offset;
}

std::int64_t ZoneRules::UtcToWall(std::int64_t utcSeconds) const {
    switch (source_) {
    case Source::Utc:
        return utcSeconds;
    case Source::ProcessLocal:
        return UtcSecondsToLocal(utcSeconds);
    case Source::Named:
        break;
    }
    return utcSeconds + SpanAt(ListedEquivalent(utcSeconds)).Offset;
}

const ZoneRules::OffsetSpan& ZoneRules::SpanAt(std::int64_t listedUtcSeconds) const {
    if (listedUtcSeconds < lastSpan_.Begin || listedUtcSeconds >= lastSpan_.End) {
        const date::sys_info info = zone_->get_info(date::sys_seconds{std::chrono::seconds(listedUtcSeconds)});
        lastSpan_ = {info.begin.time_since_epoch().count(), info.end.time_since_epoch().count(), info.offset.count()};
    }
    return lastSpan_;
}

} // namespace pellmara
