#pragma once
// The base of every window drawn from the skin: a frameless, translucent, always-on-top tool window kept off the
// taskbar, that fades its overall opacity in on a timer, is dragged with the left mouse button and snaps to the edges
// of its monitor and work area.

#include "view/translucentwindow.h"

#include <QTimer>
#include <cstdint>

namespace pellmara {

// One fade tick: the opacity reached and whether the fade has ended.
struct FadeFrame {
    std::uint8_t FadeAlpha = 0;
    bool Finished = false;

    bool operator==(const FadeFrame&) const = default;
};

// Rises by 20 until the next step would reach the target, then takes the target. A fade above its target falls by 20
// while that stays above 0 (it may pass the target; the next tick rises back onto it). A fade that stands on its
// target has ended.
FadeFrame NextFadeStep(std::uint8_t fadeAlpha, std::uint8_t targetAlpha);

class SkinnedWindow : public TranslucentWindow {
    Q_OBJECT

public:
    SkinnedWindow();

    // Starts a fade from transparent towards value; a value equal to the current target changes nothing but the
    // fade's start.
    void SetAlpha(std::uint8_t value);

    std::uint8_t TargetAlpha() const { return targetAlpha_; }
    std::uint8_t FadeAlpha() const { return fadeAlpha_; }

    // 100 ms by default; a subclass may change the interval.
    QTimer FadeTimer;

    void AdvanceFade();

protected:
    // Each showing starts the next fade from transparent. A subclass that replaces it does not get this.
    virtual void FormShow();
    virtual void FormMouseDown();
    virtual void FormChangeBounds();

    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::uint8_t targetAlpha_ = 0;
    std::uint8_t fadeAlpha_ = 0;
};

} // namespace pellmara
