#include "model/eventparser.h"

#include "model/seriesoccurrences.h"
#include "platform/formatsettings.h"

#include <unordered_map>

namespace pellmara {

namespace {

// Leading and trailing characters of code 32 or below (spaces, line breaks) removed; UTF-8 bytes stay.
std::string TrimControls(const std::string& text) {
    const auto isControl = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && isControl(text[first])) {
        ++first;
    }
    while (last > first && isControl(text[last - 1])) {
        --last;
    }
    return text.substr(first, last - first);
}

} // namespace

// Date and time texts by value: a request formats the same few days and times of day thousands of times.
class TMessageTexts {
public:
    const std::string& Date(TDateTime day) { return Text(dates_, day, &DateToStr); }
    const std::string& Time(TDateTime time) { return Text(times_, time, &TimeToStr); }

private:
    using Cache = std::unordered_map<std::int64_t, std::string>;
    using Formatter = std::string (*)(TDateTime, const FormatSettings&);

    static const std::string& Text(Cache& cache, TDateTime value, Formatter format) {
        const auto [entry, added] = cache.try_emplace(ToUnixMilliseconds(value));
        if (added) {
            entry->second = format(value, DefaultFormatSettings());
        }
        return entry->second;
    }

    Cache dates_;
    Cache times_;
};

TmoEventParser::TmoEventParser(TDateTime rangeStart, TDateTime rangeEnd, const TEventList& events)
    : RangeStart(rangeStart)
    , RangeEnd(rangeEnd + 1)
    , Events(events) {}

void TmoEventParser::BuildMessages(nlohmann::ordered_json& messages) const {
    const TSeriesOccurrences occurrences(Events);
    const TRecurrenceWindow window(RangeStart, RangeEnd);
    TMessageTexts texts;
    for (const auto& event : Events) {
        if (!event->Start || !event->End || event->IsCancelled()) {
            continue;
        }
        const TDateTime start = event->Start->Date;
        const TDateTime end = event->End->Date;
        if (event->IsRepeating()) {
            for (const TDateTime occurrence : occurrences.Starts(*event, window)) {
                messages.push_back(Message(*event, occurrence, occurrence + (end - start), texts));
            }
        } else if (start >= RangeStart && start < RangeEnd) {
            messages.push_back(Message(*event, start, end, texts));
        }
    }
}

nlohmann::ordered_json TmoEventParser::Message(const TEvent& event, TDateTime start, TDateTime end,
                                               TMessageTexts& texts) {
    // Members appended in their fixed order into storage sized once: a request writes thousands of these.
    nlohmann::ordered_json message = nlohmann::ordered_json::object();
    auto& members = message.get_ref<nlohmann::ordered_json::object_t&>();
    members.reserve(6);
    members.emplace_back("eventid", event.ICalUID);
    members.emplace_back("eventdate", texts.Date(DateOf(start)));
    members.emplace_back("starttime", texts.Time(TimeOf(start)));
    members.emplace_back("endtime", texts.Time(TimeOf(end)));
    members.emplace_back("description", TrimControls(event.Summary));
    members.emplace_back("colorid", event.ColorId);
    return message;
}

} // namespace pellmara
