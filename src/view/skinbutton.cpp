#include "view/skinbutton.h"

#include <QMouseEvent>

namespace pellmara {

TButtonState NextButtonState(TButtonState state, TButtonNotification notification) {
    switch (notification) {
    case TButtonNotification::MouseEnter:
        return {TButtonPicture::Hover, false};
    case TButtonNotification::MouseLeave:
        return {TButtonPicture::Normal, true};
    case TButtonNotification::MouseDown:
        return {TButtonPicture::Pressed, state.MouseOutside};
    case TButtonNotification::MouseUp:
        return {state.MouseOutside ? TButtonPicture::Normal : TButtonPicture::Hover, state.MouseOutside};
    }
    return state;
}

TmoSkinButton::TmoSkinButton(QWidget* owner)
    : QPushButton(owner) {
    setMouseTracking(true);
}

void TmoSkinButton::SetNormalImage(const QImage* image) {
    normalImage_ = image;
    state_.Current = TButtonPicture::Normal;
}

const QImage* TmoSkinButton::CurrentImage() const {
    switch (state_.Current) {
    case TButtonPicture::Hover:
        return hoverImage_;
    case TButtonPicture::Pressed:
        return pressedImage_;
    case TButtonPicture::Normal:
        break;
    }
    return normalImage_;
}

void TmoSkinButton::Notify(TButtonNotification notification) {
    state_ = NextButtonState(state_, notification);
}

void TmoSkinButton::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    Notify(TButtonNotification::MouseEnter);
}

void TmoSkinButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    Notify(TButtonNotification::MouseLeave);
}

void TmoSkinButton::mousePressEvent(QMouseEvent* event) {
    QPushButton::mousePressEvent(event);
    Notify(TButtonNotification::MouseDown);
}

// While a mouse button is held, Qt holds back enter and leave until the release; crossing the edge is reported here
// so the picture follows the mouse at once.
void TmoSkinButton::mouseMoveEvent(QMouseEvent* event) {
    QPushButton::mouseMoveEvent(event);
    if (event->buttons() == Qt::NoButton) {
        return;
    }
    const bool inside = rect().contains(event->position().toPoint());
    if (inside && state_.MouseOutside) {
        Notify(TButtonNotification::MouseEnter);
    } else if (!inside && !state_.MouseOutside) {
        Notify(TButtonNotification::MouseLeave);
    }
}

void TmoSkinButton::mouseReleaseEvent(QMouseEvent* event) {
    QPushButton::mouseReleaseEvent(event);
    Notify(TButtonNotification::MouseUp);
}

void TmoSkinButton::paintEvent(QPaintEvent* /*event*/) {}

} // namespace pellmara
