#pragma once
// A push button whose look is one of three skin pictures. It never paints itself: it only tracks which picture is
// current, and the window it sits on draws that picture into its own.

#include <QImage>
#include <QPushButton>

namespace pellmara {

enum class ButtonPicture { Normal, Hover, Pressed };
enum class ButtonMessage { MouseEnter, MouseLeave, MouseDown, MouseUp };

struct ButtonState {
    ButtonPicture Current = ButtonPicture::Normal;
    bool MouseOutside = false; // the mouse has left the button since it entered

    bool operator==(const ButtonState&) const = default;
};

// Enter: hover, inside. Leave: normal, outside. Down: pressed. Up: hover, or normal when the mouse is outside.
ButtonState NextButtonState(ButtonState state, ButtonMessage notification);

class SkinButton : public QPushButton {
public:
    explicit SkinButton(QWidget* owner);

    // The pictures are borrowed from the skin, which outlives the button. Setting the normal picture also makes it
    // the current one.
    void SetNormalImage(const QImage* image);
    void SetHoverImage(const QImage* image) { hoverImage_ = image; }
    void SetPressedImage(const QImage* image) { pressedImage_ = image; }

    // What the window draws for the button; nullptr before a normal picture is set.
    const QImage* CurrentImage() const;
    bool MouseOutside() const { return state_.MouseOutside; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Notify(ButtonMessage notification);

    const QImage* normalImage_ = nullptr;
    const QImage* hoverImage_ = nullptr;
    const QImage* pressedImage_ = nullptr;
    ButtonState state_;
};

} // namespace pellmara
