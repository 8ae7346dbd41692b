/*
 * Plays a theme sound by its event id over one libcanberra connection, made at the first call and
 * kept for later ones. A sound the theme lacks leaves the connection in place, so a caller can try
 * another id at once; other play errors drop it.
 */
#include "platform/canberrasoundplayer.h"

#include "platform/log.h"

#include <canberra.h>

namespace pellmara {

void CanberraSoundPlayer::ContextDeleter::operator()(ca_context* context) const {
    ca_context_destroy(context);
}

CanberraSoundPlayer::CanberraSoundPlayer(std::string applicationName)
    : applicationName_(std::move(applicationName)) {}

CanberraSoundPlayer::~CanberraSoundPlayer() = default;

SoundResult CanberraSoundPlayer::PlayEvent(const std::string& eventId) {
    if (!context_) {
        ca_context* created = nullptr;
        // On failure context_ stays empty, so the next call tries to connect again.
        if (const int error = ca_context_create(&created); error != CA_SUCCESS) {
            GetLog().Debug(std::string("no sound: ") + ca_strerror(error));
            return SoundResult::Unavailable;
        }
        context_.reset(created);
        ca_context_change_props(created, CA_PROP_APPLICATION_NAME, applicationName_.c_str(), nullptr);
    }
    // Returns without waiting for the sound to end; the null pointer closes the list of
    // properties.
    const int result = ca_context_play(context_.get(), 0, CA_PROP_EVENT_ID, eventId.c_str(), nullptr);
    if (result == CA_SUCCESS) {
        return SoundResult::Played;
    }
    GetLog().Debug("sound " + eventId + " not played: " + ca_strerror(result));
    if (result == CA_ERROR_NOTFOUND) {
        return SoundResult::Missing;
    }
    // The next reminder tries a fresh connection: the sound server may have come up meanwhile.
    context_.reset();
    return SoundResult::Unavailable;
}

} // namespace pellmara
