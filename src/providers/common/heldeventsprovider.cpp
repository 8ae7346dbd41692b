/*
 * Connects a worker's caches to the host. A hand-over or a timer tick takes due alarms from the
 * held events and reports them; a request or a hand-over sends the occurrences of the remembered
 * days. Both go out under the id that NextWorker stored last.
 */
#include "providers/common/heldeventsprovider.h"

#include "core/providermessages.h"
#include "platform/log.h"
#include "settings/calendarentry.h"

#include <algorithm>
#include <utility>

namespace pellmara {

HeldEventsProvider::HeldEventsProvider(std::shared_ptr<ProviderHost> host, MainLoop& loop, WorkerThreads& threads)
    : host_(std::move(host))
    , loop_(loop)
    , threads_(threads) {
    GetLog().Debug("Plugin Create");
    alarmTimer_ = loop_.StartTimer(kAlarmCheckInterval, [this] { CheckAlarms(); });
}

HeldEventsProvider::~HeldEventsProvider() {
    // The timer's callback uses this object, so it stops before anything else is torn down.
    alarmTimer_.reset();
    if (worker_) {
        worker_->Terminate();
    }
    GetLog().Debug("Plugin Destroy");
}

std::shared_ptr<WorkerControl> HeldEventsProvider::NextWorker(const std::string& calendarId) {
    calendarId_ = calendarId;
    if (worker_) {
        // The old worker is told to stop before its control block is replaced, as this is the last
        // moment the provider can reach it.
        worker_->Terminate();
    }
    worker_ = std::make_shared<WorkerControl>(loop_.CreateWakeEvent());
    return worker_;
}

std::uint16_t HeldEventsProvider::UpdateInterval(const CalendarSettingsMessage& message) {
    // Clamping happens in 64 bits before the narrowing: 65536 cast first would wrap to 0, whereas
    // here it becomes kMaxUpdateInterval.
    return static_cast<std::uint16_t>(
        std::clamp<std::int64_t>(message.updateinterval, kMinUpdateInterval, kMaxUpdateInterval));
}

void HeldEventsProvider::Request(const std::string& firstDate, const std::string& lastDate) {
    GetLog().Debug("Request " + firstDate + " - " + lastDate);
    // Both dates are converted before anything is stored, so a bad text throws and leaves the days
    // remembered earlier in place.
    const RequestedDays days{ReadMessageDate(firstDate), ReadMessageDate(lastDate)};
    requestedDays_ = days;
    if (held_.Held()) {
        Answer(days);
    }
}

std::optional<EventDetails> HeldEventsProvider::GetEvent(const std::string& eventId, const std::string& originalStart) {
    return held_.Details(eventId, originalStart);
}

void HeldEventsProvider::CheckAlarms() {
    Report(held_.TakeDueAlarms(loop_.Clock().Now()));
}

void HeldEventsProvider::HandOver(ProviderCache& fresh) {
    // Alarms that fell due since the last check are reported by the scheduler that holds them, before it goes.
    Report(held_.Replace(fresh, loop_.Clock().Now()));
    GetLog().Debug(calendarId_ + ": " + std::to_string(held_.Count()) + " events handed over");
    // The days on show get the new events at once, not at the next request.
    if (requestedDays_) {
        Answer(*requestedDays_);
    }
}

void HeldEventsProvider::Answer(const RequestedDays& days) {
    host_->ReceiveEvents(calendarId_, held_.Occurrences(days.First, days.Last, calendarId_));
}

void HeldEventsProvider::Report(const std::vector<DueAlarm>& alarms) {
    if (!alarms.empty()) {
        host_->ReceiveAlarms(calendarId_, alarms);
    }
}

} // namespace pellmara
