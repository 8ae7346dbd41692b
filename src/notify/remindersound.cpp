/*
 * Plays the alarm sound if the option, read afresh at each call, is on; only Missing leads to the
 * fallback, Unavailable does not.
 */
#include "notify/remindersound.h"

namespace pellmara {

ReminderSound::ReminderSound(SoundPlayer& player, const GeneralOptions& options)
    : player_(player)
    , options_(options) {}

void ReminderSound::Play() {
    if (!options_.ReminderSound()) {
        return;
    }
    if (player_.PlayEvent(kAlarmSound) == SoundResult::Missing) {
        player_.PlayEvent(kFallbackSound);
    }
}

} // namespace pellmara
