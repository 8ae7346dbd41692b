/*
 * Converts between the JSON texts exchanged with a calendar provider and the program's own
 * structures. Settings go out as one JSON object and are read back member by member, and an array
 * of event messages becomes a list of events. A text of the wrong overall shape throws
 * std::invalid_argument, while an event whose dates or times do not convert is logged and skipped.
 * Dates follow the regional formats handed in, so writing and reading must use the same ones.
 */
#include "core/pluginmessages.h"

#include "platform/log.h"
#include "settings/calendarentry.h"
#include "settings/jsonread.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

namespace pellmara {
namespace {

constexpr std::uint64_t kProviderDefaultInterval = 17;

Json ParseOrThrow(const std::string& text, const std::string& what) {
    // With exceptions turned off, malformed text gives a discarded value; testing for it lets the
    // error name what was being read and quote at most 200 characters of it.
    Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded()) {
        throw std::invalid_argument(what + " is not valid JSON: " + text.substr(0, 200));
    }
    return parsed;
}

// A provider's answer repeats a few dozen days and times of day over thousands of messages, and reading one text
// tokenizes its pattern (a date alone even fails a date-and-time read first): each distinct text is read once.
class TMessageTimeReader {
public:
    explicit TMessageTimeReader(const FormatSettings& formats)
        : formats_(formats) {}

    TDateTime Date(const std::string& text) {
        // Dates and times have separate caches because one text can convert to different values in
        // the two readings.
        return Read(dates_, text, [&] { return ReadMessageDate(text, formats_); });
    }
    TDateTime Time(const std::string& text) {
        return Read(times_, text, [&] { return StrToTime(text, formats_); });
    }

private:
    using Known = std::unordered_map<std::string, TDateTime>;

    // A text that does not convert is not kept: it throws again each time.
    template <typename Convert> static TDateTime Read(Known& known, const std::string& text, const Convert& convert) {
        if (const auto found = known.find(text); found != known.end()) {
            return found->second;
        }
        const TDateTime value = convert();
        known.emplace(text, value);
        return value;
    }

    // Held by reference, so the formats must outlive the reader.
    const FormatSettings& formats_;
    Known dates_;
    Known times_;
};

} // namespace

std::string BuildCalendarSettingsMessage(const TPluginSettings& calendar) {
    Json message = Json::object();
    message["tokentype"] = calendar.tokentype;
    message["refreshcode"] = calendar.refreshcode;
    message["calendarid"] = calendar.calendarid;
    message["updateinterval"] = calendar.updateinterval;
    // clientid decides for both members: a secret without an id is not written.
    if (!calendar.clientid.empty()) {
        message["clientid"] = calendar.clientid;
        message["clientsecret"] = calendar.clientsecret;
    }
    if (!calendar.source.empty()) {
        message["source"] = calendar.source;
    }
    return message.dump();
}

CalendarSettingsMessage ReadCalendarSettingsMessage(const std::string& text) {
    // The text carries a refresh token, so it is never quoted in the error.
    const Json message = Json::parse(text, nullptr, false);
    // Malformed text parses to a discarded value, which is no object either, so this one test
    // covers both cases.
    if (!message.is_object()) {
        throw std::invalid_argument("calendar settings message is not a JSON object");
    }
    return {ReadText(message, "tokentype"),
            ReadText(message, "refreshcode"),
            ReadText(message, "calendarid"),
            static_cast<std::int64_t>(ReadInteger(message, "updateinterval", kProviderDefaultInterval)),
            ReadText(message, "clientid"),
            ReadText(message, "clientsecret"),
            ReadText(message, "source")};
}

std::string MessageDateText(TDateTime date, const FormatSettings& formats) {
    return DateToStr(date, formats);
}

TDateTime ReadMessageDate(const std::string& text, const FormatSettings& formats) {
    return StrToDateTime(text, formats);
}

TArrayOfMiniEvent ReadEventMessages(const std::string& calendarId, const std::string& text,
                                    const FormatSettings& formats) {
    const Json messages = ParseOrThrow(text, "event message array of calendar " + calendarId);
    if (!messages.is_array()) {
        throw std::invalid_argument("event message array of calendar " + calendarId + " is not a JSON array");
    }
    TArrayOfMiniEvent events;
    events.reserve(messages.size());
    // Shared by the whole loop, since its caches only pay off across messages.
    TMessageTimeReader times(formats);
    for (const Json& message : messages) {
        TminiEvent event;
        event.eventid = ReadText(message, "eventid");
        event.calendarid = calendarId;
        event.description = ReadText(message, "description");
        event.originalstart = ReadText(message, "originalstart");
        event.allday = ReadBoolean(message, "allday", false);
        // The event's id is read before this point so that the log can name it. Exceptions other
        // than std::invalid_argument end the whole read.
        try {
            event.eventdate = times.Date(ReadText(message, "eventdate"));
            event.starttime = times.Time(ReadText(message, "starttime"));
            event.endtime = times.Time(ReadText(message, "endtime"));
            const std::string endDate = ReadText(message, "enddate");
            // An event cannot end before its first day: without an enddate it ends on eventdate,
            // and an eventdate of 45000 with an enddate of 44998 gives 45000.
            event.enddate = endDate.empty() ? event.eventdate : std::max(event.eventdate, times.Date(endDate));
        } catch (const std::invalid_argument& error) {
            // One unreadable message must not cost the calendar its other events.
            GetLog().Error(calendarId + ": event " + event.eventid + " left out: " + error.what());
            continue;
        }
        events.push_back(std::move(event));
    }
    return events;
}

} // namespace pellmara
