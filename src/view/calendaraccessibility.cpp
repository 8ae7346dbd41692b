#include "view/calendaraccessibility.h"

#include "view/calendargridaccessible.h"
#include "view/calendarwindow.h"
#include "view/eventlistaccessible.h"

namespace pellmara {

namespace {

QAccessibleInterface* MakeCalendarAccessible(const QString& /*className*/, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    auto* window = widget != nullptr ? dynamic_cast<CalendarWindow*>(widget->parentWidget()) : nullptr;
    if (window == nullptr) {
        return nullptr;
    }
    // Known by the names the window gives them once both exist; nothing is asked of a window still being built.
    if (widget->objectName() == CalendarWindow::kGridAreaName) {
        return new CalendarGridAccessible(*window);
    }
    if (widget->objectName() == CalendarWindow::kListName) {
        return new EventListAccessible(*window);
    }
    return nullptr;
}

} // namespace

void InstallCalendarAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(MakeCalendarAccessible);
        return true;
    }();
    static_cast<void>(installed);
}

} // namespace pellmara
