/*
 * Supplies Qt with an accessible interface of the alert role for popup windows, through a factory
 * that a static initializer registers on the first call.
 */
#include "notify/popupaccessibility.h"

#include "notify/reminderpopups.h"

#include <QAccessibleWidget>

namespace pellmara {

namespace {

QAccessibleInterface* MakePopupAccessible(const QString& /*className*/, QObject* object) {
    auto* popup = qobject_cast<PopupWindow*>(object);
    // nullptr leaves an object of another class to Qt's other factories.
    return popup != nullptr ? new QAccessibleWidget(popup, QAccessible::AlertMessage) : nullptr;
}

} // namespace

void InstallPopupAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(MakePopupAccessible);
        return true;
    }();
    static_cast<void>(installed);
}

} // namespace pellmara
