#include "model/eventparser.h"

#include "model/jsontext.h"
#include "model/recurrencevalues.h"
#include "model/seriesoccurrences.h"
#include "platform/formatsettings.h"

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
class TMessageTexts {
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

// Writes the objects straight into the array text: a request writes thousands of them, and a JSON value per object
// would cost several allocations each. The members an event's occurrences share are written out once per event.
class TMessageWriter {
public:
    explicit TMessageWriter(std::size_t expectedSize) { text_.reserve(expectedSize); }

    // About the length of one message of the event: its texts plus member names, dates and times.
    static std::size_t ExpectedSize(const TEvent& event) {
        constexpr std::size_t kFixedPart = 128;
        return event.ICalUID.size() + event.Summary.size() + event.ColorId.size() + kFixedPart;
    }

    // Members in their fixed order: "eventid", "eventdate", "starttime", "endtime", "description", "colorid".
    void Write(const TEvent& event, TDateTime start, TDateTime end) {
        if (&event != event_) {
            ShareMembersOf(event);
        }
        const std::int64_t startMilliseconds = ToUnixMilliseconds(start);
        if (text_.size() > 1) {
            text_ += ',';
        }
        text_ += head_;
        text_ += texts_.Date(start, startMilliseconds);
        text_ += R"(,"starttime":)";
        text_ += texts_.Time(start, startMilliseconds);
        text_ += R"(,"endtime":)";
        text_ += texts_.Time(end, ToUnixMilliseconds(end));
        text_ += tail_;
    }

    std::string Finish() && {
        text_ += ']';
        return std::move(text_);
    }

private:
    void ShareMembersOf(const TEvent& event) {
        event_ = &event;
        head_ = R"({"eventid":)";
        AppendJsonString(head_, event.ICalUID);
        head_ += R"(,"eventdate":)";
        tail_ = R"(,"description":)";
        AppendJsonString(tail_, TrimControls(event.Summary));
        tail_ += R"(,"colorid":)";
        AppendJsonString(tail_, event.ColorId);
        tail_ += '}';
    }

    std::string text_ = "[";
    TMessageTexts texts_;
    const TEvent* event_ = nullptr;
    std::string head_; // from the opening brace through the name of "eventdate"
    std::string tail_; // from "description" through the closing brace
};

} // namespace

TmoEventParser::TmoEventParser(TDateTime rangeStart, TDateTime rangeEnd, const TEventList& events)
    : RangeStart(rangeStart)
    , RangeEnd(rangeEnd + 1)
    , Events(events) {}

std::string TmoEventParser::BuildMessages() const {
    // The occurrences first, so that the text is sized once: growing it step by step would copy megabytes.
    const std::vector<TOccurrence> occurrences = Occurrences();
    std::size_t size = 2;
    for (const auto& occurrence : occurrences) {
        size += TMessageWriter::ExpectedSize(*occurrence.Event);
    }
    TMessageWriter writer(size);
    for (const auto& occurrence : occurrences) {
        const TEvent& event = *occurrence.Event;
        writer.Write(event, occurrence.Start, occurrence.Start + (event.End->Date - event.Start->Date));
    }
    return std::move(writer).Finish();
}

std::vector<TmoEventParser::TOccurrence> TmoEventParser::Occurrences() const {
    const TSeriesOccurrences series(Events);
    const TRecurrenceWindow window(RangeStart, RangeEnd);
    std::vector<TOccurrence> occurrences;
    for (const auto& event : Events) {
        if (!event->Start || !event->End || event->IsCancelled()) {
            continue;
        }
        const TDateTime start = event->Start->Date;
        if (event->IsRepeating()) {
            for (const TDateTime occurrence : series.Starts(*event, window)) {
                occurrences.push_back({event.get(), occurrence});
            }
        } else if (start >= RangeStart && start < RangeEnd) {
            occurrences.push_back({event.get(), start});
        }
    }
    return occurrences;
}

} // namespace pellmara
