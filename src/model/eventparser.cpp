#include "model/eventparser.h"

#include "model/seriesoccurrences.h"
#include "platform/formatsettings.h"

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

TmoEventParser::TmoEventParser(TDateTime rangeStart, TDateTime rangeEnd, const TEventList& events)
    : RangeStart(rangeStart)
    , RangeEnd(rangeEnd + 1)
    , Events(events) {}

void TmoEventParser::BuildMessages(nlohmann::ordered_json& messages) const {
    const TSeriesOccurrences occurrences(Events);
    const TRecurrenceWindow window(RangeStart, RangeEnd);
    for (const auto& event : Events) {
        if (!event->Start || !event->End || event->IsCancelled()) {
            continue;
        }
        const TDateTime start = event->Start->Date;
        const TDateTime end = event->End->Date;
        if (event->IsRepeating()) {
            for (const TDateTime occurrence : occurrences.Starts(*event, window)) {
                messages.push_back(Message(*event, occurrence, occurrence + (end - start)));
            }
        } else if (start >= RangeStart && start < RangeEnd) {
            messages.push_back(Message(*event, start, end));
        }
    }
}

nlohmann::ordered_json TmoEventParser::Message(const TEvent& event, TDateTime start, TDateTime end) {
    nlohmann::ordered_json message;
    message["eventid"] = event.ICalUID;
    message["eventdate"] = DateToStr(DateOf(start));
    message["starttime"] = TimeToStr(TimeOf(start));
    message["endtime"] = TimeToStr(TimeOf(end));
    message["description"] = TrimControls(event.Summary);
    message["colorid"] = event.ColorId;
    return message;
}

} // namespace pellmara
