#pragma once
// The two interfaces between the core and the calendar providers. Both sides are shared-owned: the core holds each
// provider, and each provider holds the core from its creation to its destruction. All calls happen on the GUI
// thread; texts are UTF-8, passed and returned by value.

#include "core/occurrence.h"
#include "model/duealarm.h"
#include "model/eventdetails.h"
#include "platform/datetime.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellmara {

// The status of a calendar whose authorization was revoked or ran out: its provider fetches nothing more until the
// user signs in again.
inline constexpr std::string_view kSignInNeededStatus = "signin-needed";
// A pass brought the calendar up to date.
inline constexpr std::string_view kSyncedStatus = "synced";
// A pass failed for want of an answer: no network, or the server out of reach.
inline constexpr std::string_view kOfflineStatus = "offline";
// A pass failed on the answer of a calendar service's API (a calendar's own file or address fails as
// kSourceErrorStatus): this prefix, then the HTTP status and the server's reason word when it gave them ("server-error
// 403 rateLimitExceeded"), the error word of a refused authorization ("server-error invalid_client"), or nothing.
// Never anything of the answer's text beyond that.
inline constexpr std::string_view kServerErrorStatus = "server-error ";
// A calendar's file or address gave no events: this prefix, then the HTTP status when a server answered ("source-error
// 404"), else nothing (a file that cannot be read, a text that is no calendar).
inline constexpr std::string_view kSourceErrorStatus = "source-error ";

// The host side, implemented by the core.
class ProviderHost {
public:
    virtual ~ProviderHost() = default;

    // The answer to a Request: every occurrence of the calendar in the requested days, each naming the calendar (see
    // ShownOccurrences).
    virtual void ReceiveEvents(const std::string& calendarId, OccurrenceList events) = 0;
    // Reminders that fell due by one check of the calendar, never none: each names its occurrence by the event id and
    // original start of its Occurrence.
    virtual void ReceiveAlarms(const std::string& calendarId, const std::vector<DueAlarm>& alarms) = 0;
    // A status of the calendar (kSignInNeededStatus, kSyncedStatus, kOfflineStatus, kServerErrorStatus... or
    // kSourceErrorStatus...).
    virtual void ReceiveStatus(const std::string& calendarId, const std::string& status) = 0;
    // The provider's background work failed.
    virtual void ReceiveError(const std::string& calendarId, const std::string& message) = 0;
    // The calendar's refresh token was replaced by the server; the stored one may stop working.
    virtual void ReceiveRefreshToken(const std::string& calendarId, const std::string& refreshToken) = 0;
};

// The provider side, one object per configured calendar.
class CalendarProvider {
public:
    virtual ~CalendarProvider() = default;

    // Asks for the events of the closed range of days, given as message date texts; a provider that holds events
    // answers through ProviderHost::ReceiveEvents before returning.
    virtual void Request(const std::string& firstDate, const std::string& lastDate) = 0;
    // The calendar settings message (see BuildCalendarSettingsMessage); called once, right after creation.
    virtual void ApplySettings(const std::string& settings) = 0;
    // What the windows show of one occurrence, named by the eventid and originalstart of its Occurrence (an
    // identifier alone gives the event it names); none when the provider holds no such event.
    virtual std::optional<EventDetails> GetEvent(const std::string& eventId, const std::string& originalStart) = 0;
    // The calendar identifier of its settings message.
    virtual std::string GetId() = 0;
    // Reports the reminders due now through ProviderHost::ReceiveAlarms at once, not at its next check: the machine
    // has just woken up.
    virtual void CheckAlarms() = 0;
};

} // namespace pellmara
