/*
 * Turns a settings text into a running sync worker and passes what that worker reports on to the
 * host. ApplySettings reads the text, takes a control for the next worker, checks the address and
 * only then starts the worker. RegisterCalDavProvider gives the registry both the factory for such
 * providers and the clean-up of their stored members.
 */
#include "providers/caldav/caldavprovider.h"

#include "core/providermessages.h"
#include "platform/log.h"
#include "providers/caldav/caldavsyncworker.h"
#include "providers/caldav/davaddress.h"
#include "settings/calendarentry.h"

#include <utility>

namespace pellmara {

CalDavProvider::CalDavProvider(std::shared_ptr<ProviderHost> core, MainLoop& loop, WorkerThreads& threads,
                               std::filesystem::path storeFolder)
    : HeldEventsProvider(std::move(core), loop, threads)
    , storeFolder_(std::move(storeFolder)) {}

void CalDavProvider::ApplySettings(const std::string& settings) {
    if (settings.empty()) {
        // Returns before NextWorker, so empty settings leave the worker control as it is.
        return;
    }
    const CalendarSettingsMessage message = ReadCalendarSettingsMessage(settings);
    // Comes after the reading, so a text that throws there changes nothing, and before the address
    // check, so a bad address has already passed this point.
    std::shared_ptr<WorkerControl> control = NextWorker(message.calendarid);
    std::string collectionUrl;
    try {
        collectionUrl = CalDavServerUrl(message.source);
    } catch (const std::invalid_argument& error) {
        // Nothing but new settings would change that: no worker.
        Host().ReceiveStatus(message.calendarid, std::string(kSourceErrorStatus));
        Host().ReceiveError(message.calendarid, message.calendarid + ": " + error.what());
        return;
    }
    // Only the origin is logged, not the collection's path.
    GetLog().Debug("Settings: " + message.calendarid + " reads a calendar of " + DavOrigin(collectionUrl));
    CalDavSyncSettings worker;
    worker.CalendarId = message.calendarid;
    worker.CollectionUrl = std::move(collectionUrl);
    worker.Credentials = {message.account, message.refreshcode};
    worker.UpdateInterval = UpdateInterval(message);
    worker.StoreFolder = storeFolder_;
    worker.Reminders = ReminderPolicy(message.defaultreminder, message.mutereminders);
    // The handlers hold a bare this and so may run only while the provider lives; Receiver() goes
    // to the worker along with them.
    worker.StatusHandler = [this](const std::string& calendarId, const std::string& status) {
        Host().ReceiveStatus(calendarId, status);
    };
    worker.HandOverHandler = [this](const std::string& /*calendarId*/, ProviderCache& cache) { HandOver(cache); };
    worker.ErrorHandler = [this](const std::string& calendarId, const std::string& text) {
        Host().ReceiveError(calendarId, text);
    };
    CalDavSyncWorker::Start(Threads(), Loop(), Receiver(), std::move(worker), std::move(control));
}

void RegisterCalDavProvider(ProviderRegistry& registry, MainLoop& loop, WorkerThreads& threads,
                            std::filesystem::path storeFolder) {
    // Both functions outlive this call and therefore copy the folder. They must name the same one,
    // or the clean-up would miss the files the workers write.
    registry.Register(
        CalendarType::CalDav,
        [&loop, &threads, storeFolder](std::shared_ptr<ProviderHost> host) {
            return std::make_shared<CalDavProvider>(std::move(host), loop, threads, storeFolder);
        },
        [storeFolder](const std::vector<std::string>& calendarIds) { CalDavStore(storeFolder).KeepOnly(calendarIds); });
}

} // namespace pellmara
