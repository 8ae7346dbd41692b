/*
 * Turns a calendar's settings text into a running sync worker and connects that worker to the
 * host: statuses and errors go straight to the host, event caches through HandOver. Registration
 * supplies the factory for such providers and the clean-up that keeps only the stored texts of the
 * listed calendars.
 */
#include "providers/ics/icsprovider.h"

#include "core/providermessages.h"
#include "platform/log.h"
#include "providers/ics/icssource.h"
#include "providers/ics/icssyncworker.h"
#include "settings/calendarentry.h"

#include <utility>

namespace pellmara {

IcsProvider::IcsProvider(std::shared_ptr<ProviderHost> core, MainLoop& loop, WorkerThreads& threads,
                         std::filesystem::path storeFolder)
    : HeldEventsProvider(std::move(core), loop, threads)
    , storeFolder_(std::move(storeFolder)) {}

void IcsProvider::ApplySettings(const std::string& settings) {
    if (settings.empty()) {
        return;
    }
    // A malformed text throws here, before NextWorker is called, so the worker already running is
    // left alone.
    const CalendarSettingsMessage message = ReadCalendarSettingsMessage(settings);
    // The address itself may carry a private key: only its scheme and host are logged.
    GetLog().Debug("Settings: " + message.calendarid + " reads " +
                   (IsSubscriptionSource(message.source) ? AddressForLog(message.source) : message.source));
    std::shared_ptr<WorkerControl> control = NextWorker(message.calendarid);
    // The callbacks capture a raw this, so they must not run once the provider is destroyed.
    IcsSyncWorker::Start(
        Threads(), Loop(), Receiver(),
        {message.calendarid, message.source, UpdateInterval(message), storeFolder_,
         [this](const std::string& calendarId, const std::string& status) { Host().ReceiveStatus(calendarId, status); },
         ReminderPolicy(message.defaultreminder, message.mutereminders)},
        [this](const std::string& /*calendarId*/, ProviderCache& cache) { HandOver(cache); },
        [this](const std::string& calendarId, const std::string& text) { Host().ReceiveError(calendarId, text); },
        std::move(control));
}

void RegisterIcsProvider(ProviderRegistry& registry, MainLoop& loop, WorkerThreads& threads,
                         std::filesystem::path storeFolder) {
    // Both callbacks copy storeFolder, so the clean-up works on the same folder the providers are
    // given.
    registry.Register(
        CalendarType::ICalendar,
        [&loop, &threads, storeFolder](std::shared_ptr<ProviderHost> host) {
            return std::make_shared<IcsProvider>(std::move(host), loop, threads, storeFolder);
        },
        [storeFolder](const std::vector<std::string>& calendarIds) { IcsStore(storeFolder).KeepOnly(calendarIds); });
}

} // namespace pellmara
