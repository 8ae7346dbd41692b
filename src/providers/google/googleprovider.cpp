/*
 * Turns a calendar's settings into a running sync worker and completes event details with the
 * calendar's default reminders. ApplySettings starts the worker with callbacks that bring
 * statuses, rotated refresh tokens, errors and event caches back to the provider; GetEvent answers
 * from what was handed over. Registration gives the registry a factory for providers and a
 * clean-up of stored events, both using the same cache folder.
 */
#include "providers/google/googleprovider.h"

#include "core/providermessages.h"
#include "platform/log.h"
#include "settings/calendarentry.h"

#include <utility>

namespace pellmara {
namespace {

// A refresh token works only with the client that issued it: a calendar signed in with the user's own client keeps
// using that one.
OAuthClientSource CalendarClient(const CalendarSettingsMessage& message, const OAuthClientSource& buildClient) {
    if (message.clientid.empty()) {
        return buildClient;
    }
    // The lambda owns a copy of the client, so it outlives the message. The redirect URI stays
    // empty because a token refresh sends none.
    return
        [client = OAuthClient{message.clientid, message.clientsecret, {}, kCalendarReadOnlyScope}] { return client; };
}

} // namespace

GoogleProvider::GoogleProvider(std::shared_ptr<ProviderHost> core, MainLoop& loop, WorkerThreads& threads,
                               OAuthClientSource authorization, std::filesystem::path cacheFolder)
    : HeldEventsProvider(std::move(core), loop, threads)
    , authorization_(std::move(authorization))
    , cacheFolder_(std::move(cacheFolder)) {}

void GoogleProvider::ApplySettings(const std::string& settings) {
    GetLog().Debug("Settings: " + MaskSecrets(settings));
    if (settings.empty()) {
        return;
    }
    const CalendarSettingsMessage message = ReadCalendarSettingsMessage(settings);
    // Taken only after the settings were read: a text that makes the reader throw does not get as
    // far as replacing the running worker.
    std::shared_ptr<WorkerControl> control = NextWorker(message.calendarid);
    // The callbacks hold a plain this, so they must not run once the provider is destroyed.
    GoogleSyncWorker::Start(
        Threads(), Loop(), Receiver(),
        {message.calendarid, message.refreshcode, UpdateInterval(message), cacheFolder_,
         CalendarClient(message, authorization_),
         [this](const std::string& calendarId, const std::string& status) { Host().ReceiveStatus(calendarId, status); },
         [this](const std::string& calendarId, const std::string& refreshToken) {
             Host().ReceiveRefreshToken(calendarId, refreshToken);
         },
         // Google calendars keep their own default reminders: only muting applies.
         ReminderPolicy(std::nullopt, message.mutereminders)},
        [this](const std::string& /*calendarId*/, ProviderCache& cache) { HandOver(cache); },
        [this](const std::string& calendarId, const std::string& text) { Host().ReceiveError(calendarId, text); },
        std::move(control));
}

std::optional<EventDetails> GoogleProvider::GetEvent(const std::string& eventId, const std::string& originalStart) {
    std::optional<EventDetails> details = HeldEventsProvider::GetEvent(eventId, originalStart);
    const CalendarInfo* calendar = Held().Calendar();
    // An unknown event, a missing calendar or one that names no default reminders leaves the
    // details as they were. Otherwise defaults of 10 and 30 minutes add 10 and 30 to
    // CalendarReminders, also for an event with reminders of its own.
    if (!details || calendar == nullptr || !calendar->DefaultReminders) {
        return details;
    }
    // An event that keeps the calendar's reminders names none itself; the details show the calendar's.
    for (const auto& reminder : *calendar->DefaultReminders) {
        details->CalendarReminders.push_back(reminder->Minutes);
    }
    return details;
}

void RegisterGoogleProvider(ProviderRegistry& registry, MainLoop& loop, WorkerThreads& threads,
                            OAuthClientSource authorization, std::filesystem::path cacheFolder) {
    // Both lambdas outlive this call: they copy the authorization and the folder, but hold loop
    // and threads by reference. The factory can run many times, so it copies its captures into
    // each provider instead of moving them.
    registry.Register(
        CalendarType::Google,
        [&loop, &threads, authorization, cacheFolder](std::shared_ptr<ProviderHost> host) {
            return std::make_shared<GoogleProvider>(std::move(host), loop, threads, authorization, cacheFolder);
        },
        [cacheFolder](const std::vector<std::string>& calendarIds) {
            StoredGoogleEvents(cacheFolder).KeepOnly(calendarIds);
        });
}

} // namespace pellmara
