#pragma once
// The mark the self-drawn controls put around what has the keyboard focus (the selected day, the focused row): a
// light line inside a dark one, so that it shows on a skin of any colour.

#include <QPainter>
#include <QRect>

namespace pellmara {

void DrawFocusMark(QPainter& painter, const QRect& box);

} // namespace pellmara
