/*
 * Checks a picture button at two levels. The first feeds message sequences to NextButtonState,
 * with no widget, and compares the picture after each step. The second sends real Qt events to a
 * SkinButton and compares the address CurrentImage returns with the three pictures handed to it.
 */
#include "view/skinbutton.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace pellmara {
namespace {

using N = ButtonMessage;
using P = ButtonPicture;

struct StateCase {
    const char* name;
    std::vector<N> notifications;
    std::vector<P> pictures; // the current picture after each notification
};

// GoogleTest finds this overload through the namespace of StateCase, so a failing row prints its
// name instead of its raw bytes.
void PrintTo(const StateCase& row, std::ostream* out) {
    *out << row.name;
}

class ButtonStateTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(ButtonStateTest, FollowsTheTable) {
    ButtonState state;
    std::vector<P> pictures;
    for (const N notification : GetParam().notifications) {
        // Each result is the next input, so a row tests the whole path and not single steps.
        state = NextButtonState(state, notification);
        pictures.push_back(state.Current);
    }
    EXPECT_EQ(pictures, GetParam().pictures);
}

// Coming back while the button is held shows Hover and not Pressed: enter, down, leave, enter
// gives Hover, Pressed, Normal, Hover.
INSTANTIATE_TEST_SUITE_P(
    Sequences, ButtonStateTest,
    ::testing::Values(
        StateCase{"PressLeaveReleaseOutside",
                  {N::MouseEnter, N::MouseDown, N::MouseLeave, N::MouseUp},
                  {P::Hover, P::Pressed, P::Normal, P::Normal}},
        StateCase{"PressReleaseInside", {N::MouseEnter, N::MouseDown, N::MouseUp}, {P::Hover, P::Pressed, P::Hover}},
        StateCase{"LeaveAndComeBackWhileHeld",
                  {N::MouseEnter, N::MouseDown, N::MouseLeave, N::MouseEnter, N::MouseUp},
                  {P::Hover, P::Pressed, P::Normal, P::Hover, P::Hover}},
        StateCase{"HoverAndLeave", {N::MouseEnter, N::MouseLeave}, {P::Hover, P::Normal}}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

class SkinButtonTest : public ::testing::Test {
protected:
    SkinButtonTest()
        : button_(nullptr) {
        button_.resize(20, 20);
        button_.SetHoverImage(&hover_);
        button_.SetPressedImage(&pressed_);
        // Set last, after the other two, so the first test can tell that this call is what selects
        // the current picture.
        button_.SetNormalImage(&normal_);
    }

    // held is the set of buttons down after the event, so a release passes NoButton. A move names
    // no button as its cause, as Qt does.
    void Send(QEvent::Type type, QPoint position, Qt::MouseButtons held) {
        QMouseEvent event(type, position, button_.mapToGlobal(position),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(&button_, &event);
    }

    void Enter() {
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), button_.mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(&button_, &event);
    }

    QImage normal_{1, 1, QImage::Format_ARGB32_Premultiplied};
    QImage hover_{1, 1, QImage::Format_ARGB32_Premultiplied};
    QImage pressed_{1, 1, QImage::Format_ARGB32_Premultiplied};
    // Declared after the pictures, so it is destroyed before them and its pointers stay valid for
    // its whole life.
    SkinButton button_;
};

TEST_F(SkinButtonTest, SettingTheNormalPictureMakesItCurrent) {
    EXPECT_EQ(button_.CurrentImage(), &normal_);
}

TEST_F(SkinButtonTest, PressDragOutAndReleaseEndsNormal) {
    Enter();
    EXPECT_EQ(button_.CurrentImage(), &hover_);
    Send(QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
    EXPECT_EQ(button_.CurrentImage(), &pressed_);
    // x = 40 lies outside the 20 pixel wide button. No leave event is sent, so the position in the
    // move has to be enough to end the pressed look.
    Send(QEvent::MouseMove, {40, 5}, Qt::LeftButton);
    EXPECT_EQ(button_.CurrentImage(), &normal_);
    Send(QEvent::MouseButtonRelease, {40, 5}, Qt::NoButton);
    EXPECT_EQ(button_.CurrentImage(), &normal_);
    EXPECT_TRUE(button_.MouseOutside());
}

TEST_F(SkinButtonTest, PressAndReleaseInsideEndsHover) {
    Enter();
    Send(QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, {5, 5}, Qt::NoButton);
    EXPECT_EQ(button_.CurrentImage(), &hover_);
}

} // namespace
} // namespace pellmara
