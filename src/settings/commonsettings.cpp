#include "settings/commonsettings.h"

#include <utility>

namespace pellmara {

TCommonSettins::TCommonSettins(Autostart autostart)
    : autostart_(std::move(autostart)) {}

void TCommonSettins::SetFirstDay(std::uint8_t value) {
    Target().firstDay = value;
}

void TCommonSettins::SetLanguage(const std::string& value) {
    Target().language = value;
}

void TCommonSettins::SetStartWithOS(bool value) {
    // Inside an edit the entry waits for Commit: a rolled-back edit must not leave the desktop changed.
    if (!inTransaction_) {
        SetAutostart(value);
    }
    Target().startWithOS = value;
}

void TCommonSettins::SetTransparency(std::uint8_t value) {
    Target().transparency = value;
}

void TCommonSettins::BeginTransaction() {
    pending_ = committed_;
    inTransaction_ = true;
}

void TCommonSettins::Commit() {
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

void TCommonSettins::Rollback() {
    inTransaction_ = false;
}

bool TCommonSettins::SetAutostart(bool enabled) const {
    return enabled ? autostart_.Enable() : autostart_.Disable();
}

} // namespace pellmara
