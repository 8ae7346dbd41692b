#pragma once
// The short sound a reminder pops up with, from the desktop's sound theme, unless the user turned it off.

#include "platform/soundplayer.h"
#include "settings/generaloptions.h"

namespace pellmara {

class ReminderSound {
public:
    // The theme's alarm sound, and the one most themes have where it lacks that.
    static constexpr const char* kAlarmSound = "alarm-clock-elapsed";
    static constexpr const char* kFallbackSound = "message-new-instant";

    // Both are borrowed and outlive the object.
    ReminderSound(SoundPlayer& player, const GeneralOptions& options);

    // Plays kAlarmSound, or kFallbackSound when the theme has no kAlarmSound; nothing when the option is off. Never
    // waits for the sound, and is silent where nothing can play one.
    void Play();

private:
    SoundPlayer& player_;
    const GeneralOptions& options_;
};

} // namespace pellmara
