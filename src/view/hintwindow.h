#pragma once
// The small popup that shows an event's time range and text, built from the skin's "hint" pictures: a header band
// with the caption, one body band per line and a footer band, each stretched to the text's width.

#include "view/skin.h"
#include "view/translucentwindow.h"

#include <QTimer>
#include <string>
#include <vector>

class QPainter;

namespace pellmara {

// The picture's size in window units for text textWidth wide and lineCount body lines: the text width plus the body
// picture's width, by the band heights plus 1.
QSize HintPictureSize(int textWidth, const HintStyle& hint, int lineCount);

// Draws band at height y stretched for textWidth: its columns left of the middle at x = 1, the middle column
// repeated from x = m + 1 to m + textWidth (header: one more), then the columns right of the middle from
// x = m + textWidth, where m is half the band's width (all in window units: a double-size band keeps its detail).
void DrawHintBand(QPainter& painter, const QImage& band, int y, int textWidth, bool header);

// The whole hint picture at the device pixel ratio: bands, caption in the header font and colour, lines in the body
// font and colour.
QImage BuildHintPicture(const HintStyle& hint, const std::string& caption, const std::vector<std::string>& lines,
                        qreal ratio = 1);

class HintWindow : public TranslucentWindow {
public:
    explicit HintWindow(const Skin& skinManager);

    std::string Caption;
    std::vector<std::string> Lines;
    int HideInterval = 0; // milliseconds
    bool AutoHide = false;

    // Shows the hint with its top-left corner at position, held on the screen; with AutoHide it hides after
    // HideInterval.
    void Popup(QPoint position);

    bool HideTimerActive() const { return hideTimer_.isActive(); }

private:
    const Skin& skinManager_;
    QTimer hideTimer_;
};

} // namespace pellmara
