#pragma once
// Plays the sounds of the desktop's sound theme, named by their event ids ("alarm-clock-elapsed").

#include <string>

namespace pellmara {

enum class SoundResult {
    Played,     // started; it plays on while the caller goes on
    Missing,    // the theme has no sound of that id
    Unavailable // nothing can play it: no sound server, no device
};

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Starts the sound and returns without waiting for it to end.
    virtual SoundResult PlayEvent(const std::string& eventId) = 0;
};

} // namespace pellmara
