#pragma once
// Wall clock and UTC of one time zone: a named IANA zone, the process's local zone, or UTC itself. An object
// remembers the offset span it last looked up, so it is not shared between threads.

#include <cstdint>
#include <string>

namespace date {
class time_zone;
}

namespace pellmara {

class ZoneRules {
public:
    // Throws RecurrenceError for a name the time-zone database does not hold.
    static ZoneRules Named(const std::string& name);
    static ZoneRules ProcessLocal();
    static ZoneRules Utc();

    // A wall time inside a spring-forward gap is read with the offset before the gap; a repeated wall time in
    // autumn is the first of the two (RFC 5545, 3.3.5).
    std::int64_t WallToUtc(std::int64_t wallSeconds) const;
    std::int64_t UtcToWall(std::int64_t utcSeconds) const;

private:
    enum class Source { Named, ProcessLocal, Utc };
    ZoneRules(Source source, const date::time_zone* zone)
        : source_(source)
        , zone_(zone) {}

    // UTC seconds [Begin, End) with one offset, as the zone database lists them.
    struct OffsetSpan {
        std::int64_t Begin = 0;
        std::int64_t End = 0;
        std::int64_t Offset = 0;
    };

    const OffsetSpan& SpanAt(std::int64_t listedUtcSeconds) const;

    Source source_;
    const date::time_zone* zone_; // the database's own entry, alive for the whole process
    // The occurrences of a series mostly share one span: looking it up once saves a database search per moment.
    mutable OffsetSpan lastSpan_;
};

} // namespace pellmara
