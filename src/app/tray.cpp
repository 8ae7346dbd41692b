/*
 * Builds a notification area icon with a popup menu and hands clicks to the callbacks
 * OnShowCalendar and OnMenuClick. Menu items carry their translation key as object name and their
 * tag as data, so captions and lookups need no separate table. The constructor adds the items
 * first, then hides the update item and fills in the captions, both of which walk the finished
 * menu.
 */
#include "app/tray.h"

#include "settings/localization.h"
#include "view/skinmanager.h"

#include <QCursor>
#include <QIcon>
#include <QPixmap>

namespace pellmara {

namespace {

constexpr int kBalloonTimeout = 3000;

} // namespace

TmoTray::TmoTray(const TmoSkinManager& skinManager, const TmoLocalization& localization)
    : localization_(localization)
    , popupMenu_(std::make_unique<QMenu>())
    , trayIcon_(std::make_unique<QSystemTrayIcon>()) {
    QObject::connect(trayIcon_.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a plain click counts; double clicks, middle clicks and menu requests have other
        // reasons.
        if (reason == QSystemTrayIcon::Trigger && OnShowCalendar) {
            const QRect icon = trayIcon_->geometry();
            OnShowCalendar(icon.isEmpty() ? QRect(QCursor::pos(), QSize(1, 1)) : icon);
        }
    });
    // Hosts that open the menu on a left click never report the click, so the menu can open the calendar too.
    AddItem("mnuCalendar", TMenuTag::Calendar);
    AddItem("mnuOptions", TMenuTag::Options);
    popupMenu_->addSeparator();
    AddItem("mnuCheckUpdate", TMenuTag::CheckUpdate);
    AddItem("mnuUpdate", TMenuTag::Update);
    AddItem("mnuAbout", TMenuTag::About);
    popupMenu_->addSeparator();
    AddItem("mnuExit", TMenuTag::Exit);
    SetUpdateItemVisible(false);
    TranslateMenu();
    trayIcon_->setContextMenu(popupMenu_.get());
    trayIcon_->setIcon(QIcon(QPixmap::fromImage(skinManager.TrayImage)));
    SetToolTip({});
    // Shown last, when menu, image and tip are in place.
    trayIcon_->setVisible(true);
}

TmoTray::~TmoTray() {
    // The icon leaves the notification area before its menu goes.
    trayIcon_.reset();
    popupMenu_.reset();
}

void TmoTray::AddItem(const char* name, TMenuTag tag) {
    QAction* item = popupMenu_->addAction(QString());
    item->setObjectName(name);
    item->setData(static_cast<int>(tag));
    // The callback is looked up at the click, so it may be set or replaced after construction.
    QObject::connect(item, &QAction::triggered, [this, item] {
        if (OnMenuClick) {
            OnMenuClick(*item);
        }
    });
}

// Reads back the number AddItem stored; a separator has no data and reads as 0.
TMenuTag TmoTray::TagOf(const QAction& item) {
    return static_cast<TMenuTag>(item.data().toInt());
}

void TmoTray::TranslateMenu() {
    for (QAction* item : popupMenu_->actions()) {
        if (!item->isSeparator()) {
            item->setText(QString::fromStdString(localization_.Translate(item->objectName().toStdString())));
        }
    }
}

// An empty text leaves the name alone, without a trailing line break; "Synced" gives two lines,
// the name and "Synced".
void TmoTray::SetToolTip(const std::string& text) {
    trayIcon_->setToolTip(text.empty() ? QStringLiteral("Pellmara")
                                       : QStringLiteral("Pellmara\n") + QString::fromStdString(text));
}

// Shows the title, text and kind as last stored, so set them before the call.
void TmoTray::ShowBalloon() {
    trayIcon_->showMessage(QString::fromStdString(balloonTitle_), QString::fromStdString(balloonText_), balloonKind_,
                           kBalloonTimeout);
}

void TmoTray::SetUpdateItemVisible(bool visible) {
    for (QAction* item : popupMenu_->actions()) {
        if (TagOf(*item) == TMenuTag::Update) {
            item->setVisible(visible);
            return;
        }
    }
}

} // namespace pellmara
