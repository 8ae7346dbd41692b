#pragma once
// The colours the calendars' dots show on a skin: each calendar's own, lifted or darkened just enough to stand out
// against the skin where it is too close to it, or the skin's dot colour for a calendar without one.

#include "view/skinstyles.h"

#include <QColor>
#include <map>
#include <string>

namespace pellmara {

// The contrast ratio (WCAG 2) a dot keeps with what it stands on: that of graphical objects, 3:1.
constexpr double kDotContrast = 3.0;

// The WCAG 2 contrast ratio of two opaque colours, 1 to 21.
double ContrastRatio(const QColor& first, const QColor& second);

// The colour mixed towards white on a dark background, towards black on a light one, in tenths, until it reaches
// kDotContrast with the background (white or black at the latest); an opaque colour.
QColor ReadableColor(const QColor& wanted, const QColor& background);

class CalendarPalette {
public:
    // colors: "#RRGGBB" by calendar id, as the grid holds them; fallback: the skin's dot colour, taken as it is;
    // background: what the dots stand on.
    CalendarPalette(const std::map<std::string, std::string>& colors, SkinColor fallback, const QColor& background);

    QColor ColorOf(const std::string& calendarId) const;

private:
    std::map<std::string, QColor> readable_;
    QColor fallback_;
};

} // namespace pellmara
