/*
 * Tracks which of three pictures a button should show as the mouse acts on it, and draws nothing
 * itself: CurrentImage hands the picture out. The mouse handlers let QPushButton act first, then
 * pass a message to Notify, which takes the next state from NextButtonState. Images are kept as
 * pointers, so they must outlive their use here.
 */
#include "view/skinbutton.h"

#include <QMouseEvent>

namespace pellmara {

ButtonState NextButtonState(ButtonState state, ButtonMessage notification) {
    switch (notification) {
    case ButtonMessage::MouseEnter:
        return {ButtonPicture::Hover, false};
    case ButtonMessage::MouseLeave:
        return {ButtonPicture::Normal, true};
    case ButtonMessage::MouseDown:
        // Pressing leaves MouseOutside alone; the release reads it to choose Hover inside the
        // button or Normal outside.
        return {ButtonPicture::Pressed, state.MouseOutside};
    case ButtonMessage::MouseUp:
        return {state.MouseOutside ? ButtonPicture::Normal : ButtonPicture::Hover, state.MouseOutside};
    }
    return state;
}

SkinButton::SkinButton(QWidget* owner)
    : QPushButton(owner) {
    setMouseTracking(true);
}

void SkinButton::SetNormalImage(const QImage* image) {
    normalImage_ = image;
    // Only the picture is reset; MouseOutside stays, as the mouse has not moved.
    state_.Current = ButtonPicture::Normal;
}

const QImage* SkinButton::CurrentImage() const {
    switch (state_.Current) {
    case ButtonPicture::Hover:
        return hoverImage_;
    case ButtonPicture::Pressed:
        return pressedImage_;
    case ButtonPicture::Normal:
        break;
    }
    return normalImage_;
}

void SkinButton::Notify(ButtonMessage notification) {
    state_ = NextButtonState(state_, notification);
}

void SkinButton::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    Notify(ButtonMessage::MouseEnter);
}

void SkinButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    Notify(ButtonMessage::MouseLeave);
}

void SkinButton::mousePressEvent(QMouseEvent* event) {
    QPushButton::mousePressEvent(event);
    Notify(ButtonMessage::MouseDown);
}

// While a mouse button is held, Qt holds back enter and leave until the release; crossing the edge is reported here
// so the picture follows the mouse at once.
void SkinButton::mouseMoveEvent(QMouseEvent* event) {
    QPushButton::mouseMoveEvent(event);
    if (event->buttons() == Qt::NoButton) {
        return;
    }
    const bool inside = rect().contains(event->position().toPoint());
    // Comparing with MouseOutside reports each crossing once, not on every move. Coming back with
    // the button held shows Hover, not Pressed.
    if (inside && state_.MouseOutside) {
        Notify(ButtonMessage::MouseEnter);
    } else if (!inside && !state_.MouseOutside) {
        Notify(ButtonMessage::MouseLeave);
    }
}

void SkinButton::mouseReleaseEvent(QMouseEvent* event) {
    // The base call can emit clicked(), so connected slots run before the state leaves Pressed.
    QPushButton::mouseReleaseEvent(event);
    Notify(ButtonMessage::MouseUp);
}

// Left empty so that QPushButton does not paint its native look.
void SkinButton::paintEvent(QPaintEvent* /*event*/) {}

} // namespace pellmara
