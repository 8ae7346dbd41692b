/*
 * Decides from three environment variables which display platform Qt should use, and whether a
 * display can be expected at all. The decisions work on a SessionDisplays value alone; only
 * ReadSessionDisplays and AskForDisplayPlatform touch the environment.
 */
#include "app/displayplatform.h"

#include "platform/log.h"

#include <cstdlib>

namespace pellmara {

namespace {

std::optional<std::string> Variable(const char* name) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset, so the callers need to test only for presence.
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

} // namespace

DisplayPlatformChoice ChooseDisplayPlatform(const SessionDisplays& session) {
    if (!session.waylandDisplay || session.qtPlatform) {
        return DisplayPlatformChoice::QtDefault;
    }
    return session.x11Display ? DisplayPlatformChoice::XWayland : DisplayPlatformChoice::WaylandWithoutX;
}

SessionDisplays ReadSessionDisplays() {
    return {Variable("WAYLAND_DISPLAY"), Variable("DISPLAY"), Variable("QT_QPA_PLATFORM")};
}

bool HasDisplay(const SessionDisplays& session) {
    if (session.waylandDisplay || session.x11Display) {
        return true;
    }
    if (!session.qtPlatform) {
        return false;
    }
    // "name:options", or a list of names tried in turn ("wayland;xcb"): the first decides.
    const std::string& platform = *session.qtPlatform;
    // "wayland;xcb" gives "wayland" and so false; "offscreen" has no separator, is taken whole and
    // gives true. The prefix test also covers variants such as "wayland-egl".
    const std::string first = platform.substr(0, platform.find_first_of(":;"));
    return first != "xcb" && !first.starts_with("wayland");
}

void AskForDisplayPlatform() {
    const SessionDisplays session = ReadSessionDisplays();
    switch (ChooseDisplayPlatform(session)) {
    case DisplayPlatformChoice::QtDefault:
        break;
    case DisplayPlatformChoice::XWayland:
        // The overwrite flag of 1 matters: QT_QPA_PLATFORM may exist but be empty, which was read
        // as absent, and 0 would leave it empty.
        if (::setenv("QT_QPA_PLATFORM", "xcb", 1) != 0) {
            GetLog().Warning("cannot set QT_QPA_PLATFORM=xcb; Qt chooses the display platform");
            break;
        }
        // Both optionals hold a value here, since XWayland is chosen only when both displays are
        // set.
        GetLog().Info("Wayland session (WAYLAND_DISPLAY=" + *session.waylandDisplay +
                      "): running through XWayland on DISPLAY=" + *session.x11Display +
                      " (QT_QPA_PLATFORM=xcb), so the windows can place themselves beside the panel");
        break;
    case DisplayPlatformChoice::WaylandWithoutX:
        GetLog().Warning("Wayland session without XWayland (DISPLAY is unset): the calendar and the popups cannot "
                         "place themselves beside the panel");
        break;
    }
}

} // namespace pellmara
