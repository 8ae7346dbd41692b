#include "model/occurrencemessagewriter.h"

#include "model/jsontext.h"
#include "model/meetinglink.h"
#include "model/occurrencekey.h"
#include "model/recurrencevalues.h"
#include "model/seriesoccurrences.h"
#include "platform/formatsettings.h"
#include "platform/log.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace pellmara {

namespace {

constexpr std::int64_t kMillisecondsInDay = 86'400'000;

// Leading and trailing characters of code 32 or below (spaces, line breaks) removed; UTF-8 bytes stay.
std::string_view TrimControls(std::string_view text) {
    const auto isControl = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!text.empty() && isControl(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isControl(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Date and time texts as JSON strings, by value: a request formats the same few days and times of day thousands of
// times. Keyed by the millisecond that DateOf and TimeOf round a moment to, so one key always gives one text.
class MessageTexts {
public:
    const std::string& Date(TDateTime moment, std::int64_t unixMilliseconds) {
        return Text(dates_, FloorDiv(unixMilliseconds, kMillisecondsInDay), [&] { return DateToStr(DateOf(moment)); });
    }
    const std::string& Time(TDateTime moment, std::int64_t unixMilliseconds) {
        return Text(times_, FloorMod(unixMilliseconds, kMillisecondsInDay), [&] { return TimeToStr(TimeOf(moment)); });
    }

private:
    using Cache = std::unordered_map<std::int64_t, std::string>;

    template <typename Format> static const std::string& Text(Cache& cache, std::int64_t key, const Format& format) {
        const auto [entry, added] = cache.try_emplace(key);
        if (added) {
            AppendJsonString(entry->second, format());
        }
        return entry->second;
    }

    Cache dates_;
    Cache times_;
};

// The last day an occurrence covers: the day its end falls on, or the day before when it ends at midnight (an
// all-day event's end is the next day's midnight). Never before its first day.
TDateTime LastDay(TDateTime start, TDateTime end) {
    const std::int64_t firstDay = FloorDiv(ToSeconds(start), kSecondsInDay);
    const std::int64_t lastDay = FloorDiv(ToSeconds(end) - 1, kSecondsInDay);
    return FromSeconds(std::max(firstDay, lastDay) * kSecondsInDay);
}

// Writes the objects straight into the array text: a request writes thousands of them, and a JSON value per object
// would cost several allocations each. The members an event's occurrences share are written out once per event.
class MessageWriter {
public:
    MessageWriter(std::size_t expectedSize, const std::string& calendarId)
        : calendarId_(calendarId) {
        text_.reserve(expectedSize);
    }

    // About the length of one message of the event: its texts plus member names, dates and times.
    static std::size_t ExpectedSize(const CalendarEvent& event, const std::string& calendarId) {
        constexpr std::size_t kFixedPart = 211;
        return event.MessageId().size() + event.Summary.size() + calendarId.size() + kFixedPart;
    }

    // Members: "eventid", "eventdate", "starttime", "endtime", "enddate", "description", "allday", "calendarid",
    // "meetinglink" (only for an event with a meeting to join), "originalstart".
    void Write(const OccurrenceMessageWriter::OccurrenceSpan& occurrence) {
        if (occurrence.Event != event_) {
            ShareMembersOf(*occurrence.Event);
        }
        const std::int64_t startMilliseconds = ToUnixMilliseconds(occurrence.Start);
        const TDateTime lastDay = LastDay(occurrence.Start, occurrence.End);
        if (text_.size() > 1) {
            text_ += ',';
        }
        text_ += head_;
        text_ += texts_.Date(occurrence.Start, startMilliseconds);
        text_ += R"(,"starttime":)";
        text_ += texts_.Time(occurrence.Start, startMilliseconds);
        text_ += R"(,"endtime":)";
        text_ += texts_.Time(occurrence.End, ToUnixMilliseconds(occurrence.End));
        text_ += R"(,"enddate":)";
        text_ += texts_.Date(lastDay, ToUnixMilliseconds(lastDay));
        text_ += middle_;
        AppendJsonString(text_, occurrence.OriginalStart);
        text_ += '}';
    }

    std::string Finish() && {
        text_ += ']';
        return std::move(text_);
    }

private:
    void ShareMembersOf(const CalendarEvent& event) {
        event_ = &event;
        head_ = R"({"eventid":)";
        AppendJsonString(head_, event.MessageId());
        head_ += R"(,"eventdate":)";
        middle_ = R"(,"description":)";
        AppendJsonString(middle_, TrimControls(event.Summary));
        middle_ += event.Start->AllDay ? R"(,"allday":true)" : R"(,"allday":false)";
        middle_ += R"(,"calendarid":)";
        AppendJsonString(middle_, calendarId_);
        if (const std::string link = MeetingLink(event); !link.empty()) {
            middle_ += R"(,"meetinglink":)";
            AppendJsonString(middle_, link);
        }
        middle_ += R"(,"originalstart":)";
    }

    const std::string& calendarId_;
    std::string text_ = "[";
    MessageTexts texts_;
    const CalendarEvent* event_ = nullptr;
    std::string head_;   // from the opening brace through the name of "eventdate"
    std::string middle_; // from "description" through the name of "originalstart"
};

} // namespace

OccurrenceMessageWriter::OccurrenceMessageWriter(TDateTime rangeStart, TDateTime rangeEnd,
                                                 const CalendarEventList& events, std::string calendarId)
    : RangeStart(rangeStart)
    , RangeEnd(rangeEnd + 1)
    , Events(events)
    , CalendarId(std::move(calendarId)) {}

std::string OccurrenceMessageWriter::BuildMessages() const {
    // The occurrences first, so that the text is sized once: growing it step by step would copy megabytes.
    const std::vector<OccurrenceSpan> occurrences = Occurrences();
    std::size_t size = 2;
    for (const auto& occurrence : occurrences) {
        size += MessageWriter::ExpectedSize(*occurrence.Event, CalendarId);
    }
    MessageWriter writer(size, CalendarId);
    for (const auto& occurrence : occurrences) {
        writer.Write(occurrence);
    }
    return std::move(writer).Finish();
}

std::vector<OccurrenceMessageWriter::OccurrenceSpan> OccurrenceMessageWriter::Occurrences() const {
    const SeriesOccurrences series(Events);
    std::vector<OccurrenceSpan> occurrences;
    const auto overlaps = [this](TDateTime start, TDateTime end) {
        return start < RangeEnd && (start >= RangeStart || end > RangeStart);
    };
    for (const auto& event : Events) {
        if (!event->Start || !event->End || event->IsCancelled()) {
            continue;
        }
        const TDateTime start = event->Start->Date;
        const TDateTime length = std::max(0.0, event->End->Date - start);
        if (!event->IsRepeating()) {
            if (overlaps(start, start + length)) {
                const std::string originalStart = event->OriginalStartTime && !event->RecurringEventId.empty()
                                                      ? OriginalStartKey(*event->OriginalStartTime)
                                                      : std::string();
                occurrences.push_back({event.get(), start, start + length, originalStart});
            }
            continue;
        }
        // Occurrences that began before the range and still last into it count as well.
        const RecurrenceWindow window(RangeStart - length, RangeEnd, kOccurrenceBound + 2);
        std::size_t taken = 0;
        for (const TDateTime occurrence : series.Starts(*event, window)) {
            if (!overlaps(occurrence, occurrence + length)) {
                continue;
            }
            if (taken == kOccurrenceBound) {
                GetLog().Warning("event " + event->MessageId() + " has more than " + std::to_string(kOccurrenceBound) +
                                 " occurrences in the requested days; the later ones are left out");
                break;
            }
            occurrences.push_back(
                {event.get(), occurrence, occurrence + length, OccurrenceKey(occurrence, event->Start->AllDay)});
            ++taken;
        }
    }
    return occurrences;
}

} // namespace pellmara
