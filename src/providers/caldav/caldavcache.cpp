#include "providers/caldav/caldavcache.h"

#include "providers/common/icscache.h"

namespace pellmara {

ProviderCache BuildCalDavCache(const CalDavCollection& collection, const WallClock& clock,
                               const ReminderPolicy& reminders) {
    // The reader takes any number of VCALENDARs in one text: one pass over all members.
    std::string text;
    for (const auto& [path, member] : collection.Members) {
        text += member.Data;
        if (!text.empty() && text.back() != '\n') {
            text += "\r\n";
        }
    }
    return BuildICalCache(text.empty() ? "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n" : text, clock, reminders);
}

} // namespace pellmara
