/*
 * Turns the calendar events that fall in a range of days into the flat list of occurrences to
 * show. RangeOccurrences works out the spans, and each span becomes one occurrence with its date
 * and time parts separated.
 */
#include "core/shownoccurrences.h"

#include "model/meetinglink.h"
#include "model/rangeoccurrences.h"

#include <string_view>

namespace pellmara {
namespace {

// Leading and trailing characters of code 32 or below (spaces, line breaks) removed; UTF-8 bytes stay.
std::string_view TrimControls(std::string_view text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 is -61 and would be trimmed as a control
    // character without the cast.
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
    std::vector<RangeOccurrences::OccurrenceSpan> spans = RangeOccurrences(first, last, events).Occurrences();
    OccurrenceList occurrences;
    occurrences.reserve(spans.size());
    // The members a series' occurrences share are taken from the event once: a request gives thousands of
    // occurrences.
    const CalendarEvent* shared = nullptr;
    for (RangeOccurrences::OccurrenceSpan& span : spans) {
        Occurrence& occurrence = occurrences.emplace_back();
        // Compares with the preceding span only: for spans of events A, A, B the shared members
        // are worked out for the first A and for B, and copied for the second A.
        if (span.Event != shared) {
            shared = span.Event;
            occurrence.eventid = span.Event->MessageId();
            occurrence.description = TrimControls(span.Event->Summary);
            occurrence.meetinglink = MeetingLink(*span.Event);
        } else {
            // The new occurrence is already the last element, so the preceding one is at size() -
            // 2; it exists because the first span takes the other branch.
            const Occurrence& previous = occurrences[occurrences.size() - 2];
            occurrence.eventid = previous.eventid;
            occurrence.description = previous.description;
            occurrence.meetinglink = previous.meetinglink;
        }
        occurrence.calendarid = calendarId;
        occurrence.allday = span.Event->Start->AllDay;
        occurrence.eventdate = DateOf(span.Start);
        occurrence.starttime = TimeOf(span.Start);
        occurrence.endtime = TimeOf(span.End);
        occurrence.enddate = LastDay(span.Start, span.End);
        occurrence.originalstart = std::move(span.OriginalStart);
    }
    return occurrences;
}

} // namespace pellmara
