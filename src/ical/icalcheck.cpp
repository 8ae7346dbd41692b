/*
 * Tries out an iCalendar source, a subscription address or a file, and gives its name and event
 * count or the error; the starter does this on a worker thread and posts the result.
 */
#include "ical/icalcheck.h"

#include "ical/icalreader.h"
#include "ical/icalsource.h"
#include "platform/paths.h"
#include "settings/calendarentry.h"

#include <utility>

namespace pellmara {

TICalCheck CheckICalendarSource(const std::string& source, const std::function<bool()>& shouldAbort) {
    TICalCheck check;
    try {
        std::string text;
        if (IsSubscriptionSource(source)) {
            const TICalFetch fetch = TSubscriptionSource(source, shouldAbort).Fetch();
            // Only a Changed outcome brings text to read; with any other, Ok keeps its initial
            // value and Error says why.
            if (fetch.Result != TICalFetch::Outcome::Changed) {
                check.Error = fetch.Error;
                return check;
            }
            text = fetch.Text;
        } else {
            text = ReadRegularFile(source, kMaxICalendarBytes);
        }
        const TICalDocument document = ReadICalendar(text);
        for (const auto& event : *document.Events) {
            // Changed single occurrences and cancelled events are left out: a weekly series with
            // two moved occurrences counts as 1, not 3.
            check.EventCount += event->RecurringEventId.empty() && !event->IsCancelled() ? 1 : 0;
        }
        check.CalendarName = document.CalendarName;
        check.Ok = true;
    } catch (const std::exception& error) {
        check.Error = error.what();
    }
    return check;
}

TICalCheckStarter ICalCheckOn(IMainLoop& loop, TWorkerThreads& threads) {
    return [&loop, &threads](const std::string& source, ReceiverToken receiver,
                             std::function<void(const TICalCheck&)> done) {
        threads.Start([&loop, source, receiver, done = std::move(done)] {
            // The fetch is given up once the receiver has gone, as nobody is left to take the
            // result.
            const TICalCheck check = CheckICalendarSource(source, [receiver] { return receiver.expired(); });
            ReleaseThreadNetworkState();
            loop.Post(receiver, [done, check] { done(check); });
        });
    };
}

} // namespace pellmara
