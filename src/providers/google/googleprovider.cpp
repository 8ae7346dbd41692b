#include "providers/google/googleprovider.h"

#include "core/providermessages.h"
#include "model/occurrencemessagewriter.h"
#include "platform/log.h"
#include "settings/calendarentry.h"

#include <algorithm>
#include <utility>

namespace pellmara {
namespace {

// A refresh token works only with the client that issued it: a calendar signed in with the user's own client keeps
// using that one.
OAuthClientSource CalendarClient(const CalendarSettingsMessage& message, const OAuthClientSource& buildClient) {
    if (message.clientid.empty()) {
        return buildClient;
    }
    return [client = OAuthClient{message.clientid, message.clientsecret, {}, kCalendarReadOnlyScope}] {
        return client;
    };
}

} // namespace

GoogleProvider::GoogleProvider(std::shared_ptr<ProviderHost> core, IMainLoop& loop, WorkerThreads& threads,
                         OAuthClientSource authorization, std::filesystem::path cacheFolder)
    : core_(std::move(core))
    , loop_(loop)
    , threads_(threads)
    , authorization_(std::move(authorization))
    , cacheFolder_(std::move(cacheFolder)) {
    GetLog().Debug("Plugin Create");
    alarmTimer_ = loop_.StartTimer(kAlarmCheckInterval, [this] { CheckAlarms(); });
}

GoogleProvider::~GoogleProvider() {
    alarmTimer_.reset();
    alarms_.reset();
    if (worker_) {
        worker_->Terminate();
    }
    events_.reset();
    calendar_.reset();
    GetLog().Debug("Plugin Destroy");
}

void GoogleProvider::ApplySettings(const std::string& settings) {
    GetLog().Debug("Settings: " + MaskSecrets(settings));
    if (settings.empty()) {
        return;
    }
    const CalendarSettingsMessage message = ReadCalendarSettingsMessage(settings);
    calendarId_ = message.calendarid;
    if (worker_) {
        worker_->Terminate();
    }
    worker_ = std::make_shared<TGoogleThreadControl>(loop_.CreateWakeEvent());
    // No interval of 0 minutes: the worker would hammer the server in a tight loop.
    const auto interval = static_cast<std::uint16_t>(
        std::clamp<std::int64_t>(message.updateinterval, kMinUpdateInterval, kMaxUpdateInterval));
    GoogleSyncWorker::Start(
        threads_, loop_, lifetime_.Token(),
        {message.calendarid, message.refreshcode, interval, cacheFolder_, CalendarClient(message, authorization_),
         [this](const std::string& calendarId, const std::string& status) { core_->ReceiveStatus(calendarId, status); },
         [this](const std::string& calendarId, const std::string& refreshToken) {
             core_->ReceiveRefreshToken(calendarId, refreshToken);
         }},
        [this](const std::string& calendarId, TGoogleCache& cache) { HandleGoogleEvent(calendarId, cache); },
        [this](const std::string& calendarId, const std::string& text) { HandleGoogleError(calendarId, text); },
        worker_);
}

void GoogleProvider::Request(const std::string& firstDate, const std::string& lastDate) {
    GetLog().Debug("Request " + firstDate + " - " + lastDate);
    const RequestedDays days{ReadMessageDate(firstDate), ReadMessageDate(lastDate)};
    requestedDays_ = days;
    if (events_) {
        Answer(days);
    }
}

void GoogleProvider::Answer(const RequestedDays& days) {
    const OccurrenceMessageWriter parser(days.First, days.Last, *events_, calendarId_);
    core_->ReceiveEvents(calendarId_, parser.BuildMessages());
}

std::string GoogleProvider::GetEvent(const std::string& eventId, const std::string& originalStart) {
    std::string text = events_ ? events_->GetEventText(eventId, originalStart) : std::string();
    if (text.empty() || !calendar_ || !calendar_->DefaultReminders) {
        return text;
    }
    // An event that keeps the calendar's reminders names none itself; the details show the calendar's, under the
    // name the calendar list gives them.
    nlohmann::ordered_json event = nlohmann::ordered_json::parse(text);
    nlohmann::ordered_json defaults = nlohmann::ordered_json::array();
    for (const auto& reminder : *calendar_->DefaultReminders) {
        defaults.push_back({{"method", reminder->Method}, {"minutes", reminder->Minutes}});
    }
    event["defaultReminders"] = std::move(defaults);
    return event.dump();
}

void GoogleProvider::HandleGoogleEvent(const std::string& /*calendarId*/, TGoogleCache& cache) {
    GetLog().Debug("GoogleProvider._OnGoogleEvent: Enter");
    // Alarms that fell due since the last check are reported by the scheduler that holds them, before it goes.
    ReportDueAlarms();
    if (alarms_) {
        // The new scheduler was built a moment ago on the worker: what the old one has reported is not due again.
        cache.Alarms->TakeDueAlarms(alarms_->ReportedThrough());
    }
    std::swap(calendar_, cache.Calendar);
    GetLog().Debug("GoogleProvider._OnGoogleEvent: 1");
    std::swap(events_, cache.Events);
    std::swap(alarms_, cache.Alarms);
    GetLog().Debug("GoogleProvider._OnGoogleEvent: 2");
    GetLog().Debug("Событий - " + std::to_string(events_->Count()));
    // The days on show get the fetched events at once, not at the next request.
    if (requestedDays_) {
        Answer(*requestedDays_);
    }
    GetLog().Debug("GoogleProvider._OnGoogleEvent: Exit");
}

void GoogleProvider::HandleGoogleError(const std::string& calendarId, const std::string& text) {
    GetLog().Debug("GoogleProvider._OnGoogleError: Enter");
    core_->ReceiveError(calendarId, text);
}

void GoogleProvider::CheckAlarms() {
    if (events_) {
        ReportDueAlarms();
    }
}

void GoogleProvider::ReportDueAlarms() {
    if (!alarms_) {
        return;
    }
    for (const DueAlarm& alarm : alarms_->TakeDueAlarms(loop_.Clock().Now())) {
        core_->ReceiveAlarm(calendarId_, alarm.EventId, alarm.OriginalStart, alarm.AlarmTime, alarm.EventStart);
    }
}

void RegisterGoogleProvider(ProviderRegistry& registry, IMainLoop& loop, WorkerThreads& threads,
                            OAuthClientSource authorization, std::filesystem::path cacheFolder) {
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
