#include "core/pluginmessages.h"

#include "platform/log.h"
#include "settings/calendarentry.h"
#include "settings/jsonread.h"

#include <algorithm>
#include <stdexcept>

namespace pellmara {
namespace {

constexpr std::uint64_t kProviderDefaultInterval = 17;

Json ParseOrThrow(const std::string& text, const std::string& what) {
    Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded()) {
        throw std::invalid_argument(what + " is not valid JSON: " + text.substr(0, 200));
    }
    return parsed;
}

} // namespace

std::string BuildCalendarSettingsMessage(const TPluginSettings& calendar) {
    Json message = Json::object();
    message["tokentype"] = calendar.tokentype;
    message["refreshcode"] = calendar.refreshcode;
    message["calendarid"] = calendar.calendarid;
    message["updateinterval"] = calendar.updateinterval;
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
    for (const Json& message : messages) {
        TminiEvent event;
        event.eventid = ReadText(message, "eventid");
        event.calendarid = calendarId;
        event.description = ReadText(message, "description");
        event.originalstart = ReadText(message, "originalstart");
        event.allday = ReadBoolean(message, "allday", false);
        try {
            event.eventdate = ReadMessageDate(ReadText(message, "eventdate"), formats);
            event.starttime = StrToTime(ReadText(message, "starttime"), formats);
            event.endtime = StrToTime(ReadText(message, "endtime"), formats);
            const std::string endDate = ReadText(message, "enddate");
            event.enddate =
                endDate.empty() ? event.eventdate : std::max(event.eventdate, ReadMessageDate(endDate, formats));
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
