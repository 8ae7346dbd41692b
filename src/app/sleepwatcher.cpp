/*
 * Subscribes to the login manager's sleep signal for the lifetime of the object and passes on the
 * wake-ups alone.
 */
#include "app/sleepwatcher.h"

#include "platform/log.h"

#include <utility>

namespace pellmara {

SleepWatcher::SleepWatcher(QDBusConnection bus, std::function<void()> woken)
    : bus_(std::move(bus))
    , woken_(std::move(woken)) {
    if (!bus_.isConnected()) {
        return;
    }
    if (!bus_.connect(kService, kPath, kInterface, "PrepareForSleep", this, SLOT(PrepareForSleep(bool)))) {
        GetLog().Info("no word of the login manager on suspend and resume");
    }
}

SleepWatcher::~SleepWatcher() {
    if (bus_.isConnected()) {
        bus_.disconnect(kService, kPath, kInterface, "PrepareForSleep", this, SLOT(PrepareForSleep(bool)));
    }
}

void SleepWatcher::PrepareForSleep(bool sleeping) {
    // The signal comes twice per sleep: true before suspending, false after resuming.
    if (!sleeping) {
        woken_();
    }
}

} // namespace pellmara
