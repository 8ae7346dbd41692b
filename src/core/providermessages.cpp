#include "core/providermessages.h"

#include "settings/calendarentry.h"
#include "settings/jsonread.h"

#include <stdexcept>

namespace pellmara {
namespace {

constexpr std::uint64_t kProviderDefaultInterval = 17;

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

} // namespace pellmara
