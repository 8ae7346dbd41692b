#include "providers/ics/icsprovider.h"

#include "core/providermessages.h"
#include "providers/ics/icssource.h"
#include "providers/ics/icssyncworker.h"
#include "platform/log.h"
#include "settings/calendarentry.h"

#include <algorithm>
#include <utility>

namespace pellmara {

IcsProvider::IcsProvider(std::shared_ptr<ProviderHost> core, IMainLoop& loop, WorkerThreads& threads,
                     std::filesystem::path storeFolder)
    : core_(std::move(core))
    , loop_(loop)
    , threads_(threads)
    , storeFolder_(std::move(storeFolder)) {
    GetLog().Debug("Plugin Create");
    alarmTimer_ = loop_.StartTimer(kAlarmCheckInterval, [this] { Report(held_.TakeDueAlarms(loop_.Clock().Now())); });
}

IcsProvider::~IcsProvider() {
    alarmTimer_.reset();
    if (worker_) {
        worker_->Terminate();
    }
    GetLog().Debug("Plugin Destroy");
}

void IcsProvider::ApplySettings(const std::string& settings) {
    if (settings.empty()) {
        return;
    }
    const CalendarSettingsMessage message = ReadCalendarSettingsMessage(settings);
    calendarId_ = message.calendarid;
    // The address itself may carry a private key: only its scheme and host are logged.
    GetLog().Debug("Settings: " + calendarId_ + " reads " +
                   (IsSubscriptionSource(message.source) ? AddressForLog(message.source) : message.source));
    if (worker_) {
        worker_->Terminate();
    }
    worker_ = std::make_shared<WorkerControl>(loop_.CreateWakeEvent());
    const auto interval = static_cast<std::uint16_t>(
        std::clamp<std::int64_t>(message.updateinterval, kMinUpdateInterval, kMaxUpdateInterval));
    IcsSyncWorker::Start(
        threads_, loop_, lifetime_.Token(),
        {message.calendarid, message.source, interval, storeFolder_,
         [this](const std::string& calendarId, const std::string& status) {
             core_->ReceiveStatus(calendarId, status);
         }},
        [this](const std::string& /*calendarId*/, ProviderCache& cache) { HandleEvents(cache); },
        [this](const std::string& calendarId, const std::string& text) { core_->ReceiveError(calendarId, text); },
        worker_);
}

void IcsProvider::Request(const std::string& firstDate, const std::string& lastDate) {
    const RequestedDays days{ReadMessageDate(firstDate), ReadMessageDate(lastDate)};
    requestedDays_ = days;
    if (held_.Held()) {
        Answer(days);
    }
}

std::string IcsProvider::GetEvent(const std::string& eventId, const std::string& originalStart) {
    return held_.EventText(eventId, originalStart);
}

void IcsProvider::HandleEvents(ProviderCache& cache) {
    Report(held_.Replace(cache, loop_.Clock().Now()));
    GetLog().Debug(calendarId_ + ": " + std::to_string(held_.Count()) + " events");
    // The days on show get the new events at once, not at the next request.
    if (requestedDays_) {
        Answer(*requestedDays_);
    }
}

void IcsProvider::Answer(const RequestedDays& days) {
    core_->ReceiveEvents(calendarId_, held_.Messages(days.First, days.Last, calendarId_));
}

void IcsProvider::Report(const std::vector<DueAlarm>& alarms) {
    for (const DueAlarm& alarm : alarms) {
        core_->ReceiveAlarm(calendarId_, alarm.EventId, alarm.OriginalStart, alarm.AlarmTime, alarm.EventStart);
    }
}

void RegisterIcsProvider(ProviderRegistry& registry, IMainLoop& loop, WorkerThreads& threads,
                               std::filesystem::path storeFolder) {
    registry.Register(
        CalendarType::ICalendar,
        [&loop, &threads, storeFolder](std::shared_ptr<ProviderHost> host) {
            return std::make_shared<IcsProvider>(std::move(host), loop, threads, storeFolder);
        },
        [storeFolder](const std::vector<std::string>& calendarIds) { IcsStore(storeFolder).KeepOnly(calendarIds); });
}

} // namespace pellmara
