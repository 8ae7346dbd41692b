#include "settings/generaloptions.h"

#include <utility>

namespace pellmara {

GeneralOptions::GeneralOptions(Autostart autostart)
    : autostart_(std::move(autostart)) {}

void GeneralOptions::SetFirstDay(std::uint8_t value) {
    Target().firstDay = value;
}

void GeneralOptions::SetLanguage(const std::string& value) {
    Target().language = value;
}

void GeneralOptions::SetStartWithOS(bool value) {
    // Inside an edit the entry waits for Commit: a rolled-back edit must not leave the desktop changed.
    if (!inTransaction_) {
        SetAutostart(value);
    }
    Target().startWithOS = value;
}

void GeneralOptions::SetOpacity(std::uint8_t value) {
    Target().opacity = value;
}

void GeneralOptions::SetReminderSound(bool value) {
    Target().reminderSound = value;
}

void GeneralOptions::SetDesktopNotifications(bool value) {
    Target().desktopNotifications = value;
}

void GeneralOptions::SetShowWeekNumbers(bool value) {
    Target().showWeekNumbers = value;
}

void GeneralOptions::BeginTransaction() {
    pending_ = committed_;
    inTransaction_ = true;
}

void GeneralOptions::Commit() {
    // Outside an edit the pending copy is stale (or empty): committing it would overwrite the options.
    if (!inTransaction_) {
        return;
    }
    const bool autostartChanged = pending_.startWithOS != committed_.startWithOS;
    committed_ = pending_;
    inTransaction_ = false;
    if (autostartChanged) {
        SetAutostart(committed_.startWithOS);
    }
}

void GeneralOptions::Rollback() {
    inTransaction_ = false;
}

bool GeneralOptions::SetAutostart(bool enabled) const {
    return enabled ? autostart_.Enable() : autostart_.Disable();
}

} // namespace pellmara
