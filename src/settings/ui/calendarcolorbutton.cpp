/*
 * Shows one calendar's colour as a round swatch and lets the user change it through a replaceable
 * chooser function. ShowCalendar points the button at an entry it does not own, so it must be
 * called again, with another entry or nullptr, before that entry goes.
 */
#include "settings/ui/calendarcolorbutton.h"

#include "platform/text.h"
#include "settings/calendarentry.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

namespace pellmara {
namespace {

constexpr int kSwatchSize = 14;

} // namespace

CalendarColorButton::CalendarColorButton(QWidget* parent)
    : QPushButton(parent) {
    setAutoDefault(false);
    ChooseColor = [](QWidget* owner, const QColor& current) {
        return QColorDialog::getColor(current.isValid() ? current : QColor(Qt::white), owner);
    };
    connect(this, &QPushButton::clicked, this, [this] { Choose(); });
    ShowCalendar(nullptr);
}

void CalendarColorButton::ShowCalendar(CalendarEntry* calendar) {
    calendar_ = calendar;
    setEnabled(calendar_ != nullptr);
    ShowSwatch();
}

void CalendarColorButton::Choose() {
    if (calendar_ == nullptr || !ChooseColor) {
        return;
    }
    const QColor chosen = ChooseColor(this, QColor(QString::fromStdString(calendar_->color)));
    if (chosen.isValid()) {
        // The entry is changed before OnChanged runs, so the callback can read the new colour from
        // it.
        calendar_->color = RgbColor(chosen.name().toStdString());
        ShowSwatch();
        if (OnChanged) {
            OnChanged();
        }
    }
}

void CalendarColorButton::ShowSwatch() {
    QPixmap swatch(kSwatchSize, kSwatchSize);
    swatch.fill(Qt::transparent);
    const QColor color(calendar_ != nullptr ? QString::fromStdString(calendar_->color) : QString());
    // A calendar without a colour of its own takes the skin's: the swatch shows an empty ring.
    QPainter painter(&swatch);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::ButtonText), 1));
    painter.setBrush(color.isValid() ? QBrush(color) : QBrush(Qt::NoBrush));
    // The half-pixel inset keeps the one-pixel outline inside the pixmap: the ellipse runs from
    // 0.5 to 13.5 of 14.
    painter.drawEllipse(QRectF(0.5, 0.5, kSwatchSize - 1, kSwatchSize - 1));
    painter.end();
    setIcon(QIcon(swatch));
}

} // namespace pellmara
