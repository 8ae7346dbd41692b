#pragma once
// The theme's sounds through libcanberra, which finds them by the freedesktop sound theme rules and plays them
// through the desktop's sound server.

#include "platform/soundplayer.h"

#include <memory>
#include <string>

struct ca_context;

namespace pellmara {

class CanberraSoundPlayer final : public SoundPlayer {
public:
    // applicationName names the program to the sound server (its volume slider).
    explicit CanberraSoundPlayer(std::string applicationName);
    ~CanberraSoundPlayer() override;
    CanberraSoundPlayer(const CanberraSoundPlayer&) = delete;
    CanberraSoundPlayer& operator=(const CanberraSoundPlayer&) = delete;

    // Opens the connection on first use; a failure is logged at debug level only, since a machine without sound is
    // no fault.
    SoundResult PlayEvent(const std::string& eventId) override;

private:
    struct ContextDeleter {
        void operator()(ca_context* context) const;
    };

    std::string applicationName_;
    std::unique_ptr<ca_context, ContextDeleter> context_;
};

} // namespace pellmara
