/*
 * Checks two decisions made from the display values of a session: which platform choice to take,
 * and whether a display can be opened at all. Both run a table in which the row holds the whole
 * session, so the tests set no environment variables.
 */
#include "app/displayplatform.h"

#include <gtest/gtest.h>

namespace pellmara {
namespace {

using Choice = DisplayPlatformChoice;

struct SessionCase {
    const char* name;
    SessionDisplays session;
    Choice choice;
};

void PrintTo(const SessionCase& row, std::ostream* out) {
    *out << row.name;
}

class DisplayPlatform : public testing::TestWithParam<SessionCase> {};

TEST_P(DisplayPlatform, IsChosenFromTheSession) {
    EXPECT_EQ(ChooseDisplayPlatform(GetParam().session), GetParam().choice);
}

// A session lists the Wayland display, the X display and the platform the user chose, in that
// order, with nullopt for one that is not set. A user's choice gives QtDefault in these rows even
// where X is absent.
const SessionCase kSessions[] = {
    {"X11Session", {std::nullopt, ":0", std::nullopt}, Choice::QtDefault},
    {"WaylandWithXWayland", {"wayland-0", ":0", std::nullopt}, Choice::XWayland},
    {"WaylandWithoutXWayland", {"wayland-0", std::nullopt, std::nullopt}, Choice::WaylandWithoutX},
    {"UserChoseWayland", {"wayland-0", ":0", "wayland"}, Choice::QtDefault},
    {"UserChoseXcb", {"wayland-0", ":0", "xcb"}, Choice::QtDefault},
    {"UserChoseOffscreenWithoutX", {"wayland-0", std::nullopt, "offscreen"}, Choice::QtDefault},
    {"NoDisplayAtAll", {std::nullopt, std::nullopt, std::nullopt}, Choice::QtDefault},
};

INSTANTIATE_TEST_SUITE_P(Wayland, DisplayPlatform, testing::ValuesIn(kSessions),
                         [](const auto& info) { return info.param.name; });

struct DisplayCase {
    const char* name;
    SessionDisplays session;
    bool found;
};

void PrintTo(const DisplayCase& row, std::ostream* out) {
    *out << row.name;
}

class DisplayFound : public testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayFound, OnlyWhereQtCanOpenOne) {
    EXPECT_EQ(HasDisplay(GetParam().session), GetParam().found);
}

// Without a display, offscreen and vnc are found while xcb and the wayland names are not. The
// platform text is not compared as a whole: "vnc:size=800x600" still counts as vnc, and the list
// "wayland;xcb" fails like its members.
const DisplayCase kDisplays[] = {
    {"X11", {std::nullopt, ":0", std::nullopt}, true},
    {"Wayland", {"wayland-0", std::nullopt, std::nullopt}, true},
    {"Nothing", {std::nullopt, std::nullopt, std::nullopt}, false},
    {"Offscreen", {std::nullopt, std::nullopt, "offscreen"}, true},
    {"VncWithOptions", {std::nullopt, std::nullopt, "vnc:size=800x600"}, true},
    {"XcbWithoutDisplay", {std::nullopt, std::nullopt, "xcb"}, false},
    {"WaylandListWithoutDisplay", {std::nullopt, std::nullopt, "wayland;xcb"}, false},
    {"WaylandEglWithoutDisplay", {std::nullopt, std::nullopt, "wayland-egl"}, false},
};

INSTANTIATE_TEST_SUITE_P(Sessions, DisplayFound, testing::ValuesIn(kDisplays),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace pellmara
