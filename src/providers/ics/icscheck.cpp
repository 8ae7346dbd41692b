#include "providers/ics/icscheck.h"

#include "platform/paths.h"
#include "providers/common/icsreader.h"
#include "providers/ics/icssource.h"
#include "settings/calendarentry.h"

#include <utility>

namespace pellmara {

IcsCheck CheckICalendarSource(const std::string& source, const std::function<bool()>& shouldAbort) {
    IcsCheck check;
    try {
        std::string text;
        if (IsSubscriptionSource(source)) {
            const IcsFetch fetch = IcsSubscriptionSource(source, shouldAbort).Fetch();
            if (fetch.Result != IcsFetch::Outcome::Changed) {
                check.Error = fetch.Error;
                return check;
            }
            text = fetch.Text;
        } else {
            text = ReadRegularFile(source, kMaxICalendarBytes);
        }
        const IcsDocument document = ReadICalendar(text);
        for (const auto& event : *document.Events) {
            check.EventCount += event->RecurringEventId.empty() && !event->IsCancelled() ? 1 : 0;
        }
        check.CalendarName = document.CalendarName;
        check.Color = document.Color;
        check.Ok = true;
    } catch (const std::exception& error) {
        check.Error = error.what();
    }
    return check;
}

IcsCheckStarter IcsCheckOn(MainLoop& loop, WorkerThreads& threads) {
    return [&loop, &threads](const std::string& source, ReceiverToken receiver,
                             std::function<void(const IcsCheck&)> done) {
        threads.Start([&loop, source, receiver, done = std::move(done)] {
            const IcsCheck check = CheckICalendarSource(source, [receiver] { return receiver.expired(); });
            ReleaseThreadNetworkState();
            loop.Post(receiver, [done, check] { done(check); });
        });
    };
}

} // namespace pellmara
