#include "core/providermessages.h"

#include "platform/log.h"
#include "settings/calendarentry.h"
#include "settings/jsonread.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

namespace pellmara {
namespace {

constexpr std::uint64_t kProviderDefaultInterval = 17;

// One element of an event message array as written: the members kept as they are already in place, the days and
// times still texts.
struct EventMessageTexts {
    Occurrence event;
    std::string eventdate;
    std::string starttime;
    std::string endtime;
    std::string enddate;
};

// Reads an event message array straight into its elements' texts: an answer holds thousands of messages, and a JSON
// document of them would allocate every member name and value once more. It reads what a document would give: members
// by name, the last of a repeated name counting, a value of another type as absent, an element that is no object as
// one without members.
class EventMessagesReader final : public nlohmann::json_sax<Json> {
public:
    std::vector<EventMessageTexts> Elements;
    bool IsArray = false;

    bool null() override { return Value(nullptr, false); }
    bool boolean(bool value) override { return Value(nullptr, value); }
    bool number_integer(number_integer_t /*value*/) override { return Value(nullptr, false); }
    bool number_unsigned(number_unsigned_t /*value*/) override { return Value(nullptr, false); }
    bool number_float(number_float_t /*value*/, const string_t& /*text*/) override { return Value(nullptr, false); }
    bool string(string_t& value) override { return Value(&value, false); }
    bool binary(binary_t& /*value*/) override { return Value(nullptr, false); }
    bool start_object(std::size_t /*elements*/) override { return Open(); }
    bool start_array(std::size_t /*elements*/) override {
        IsArray = IsArray || depth_ == kTop;
        return Open();
    }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }
    bool key(string_t& name) override {
        if (depth_ == kMember) {
            Select(name);
        }
        return true;
    }
    bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                     const nlohmann::detail::exception& /*error*/) override {
        return false;
    }

private:
    static constexpr int kTop = 0;
    static constexpr int kElement = 1;
    static constexpr int kMember = 2;

    void Select(const string_t& name) {
        EventMessageTexts& element = Elements.back();
        text_ = name == "eventid"         ? &element.event.eventid
                : name == "description"   ? &element.event.description
                : name == "originalstart" ? &element.event.originalstart
                : name == "meetinglink"   ? &element.event.meetinglink
                : name == "eventdate"     ? &element.eventdate
                : name == "starttime"     ? &element.starttime
                : name == "endtime"       ? &element.endtime
                : name == "enddate"       ? &element.enddate
                                          : nullptr;
        flag_ = name == "allday" ? &element.event.allday : nullptr;
    }
    // A value at the level of the elements is one; at the level of their members it is the selected member's.
    bool Value(string_t* text, bool flag) {
        if (depth_ == kElement) {
            Elements.emplace_back();
        } else if (depth_ == kMember) {
            if (text_ != nullptr) {
                *text_ = text != nullptr ? std::move(*text) : std::string();
            }
            if (flag_ != nullptr) {
                *flag_ = flag;
            }
            text_ = nullptr;
            flag_ = nullptr;
        }
        return true;
    }
    // An object or array is a value where it opens; what it holds is read only for an element's members.
    bool Open() {
        Value(nullptr, false);
        ++depth_;
        return true;
    }
    bool Close() {
        --depth_;
        return true;
    }

    int depth_ = kTop;
    std::string* text_ = nullptr;
    bool* flag_ = nullptr;
};

// A provider's answer repeats a few dozen days and times of day over thousands of messages, and reading one text
// tokenizes its pattern (a date alone even fails a date-and-time read first): each distinct text is read once.
class MessageTimeReader {
public:
    explicit MessageTimeReader(const FormatSettings& formats)
        : formats_(formats) {}

    TDateTime Date(const std::string& text) {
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

    const FormatSettings& formats_;
    Known dates_;
    Known times_;
};

} // namespace

std::string BuildCalendarSettingsMessage(const CalendarEntry& calendar) {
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
    if (calendar.type == CalendarType::CalDav) {
        message["account"] = calendar.account;
    }
    if (calendar.defaultreminder) {
        message["defaultreminder"] = *calendar.defaultreminder;
    }
    if (calendar.mutereminders) {
        message["mutereminders"] = true;
    }
    return message.dump();
}

CalendarSettingsMessage ReadCalendarSettingsMessage(const std::string& text) {
    // The text carries a refresh token, so it is never quoted in the error.
    const Json message = Json::parse(text, nullptr, false);
    if (!message.is_object()) {
        throw std::invalid_argument("calendar settings message is not a JSON object");
    }
    const std::int64_t reminder = ReadClampedInteger(message, "defaultreminder", -1, -1, kMaxDefaultReminder);
    return {ReadText(message, "tokentype"),
            ReadText(message, "refreshcode"),
            ReadText(message, "calendarid"),
            static_cast<std::int64_t>(ReadInteger(message, "updateinterval", kProviderDefaultInterval)),
            ReadText(message, "clientid"),
            ReadText(message, "clientsecret"),
            ReadText(message, "source"),
            ReadText(message, "account"),
            reminder >= 0 ? std::optional<int>(static_cast<int>(reminder)) : std::nullopt,
            ReadBoolean(message, "mutereminders", false)};
}

std::string MessageDateText(TDateTime date, const FormatSettings& formats) {
    return DateToStr(date, formats);
}

TDateTime ReadMessageDate(const std::string& text, const FormatSettings& formats) {
    return StrToDateTime(text, formats);
}

OccurrenceList ReadEventMessages(const std::string& calendarId, const std::string& text,
                                 const FormatSettings& formats) {
    EventMessagesReader reader;
    if (!Json::sax_parse(text, &reader)) {
        throw std::invalid_argument("event message array of calendar " + calendarId +
                                    " is not valid JSON: " + text.substr(0, 200));
    }
    if (!reader.IsArray) {
        throw std::invalid_argument("event message array of calendar " + calendarId + " is not a JSON array");
    }
    OccurrenceList events;
    events.reserve(reader.Elements.size());
    MessageTimeReader times(formats);
    for (EventMessageTexts& message : reader.Elements) {
        Occurrence& event = message.event;
        event.calendarid = calendarId;
        try {
            event.eventdate = times.Date(message.eventdate);
            event.starttime = times.Time(message.starttime);
            event.endtime = times.Time(message.endtime);
            event.enddate =
                message.enddate.empty() ? event.eventdate : std::max(event.eventdate, times.Date(message.enddate));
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
