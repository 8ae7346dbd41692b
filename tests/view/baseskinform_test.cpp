/*
 * Checks how a skinned window fades, paints and snaps to screen edges. The fade arithmetic and the
 * snapping geometry are first tested as plain functions, then through a real SkinnedWindow. Fade
 * ticks are made by calling AdvanceFade by hand, so no test waits for the timer. The window tests
 * need a running Qt application with a primary screen.
 */
#include "view/screengeometry.h"
#include "view/skinnedwindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace pellmara {
namespace {

// Feeds each step's result into the next, as the timer would, and collects the values up to and
// including the finishing one. The longest fade here takes 13 steps, so 40 is a limit that only a
// fade without an end reaches. Both values must fit 0 to 255 because of the casts.
std::vector<int> FadeFrom(int fade, int target) {
    std::vector<int> steps;
    for (int tick = 0; tick < 40; ++tick) {
        const FadeFrame step = NextFadeStep(static_cast<std::uint8_t>(fade), static_cast<std::uint8_t>(target));
        fade = step.FadeAlpha;
        steps.push_back(fade);
        if (step.Finished) {
            return steps;
        }
    }
    ADD_FAILURE() << "the fade never ended";
    return steps;
}

// A step that would reach or pass the target takes the target instead: 240 + 20 is 260, so 255
// follows, and 120 + 20 gives 127. From 250 the sum is 270, which in eight bits would wrap round
// to 14; the case demands 255.
TEST(FadeStep, RisesByTwentyThenTakesTheTarget) {
    EXPECT_EQ(FadeFrom(0, 255), (std::vector<int>{20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 220, 240, 255}));
    EXPECT_EQ(FadeFrom(0, 127), (std::vector<int>{20, 40, 60, 80, 100, 120, 127}));
    EXPECT_EQ(FadeFrom(0, 20), (std::vector<int>{20}));
    EXPECT_EQ(FadeFrom(250, 255), (std::vector<int>{255}));
}

// Falling has no such stop above zero: 100 goes 80, 60, 40, 20, passing 30, and the next step up
// would be 40, so it lands on 30. From 15 a step down would be -5, and the target 5 is taken at
// once.
TEST(FadeStep, FallsPastTheTargetOnceThenRisesOntoIt) {
    EXPECT_EQ(FadeFrom(100, 30), (std::vector<int>{80, 60, 40, 20, 30}));
    EXPECT_EQ(FadeFrom(15, 5), (std::vector<int>{5}));
}

// Without this a fade towards 0 from 0 would tick for ever.
TEST(FadeStep, AFadeOnItsTargetEnds) {
    EXPECT_EQ(NextFadeStep(0, 0), (FadeFrame{0, true}));
    EXPECT_EQ(NextFadeStep(128, 128), (FadeFrame{128, true}));
}

// Runs the fade timer's ticks by hand and records the opacity of each push.
std::vector<int> RunFade(SkinnedWindow& form) {
    std::vector<int> shown;
    // Relies on AdvanceFade to stop the timer at the target. The limit of 40 keeps a fade that
    // does not stop from hanging the test; the overlong list then fails the comparison. An
    // inactive timer gives an empty list.
    while (form.FadeTimer.isActive() && shown.size() < 40) {
        form.AdvanceFade();
        shown.push_back(form.ShownAlpha());
    }
    return shown;
}

// Thirteen ticks at 100 ms make a fade of 1.3 seconds. A new window starts at opacity 0, so it is
// invisible until SetAlpha is called.
TEST(BaseSkinForm, FadesInToOpaqueInThirteenTicks) {
    SkinnedWindow form;
    EXPECT_EQ(form.ShownAlpha(), 0);
    EXPECT_EQ(form.FadeTimer.interval(), 100);
    form.SetAlpha(255);
    EXPECT_TRUE(form.FadeTimer.isActive());
    EXPECT_EQ(RunFade(form), (std::vector<int>{20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 220, 240, 255}));
    EXPECT_FALSE(form.FadeTimer.isActive());
}

TEST(BaseSkinForm, SetAlphaWithTheCurrentTargetStartsNothing) {
    SkinnedWindow form;
    form.SetAlpha(128);
    RunFade(form);
    ASSERT_EQ(form.ShownAlpha(), 128);
    form.SetAlpha(128);
    EXPECT_FALSE(form.FadeTimer.isActive());
    EXPECT_EQ(form.ShownAlpha(), 128);
}

// The list begins with 20, not with 235: the window drops to 0 and rises again instead of falling
// from 255 to 127.
TEST(BaseSkinForm, ANewTargetRestartsTheFadeFromTransparent) {
    SkinnedWindow form;
    form.SetAlpha(255);
    RunFade(form);
    form.SetAlpha(127);
    EXPECT_EQ(RunFade(form), (std::vector<int>{20, 40, 60, 80, 100, 120, 127}));
}

TEST(BaseSkinForm, IsAFramelessTranslucentToolWindowOnTop) {
    SkinnedWindow form;
    const Qt::WindowFlags flags = form.windowFlags();
    // The window type is a value spread over several bits, so it is compared under the mask; the
    // hints below are single flags.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool); // tool windows stay off the taskbar and the task switcher
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(form.testAttribute(Qt::WA_TranslucentBackground));
}

TEST(BaseSkinForm, ShowsBufferWithItsAlphaScaledByTheShownOpacity) {
    SkinnedWindow form;
    form.Buffer = QImage(30, 20, QImage::Format_ARGB32_Premultiplied);
    form.Buffer.fill(Qt::transparent);
    form.Buffer.setPixel(5, 5, qRgba(255, 0, 0, 255));
    // setPixel stores the value as it is, and this format expects colours already multiplied by
    // alpha: blue 255 at alpha 128 becomes 128. The opaque red pixel is the same either way.
    form.Buffer.setPixel(6, 5, qPremultiply(qRgba(0, 0, 255, 128)));
    form.SetAlpha(255);
    RunFade(form);
    EXPECT_EQ(form.size(), QSize(30, 20));
    EXPECT_EQ(form.WindowSize(), QSize(30, 20));
    // Converted to the format without premultiplication, so that the pixels can be compared with
    // plain colours.
    QImage shown = form.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(shown.pixel(5, 5), qRgba(255, 0, 0, 255));
    EXPECT_EQ(qAlpha(shown.pixel(6, 5)), 128);
    EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0);

