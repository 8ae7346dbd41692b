#pragma once
// The provider of one Google calendar. It answers the core at once from the events its worker last handed over and
// reports due reminders from a 20-second timer (see HeldEventsProvider); all of it runs on the main thread.

#include "core/providerregistry.h"
#include "platform/mainloop.h"
#include "providers/common/heldeventsprovider.h"
#include "providers/google/googlesyncworker.h"

#include <filesystem>
#include <memory>
#include <string>

namespace pellmara {

class GoogleProvider final : public HeldEventsProvider {
public:
    // Keeps the host until destroyed; its worker runs on a thread that threads owns, takes its OAuth client settings
    // from authorization and stores the events in cacheFolder. The loop must outlive the provider and its worker.
    GoogleProvider(std::shared_ptr<ProviderHost> core, MainLoop& loop, WorkerThreads& threads,
                   OAuthClientSource authorization = BuildWorkerAuthInformation,
                   std::filesystem::path cacheFolder = StoredGoogleEvents::DefaultFolder());

    // Takes the calendar, refresh token, interval (17 minutes when absent, held within 1 through 1440) and the
    // calendar's own OAuth client, if it has one, and starts the worker in place of the running one; the empty text
    // starts none. The worker first hands over the events stored by an earlier run, if any, then those of each pass
    // that changed them. Each pass reports its outcome as a status (a refresh token refused for good ends the worker
    // as kSignInNeededStatus); a rotated refresh token reaches the host at once. Throws std::invalid_argument for a
    // text that is not a JSON object.
    void ApplySettings(const std::string& settings) override;
    // The held details of the occurrence (see HeldEventsProvider::GetEvent) with the calendar's default reminders,
    // when the calendar names them: an event that keeps them names none itself.
    std::optional<EventDetails> GetEvent(const std::string& eventId, const std::string& originalStart) override;

private:
    const OAuthClientSource authorization_;
    const std::filesystem::path cacheFolder_;
};

// Registers the Google provider for Google calendars, its events stored in cacheFolder; the loop and threads must
// outlive every provider it creates, and threads owns their workers. The stored events of a calendar no longer
// configured are removed when the providers are loaded.
void RegisterGoogleProvider(ProviderRegistry& registry, MainLoop& loop, WorkerThreads& threads,
                            OAuthClientSource authorization = BuildWorkerAuthInformation,
                            std::filesystem::path cacheFolder = StoredGoogleEvents::DefaultFolder());

} // namespace pellmara
