#pragma once
// The provider of one iCalendar calendar (a file or a subscription). It answers the core at once from the events its
// worker last handed over and reports due reminders from a 20-second timer (see HeldEventsProvider); all of it runs
// on the main thread.

#include "core/providerregistry.h"
#include "platform/mainloop.h"
#include "platform/workerthreads.h"
#include "providers/common/heldeventsprovider.h"
#include "providers/ics/icsstore.h"

#include <filesystem>
#include <memory>
#include <string>

namespace pellmara {

class IcsProvider final : public HeldEventsProvider {
public:
    // Keeps the host until destroyed; its worker runs on a thread that threads owns and keeps a subscription's last
    // good text in storeFolder. The loop must outlive the provider and its worker.
    IcsProvider(std::shared_ptr<ProviderHost> core, MainLoop& loop, WorkerThreads& threads,
                std::filesystem::path storeFolder = IcsStore::DefaultFolder());

    // Takes the calendar id, the source and the interval (held within 1 through 1440 minutes) and starts the worker
    // in place of the running one; the empty text starts none. Throws std::invalid_argument for a text that is not a
    // JSON object.
    void ApplySettings(const std::string& settings) override;

private:
    const std::filesystem::path storeFolder_;
};

// Registers the iCalendar provider for iCalendar calendars, subscriptions keeping their texts in storeFolder; the
// loop and threads must outlive every provider it creates. The texts of calendars no longer configured are removed
// when the providers are loaded.
void RegisterIcsProvider(ProviderRegistry& registry, MainLoop& loop, WorkerThreads& threads,
                         std::filesystem::path storeFolder = IcsStore::DefaultFolder());

} // namespace pellmara
