/*
 * Reads an iCalendar source once and turns the outcome into a result and a sentence for the user.
 * The text is obtained first and parsed second, each step in its own try block, so a failed
 * download, an unreadable file and a text that is no calendar stay distinct. The starter runs the
 * check on a worker and posts the result to the loop, which runs the caller's handler.
 */
#include "providers/ics/icscheck.h"

#include "platform/paths.h"
#include "platform/urlencoding.h"
#include "providers/common/icsreader.h"
#include "providers/ics/icssource.h"
#include "settings/calendarentry.h"

#include <utility>

namespace pellmara {

IcsCheck CheckICalendarSource(const std::string& source, const std::function<bool()>& shouldAbort) {
    IcsCheck check;
    const bool subscription = IsSubscriptionSource(source);
    check.Object = subscription ? UrlHost(source) : std::filesystem::path(source).filename().string();
    const auto failed = [&check](IcsCheck::Fault fault, std::string error) {
        check.Problem = fault;
        check.Error = std::move(error);
        return check;
    };
    std::string text;
    try {
        if (subscription) {
            IcsFetch fetch = IcsSubscriptionSource(source, shouldAbort).Fetch();
            // A source made just for this check has no validators to ask with, so the request is
            // unconditional and anything but Changed counts as a failed download.
            if (fetch.Result != IcsFetch::Outcome::Changed) {
                return failed(IcsCheck::Fault::DownloadFailed, std::move(fetch.Error));
            }
            text = std::move(fetch.Text);
        } else {
            text = ReadRegularFile(source, kMaxICalendarBytes);
        }
    } catch (const std::exception& error) {
        return failed(subscription ? IcsCheck::Fault::DownloadFailed : IcsCheck::Fault::FileUnreadable, error.what());
    }
    try {
        const IcsDocument document = ReadICalendar(text);
        for (const auto& event : *document.Events) {
            // A series with one moved occurrence holds two events but counts as one, since the
            // occurrence carries a RecurringEventId; cancelled events add nothing.
            check.EventCount += event->RecurringEventId.empty() && !event->IsCancelled() ? 1 : 0;
        }
        check.CalendarName = document.CalendarName;
        check.Color = document.Color;
    } catch (const std::exception& error) {
        return failed(IcsCheck::Fault::NotICalendar, error.what());
    }
    return check;
}

std::string IcsCheckText(const Translations& localization, const IcsCheck& check) {
    const LocaleTexts& texts = localization.Texts();
    switch (check.Problem) {
    case IcsCheck::Fault::None:
        return localization.CountText(texts.Plurals.icalCheckResult, check.EventCount);
    case IcsCheck::Fault::FileUnreadable:
        return FormatText(texts.fileUnreadable, check.Object);
    case IcsCheck::Fault::DownloadFailed:
        return FormatText(texts.icalDownloadFailed, check.Object);
    case IcsCheck::Fault::NotICalendar:
        return FormatText(texts.icalNotICalendar, check.Object);
    }
    return {};
}

IcsCheckStarter IcsCheckOn(MainLoop& loop, WorkerThreads& threads) {
    return [&loop, &threads](const std::string& source, ReceiverToken receiver,
                             std::function<void(const IcsCheck&)> done) {
        threads.Start([&loop, source, receiver, done = std::move(done)] {
            // The receiver's token doubles as the abort signal: once it has expired, the poll
            // returns true.
            const IcsCheck check = CheckICalendarSource(source, [receiver] { return receiver.expired(); });
            ReleaseThreadNetworkState();
            // The result is captured by value because the worker's local may be gone before the
            // loop runs the handler.
            loop.Post(receiver, [done, check] { done(check); });
        });
    };
}

} // namespace pellmara
