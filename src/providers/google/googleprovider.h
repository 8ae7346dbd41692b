#pragma once
// The provider of one Google calendar. It answers the core at once from its cache, which only its worker's
// hand-overs replace, and reports due reminders from a 20-second timer; all of it runs on the main thread.

#include "core/calendarprovider.h"
#include "core/providerregistry.h"
#include "providers/google/googlesyncworker.h"
#include "platform/mainloop.h"

#include <memory>
#include <optional>
#include <string>

namespace pellmara {

class GoogleProvider final : public CalendarProvider {
public:
    static constexpr std::chrono::milliseconds kAlarmCheckInterval{20000};

    // Keeps the host until destroyed; its worker runs on a thread that threads owns, takes its OAuth client settings
    // from authorization and stores the events in cacheFolder. The loop must outlive the provider and its worker.
    GoogleProvider(std::shared_ptr<ProviderHost> core, IMainLoop& loop, WorkerThreads& threads,
                OAuthClientSource authorization = BuildWorkerAuthInformation,
                std::filesystem::path cacheFolder = StoredGoogleEvents::DefaultFolder());
    // Stops the timer, drops the cache and signals the worker without waiting for it.
    ~GoogleProvider() override;
    GoogleProvider(const GoogleProvider&) = delete;
    GoogleProvider& operator=(const GoogleProvider&) = delete;

    // Answers with ReceiveEvents before returning once events (stored or fetched) have been handed over; before
    // that, only remembers the days. Every later hand-over answers the last days asked for again. Throws
    // std::invalid_argument for a date text that does not convert.
    void Request(const std::string& firstDate, const std::string& lastDate) override;
    // Takes the calendar, refresh token, interval (17 minutes when absent, at least 1) and the calendar's own OAuth
    // client, if it has one, and starts the worker; the empty text starts none. Each pass reports its outcome as a
    // status (a refresh token refused for good ends the worker as kSignInNeededStatus); a rotated refresh token
    // reaches the host at once. Throws
    // std::invalid_argument for a text that is not a JSON object.
    void ApplySettings(const std::string& settings) override;
    std::string GetInfo() override { return "Not Implemented"; }
    std::string GetEvent(const std::string& eventId, const std::string& originalStart) override;
    std::string GetId() override { return calendarId_; }

    // Run by the worker's hand-over on the main thread: reports the due alarms of the current scheduler, then takes
    // the fetched cache, leaving the previous one to the worker.
    void HandleGoogleEvent(const std::string& calendarId, TGoogleCache& cache);

private:
    struct RequestedDays {
        TDateTime First = 0;
        TDateTime Last = 0;
    };

    void Answer(const RequestedDays& days);
    void HandleGoogleError(const std::string& calendarId, const std::string& text);
    void CheckAlarms();
    void ReportDueAlarms();

    std::shared_ptr<ProviderHost> core_;
    IMainLoop& loop_;
    WorkerThreads& threads_;
    const OAuthClientSource authorization_;
    const std::filesystem::path cacheFolder_;
    std::string calendarId_;
    std::shared_ptr<TGoogleThreadControl> worker_;
    std::unique_ptr<JsonEventList> events_;
    std::unique_ptr<GoogleCalendar> calendar_;
    std::unique_ptr<ITimer> alarmTimer_;
    std::unique_ptr<AlarmScheduler> alarms_;
    std::optional<RequestedDays> requestedDays_;
    ReceiverLifetime lifetime_;
};

// Registers the Google provider for Google calendars, its events stored in cacheFolder; the loop and threads must
// outlive every provider it creates, and threads owns their workers. The stored events of a calendar no longer
// configured are removed when the providers are loaded.
void RegisterGoogleProvider(ProviderRegistry& registry, IMainLoop& loop, WorkerThreads& threads,
                            OAuthClientSource authorization = BuildWorkerAuthInformation,
                            std::filesystem::path cacheFolder = StoredGoogleEvents::DefaultFolder());

} // namespace pellmara
