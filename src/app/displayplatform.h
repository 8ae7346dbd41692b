#pragma once
// The display platform the program asks Qt for. It places its own windows beside the panel, which Wayland does not
// allow a client to do; through XWayland (Qt's xcb platform) it can.

#include <optional>
#include <string>

namespace pellmara {

// The variables of the session that decide, each absent when unset or empty.
struct SessionDisplays {
    std::optional<std::string> waylandDisplay; // WAYLAND_DISPLAY
    std::optional<std::string> x11Display;     // DISPLAY: XWayland (or an X server) is there
    std::optional<std::string> qtPlatform;     // QT_QPA_PLATFORM: the user's own choice
};

enum class DisplayPlatformChoice {
    QtDefault,       // no Wayland session, or the user chose a platform
    XWayland,        // ask for xcb
    WaylandWithoutX, // Wayland without XWayland: Qt's choice, and the windows cannot place themselves
};

DisplayPlatformChoice ChooseDisplayPlatform(const SessionDisplays& session);

// The session's variables from the environment.
SessionDisplays ReadSessionDisplays();

// Whether Qt can be expected to find a display: a Wayland or X display, or a chosen platform that needs neither
// ("offscreen", "vnc", …; "xcb" still needs DISPLAY, "wayland" WAYLAND_DISPLAY). Without one, making the application
// object would end the process with a core dump.
bool HasDisplay(const SessionDisplays& session);

// Reads the session from the environment and, when XWayland is the choice, sets QT_QPA_PLATFORM=xcb for the
// application object about to be made; logs what it chose. Call before the application object exists.
void AskForDisplayPlatform();

} // namespace pellmara