    // The new target restarts the fade from 0, so one tick shows 20. The opaque pixel then has
    // alpha 255 * 20 / 255 = 20, give or take one for rounding.
    form.SetAlpha(127);
    form.AdvanceFade(); // 20 of 255
    shown = form.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_NEAR(qAlpha(shown.pixel(5, 5)), 20, 1);
}

// No Buffer is set here; updating the window must cope with that and report 0 x 0.
TEST(BaseSkinForm, EmptyBufferGivesAnEmptyWindowSize) {
    SkinnedWindow form;
    form.UpdateLayered();
    EXPECT_EQ(form.WindowSize(), QSize(0, 0));
}

// Both points are the window's top left corner, also in the cases about its right and bottom
// edges.
struct SnapCase {
    const char* name;
    QPoint position;
    QPoint expected;
};

void PrintTo(const SnapCase& row, std::ostream* out) {
    *out << row.name;
}

// A 1920 x 1080 monitor with a 40-pixel taskbar at the bottom; the window is 300 x 420.
class SnapTest : public ::testing::TestWithParam<SnapCase> {};

// Left and top are measured against the monitor, right and bottom against the work area. At y =
// 615 the bottom edge is 615 + 420 = 1035, five from 1040, so y becomes 620; at 610 the gap is ten
// and nothing moves. The distance counts in both directions, and the two axes snap independently.
TEST_P(SnapTest, SnapsEdgesStrictlyWithinTenPixels) {
    const QRect monitor(0, 0, 1920, 1080);
    const QRect workArea(0, 0, 1920, 1040);
    EXPECT_EQ(SnapToScreenEdges(GetParam().position, QSize(300, 420), monitor, workArea), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Positions, SnapTest,
                         ::testing::Values(SnapCase{"LeftAtNine", {9, 300}, {0, 300}},
                                           SnapCase{"LeftAtTen", {10, 300}, {10, 300}},
                                           SnapCase{"LeftAtMinusNine", {-9, 300}, {0, 300}},
                                           SnapCase{"TopAtNine", {500, 9}, {500, 0}},
                                           SnapCase{"TopAtTen", {500, 10}, {500, 10}},
                                           SnapCase{"BottomFiveAboveWorkArea", {500, 1040 - 420 - 5}, {500, 620}},
                                           SnapCase{"BottomFiveBelowWorkArea", {500, 1040 - 420 + 5}, {500, 620}},
                                           SnapCase{"BottomTenAboveWorkArea", {500, 1040 - 420 - 10}, {500, 610}},
                                           SnapCase{"RightNineFromWorkArea", {1920 - 300 - 9, 300}, {1620, 300}},
                                           SnapCase{"RightTenFromWorkArea", {1920 - 300 - 10, 300}, {1610, 300}},
                                           SnapCase{"CornerSnapsBothWays", {1625, 615}, {1620, 620}},
                                           SnapCase{"Middle", {800, 300}, {800, 300}}),
                         [](const ::testing::TestParamInfo<SnapCase>& info) { return std::string(info.param.name); });

TEST(Snap, LeftAndTopSnapToTheMonitorUnderATaskbar) {
    // Taskbar at the left: the work area starts at 40, the left edge still snaps to the monitor's 0.
    const QRect monitor(1920, 0, 1280, 1024);
    const QRect workArea(1960, 0, 1240, 1024);
    // 1925 is five from the monitor's edge at 1920 and snaps to it. 1965 is just as close to the
    // work area's edge at 1960 but stays where it is.
    EXPECT_EQ(SnapToScreenEdges({1925, 500}, {300, 420}, monitor, workArea), QPoint(1920, 500));
    EXPECT_EQ(SnapToScreenEdges({1965, 500}, {300, 420}, monitor, workArea), QPoint(1965, 500));
}

// Screens own their pixels up to the edge: x = 1919 is the last column of the first, 1920 the
// first of the second. A point outside goes to the closest one: (2500, 1050) is 27 pixels below
// the second screen and 581 to the right of the first. An empty list gives -1, so a caller has to
// test the result before using it as an index.
TEST(Snap, NearestScreen) {
    const std::vector<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    EXPECT_EQ(NearestScreenIndex(screens, {100, 100}), 0);
    EXPECT_EQ(NearestScreenIndex(screens, {1919, 1079}), 0);
    EXPECT_EQ(NearestScreenIndex(screens, {1920, 0}), 1);
    EXPECT_EQ(NearestScreenIndex(screens, {2500, 1050}), 1); // below the second screen
    EXPECT_EQ(NearestScreenIndex(screens, {-50, 500}), 0);
    EXPECT_EQ(NearestScreenIndex({}, {0, 0}), -1);
}

TEST(BaseSkinForm, SnapsWhenMovedNearTheScreenEdge) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    SkinnedWindow form;
    form.Buffer = QImage(100, 80, QImage::Format_ARGB32_Premultiplied);
    form.Buffer.fill(Qt::transparent);
    // Gives the window its size of 100 x 80 before it is moved, since snapping depends on where
    // the right and bottom edges are.
    form.UpdateLayered();
    // Qt sends a visible widget its move event during move(); for a hidden one the event waits
    // until it is shown. The position is read directly after the move, without running the event
    // loop.
    form.show();
    form.move(screen.left() + 9, screen.top() + 100);
    EXPECT_EQ(form.pos(), QPoint(screen.left(), screen.top() + 100));
    form.move(screen.left() + 10, screen.top() + 100);
    EXPECT_EQ(form.pos(), QPoint(screen.left() + 10, screen.top() + 100));
}

} // namespace
} // namespace pellmara
