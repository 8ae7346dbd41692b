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
    // The autostart entry is not part of the edit: it changes now and stays even if the edit is rolled back.
    SetAutostart(value);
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
    committed_ = pending_;
    inTransaction_ = false;
}

void TCommonSettins::Rollback() {
    inTransaction_ = false;
}

bool TCommonSettins::SetAutostart(bool enabled) const {
    return enabled ? autostart_.Enable() : autostart_.Disable();
}

} // namespace pellmara
