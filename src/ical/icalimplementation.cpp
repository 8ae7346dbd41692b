/*
 * Serves one iCalendar calendar to the core. ApplySettings starts a worker, which hands each new
 * cache to HandleEvents on the main thread; held_ then keeps the events and answers requests for
 * days or single events. Alarms are reported when a cache arrives and at each tick of a timer.
 * ApplySettings has to come first, since it sets the calendar id that the answers and alarms
 * carry.
 */
#include "ical/icalimplementation.h"

#include "core/pluginmessages.h"
#include "ical/icalsource.h"
#include "ical/icalthread.h"
#include "platform/log.h"
#include "settings/calendarentry.h"

#include <algorithm>
#include <utility>

namespace pellmara {

TICalImpl::TICalImpl(std::shared_ptr<ICoreCalendar> core, IMainLoop& loop, TWorkerThreads& threads,
                     std::filesystem::path storeFolder)
    : core_(std::move(core))
    , loop_(loop)
    , threads_(threads)
    , storeFolder_(std::move(storeFolder)) {
    GetLog().Debug("Plugin Create");
    alarmTimer_ = loop_.StartTimer(kAlarmCheckInterval, [this] { Report(held_.TakeDueAlarms(loop_.Clock().Now())); });
}

TICalImpl::~TICalImpl() {
    // The timer's handler uses held_ and core_ through this, so it is stopped before anything else
    // is taken down.
    alarmTimer_.reset();
    if (worker_) {
        worker_->Terminate();
    }
    GetLog().Debug("Plugin Destroy");
}

void TICalImpl::ApplySettings(const std::string& settings) {
    if (settings.empty()) {
        return;
    }
    const CalendarSettingsMessage message = ReadCalendarSettingsMessage(settings);
    calendarId_ = message.calendarid;
    // The address itself may carry a private key: only its scheme and host are logged.
    GetLog().Debug("Settings: " + calendarId_ + " reads " +
                   (IsSubscriptionSource(message.source) ? AddressForLog(message.source) : message.source));
    // The old worker is told to stop before its control block is replaced, since afterwards it
    // could no longer be reached from here.
    if (worker_) {
        worker_->Terminate();
    }
    worker_ = std::make_shared<TWorkerControl>(loop_.CreateWakeEvent());
    // Clamped as a 64-bit value before narrowing to 16 bits: 65537 narrowed first would turn into
    // 1.
    const auto interval = static_cast<std::uint16_t>(
        std::clamp<std::int64_t>(message.updateinterval, kMinUpdateInterval, kMaxUpdateInterval));
    // The handlers hold a bare this; the receiver token keeps hand-overs from reaching a provider
    // that has gone.
    TICalThread::Start(
        threads_, loop_, lifetime_.Token(),
        {message.calendarid, message.source, interval, storeFolder_,
         [this](const std::string& calendarId, const std::string& status) {
             core_->ReceiveStatus(calendarId, status);
         }},
        [this](const std::string& /*calendarId*/, TProviderCache& cache) { HandleEvents(cache); },
        [this](const std::string& calendarId, const std::string& text) { core_->ReceiveError(calendarId, text); },
        worker_);
}

void TICalImpl::Request(const std::string& firstDate, const std::string& lastDate) {
    const TRequestedDays days{ReadMessageDate(firstDate), ReadMessageDate(lastDate)};
    // Remembered even while no events are held, so that HandleEvents can answer the request when
    // the first cache arrives.
    requestedDays_ = days;
    if (held_.Held()) {
        Answer(days);
    }
}

std::string TICalImpl::GetEvent(const std::string& eventId, const std::string& originalStart) {
    return held_.EventText(eventId, originalStart);
}

void TICalImpl::HandleEvents(TProviderCache& cache) {
    // Replace can return alarms of its own, which are reported before the new events are sent.
    Report(held_.Replace(cache, loop_.Clock().Now()));
    GetLog().Debug(calendarId_ + ": " + std::to_string(held_.Count()) + " events");
    // The days on show get the new events at once, not at the next request.
    if (requestedDays_) {
        Answer(*requestedDays_);
    }
}

void TICalImpl::Answer(const TRequestedDays& days) {
    core_->ReceiveEvents(calendarId_, held_.Messages(days.First, days.Last, calendarId_));
}

void TICalImpl::Report(const std::vector<TAlarmRec>& alarms) {
    for (const TAlarmRec& alarm : alarms) {
        core_->ReceiveAlarm(calendarId_, alarm.EventId, alarm.OriginalStart, alarm.AlarmTime, alarm.EventStart);
    }
}

void RegisterICalendarProvider(TPluginRegistry& registry, IMainLoop& loop, TWorkerThreads& threads,
                               std::filesystem::path storeFolder) {
    // The registered factory refers to loop and threads, which must outlive its use, but has its
    // own copy of the folder.
    registry.Register(
        TCalendarType::ICalendar,
        [&loop, &threads, storeFolder](std::shared_ptr<ICoreCalendar> host) {
            return std::make_shared<TICalImpl>(std::move(host), loop, threads, storeFolder);
        },
        [storeFolder](const std::vector<std::string>& calendarIds) { TICalStore(storeFolder).KeepOnly(calendarIds); });
}

} // namespace pellmara
