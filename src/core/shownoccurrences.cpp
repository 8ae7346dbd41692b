#include "core/shownoccurrences.h"

#include "model/meetinglink.h"
#include "model/rangeoccurrences.h"

#include <string_view>

namespace pellmara {
namespace {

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

} // namespace

OccurrenceList ShownOccurrences(TDateTime first, TDateTime last, const CalendarEventList& events,
                                const std::string& calendarId) {
    const std::vector<RangeOccurrences::OccurrenceSpan> spans = RangeOccurrences(first, last, events).Occurrences();
    OccurrenceList occurrences;
    occurrences.reserve(spans.size());
    // The members a series' occurrences share are taken once per event: a request gives thousands of occurrences.
    const CalendarEvent* shared = nullptr;
    Occurrence model;
    model.calendarid = calendarId;
    for (const RangeOccurrences::OccurrenceSpan& span : spans) {
        if (span.Event != shared) {
            shared = span.Event;
            model.eventid = span.Event->MessageId();
            model.description = TrimControls(span.Event->Summary);
            model.allday = span.Event->Start->AllDay;
            model.meetinglink = MeetingLink(*span.Event);
        }
        Occurrence& occurrence = occurrences.emplace_back(model);
        occurrence.eventdate = DateOf(span.Start);
        occurrence.starttime = TimeOf(span.Start);
        occurrence.endtime = TimeOf(span.End);
        occurrence.enddate = LastDay(span.Start, span.End);
        occurrence.originalstart = span.OriginalStart;
    }
    return occurrences;
}

} // namespace pellmara
