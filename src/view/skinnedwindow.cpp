/*
 * Drives a window's opacity fade, its dragging and its snapping from Qt events. SetAlpha stores a
 * new target and starts FadeTimer; each tick runs AdvanceFade, which takes one step from
 * NextFadeStep, stops the timer on the last one and redraws. The event handlers call the base
 * class first and then the virtual Form hooks, which subclasses can replace.
 */
#include "view/skinnedwindow.h"

#include "view/screengeometry.h"

#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

namespace pellmara {

namespace {

constexpr int kFadeStep = 20;
constexpr int kFadeInterval = 100;

} // namespace

FadeFrame NextFadeStep(std::uint8_t fadeAlpha, std::uint8_t targetAlpha) {
    // int arithmetic keeps 240 + 20 from wrapping in eight bits. For a target of 255 the ticks
    // give 20, 40 and so on to 240, then 255 on the thirteenth.
    int fade = fadeAlpha;
    const int target = targetAlpha;
    if (fade == target) {
        return {fadeAlpha, true};
    }
    bool finished = false;
    if (fade < target) {
        if (fade + kFadeStep < target) {
            fade += kFadeStep;
        } else {
            fade = target;
            finished = true;
        }
    }
    if (fade > target) {
        if (fade - kFadeStep > 0) {
            // From 50 towards 45 this gives 30, below the target; the next tick rises to 45 and
            // ends.
            fade -= kFadeStep;
        } else {
            fade = target;
            finished = true;
        }
    }
    return {static_cast<std::uint8_t>(fade), finished};
}

SkinnedWindow::SkinnedWindow()
    : TranslucentWindow(Qt::Tool | Qt::WindowStaysOnTopHint) {
    FadeTimer.setInterval(kFadeInterval);
    connect(&FadeTimer, &QTimer::timeout, this, &SkinnedWindow::AdvanceFade);
}

void SkinnedWindow::SetAlpha(std::uint8_t value) {
    fadeAlpha_ = 0;
    if (value == targetAlpha_) {
        return;
    }
    targetAlpha_ = value;
    FadeTimer.start();
}

void SkinnedWindow::AdvanceFade() {
    const FadeFrame step = NextFadeStep(fadeAlpha_, targetAlpha_);
    fadeAlpha_ = step.FadeAlpha;
    if (step.Finished) {
        FadeTimer.stop();
    }
    SetShownAlpha(fadeAlpha_);
    UpdateLayered();
}

void SkinnedWindow::FormShow() {
    fadeAlpha_ = 0;
}

void SkinnedWindow::FormMouseDown() {
    // windowHandle() is null until the native window exists.
    if (QWindow* window = windowHandle()) {
        window->startSystemMove();
    }
}

void SkinnedWindow::FormChangeBounds() {
    const QScreen* screen = NearestScreen(pos());
    if (screen == nullptr) {
        return;
    }
    const QPoint snapped =
        SnapToScreenEdges(pos(), frameGeometry().size(), screen->geometry(), screen->availableGeometry());
    // move() raises another move event and so runs this method again; skipping it when nothing
    // changes ends that loop.
    if (snapped != pos()) {
        move(snapped);
    }
}

void SkinnedWindow::showEvent(QShowEvent* event) {
    TranslucentWindow::showEvent(event);
    FormShow();
}

// Only the left button drags, as on every desktop; the others are left to the window's controls and menus.
void SkinnedWindow::mousePressEvent(QMouseEvent* event) {
    TranslucentWindow::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        FormMouseDown();
    }
}

void SkinnedWindow::moveEvent(QMoveEvent* event) {
    TranslucentWindow::moveEvent(event);
    FormChangeBounds();
}

void SkinnedWindow::resizeEvent(QResizeEvent* event) {
    TranslucentWindow::resizeEvent(event);
    FormChangeBounds();
}

} // namespace pellmara
