/*
 * Shows the program in the notification area and reports the user's clicks through two callbacks.
 * One set of menu actions holds all item state: the object name is the key for translation, the
 * data is the tag, and visibility switches the update item. The Translations object is held by
 * reference and must outlive this one, while the skin is read just once, during construction.
 */
#include "app/trayicon.h"

#include "settings/translations.h"
#include "view/skin.h"

#include <QCursor>
#include <QIcon>
#include <QPixmap>

namespace pellmara {

namespace {

constexpr int kBalloonTimeout = 3000;

} // namespace

TrayIcon::TrayIcon(const Skin& skinManager, const Translations& localization)
    : localization_(localization)
    , popupMenu_(std::make_unique<QMenu>())
    , trayIcon_(std::make_unique<QSystemTrayIcon>()) {
    QObject::connect(trayIcon_.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && OnShowCalendar) {
            // Some hosts do not tell where the icon is and the rectangle comes back empty; the
            // pointer then stands in, as it is on the icon at a click.
            const QRect icon = trayIcon_->geometry();
            OnShowCalendar(icon.isEmpty() ? QRect(QCursor::pos(), QSize(1, 1)) : icon);
        }
    });
    // Hosts that open the menu on a left click never report the click, so the menu can open the calendar too.
    AddItem("mnuCalendar", MenuTag::Calendar);
    AddItem("mnuOptions", MenuTag::Options);
    popupMenu_->addSeparator();
    AddItem("mnuCheckUpdate", MenuTag::CheckUpdate);
    AddItem("mnuUpdate", MenuTag::Update);
    AddItem("mnuAbout", MenuTag::About);
    popupMenu_->addSeparator();
    AddItem("mnuExit", MenuTag::Exit);
    // Needs the update item to exist already, since a search without a match changes nothing.
    SetUpdateItemVisible(false);
    TranslateMenu();
    trayIcon_->setContextMenu(popupMenu_.get());
    trayIcon_->setIcon(QIcon(QPixmap::fromImage(skinManager.TrayImage)));
    SetToolTip({});
    trayIcon_->setVisible(true);
}

TrayIcon::~TrayIcon() {
    // The icon leaves the notification area before its menu goes.
    trayIcon_.reset();
    popupMenu_.reset();
}

void TrayIcon::AddItem(const char* name, MenuTag tag) {
    // The caption starts empty; TranslateMenu fills it from the object name.
    QAction* item = popupMenu_->addAction(QString());
    item->setObjectName(name);
    item->setData(static_cast<int>(tag));
    QObject::connect(item, &QAction::triggered, [this, item] {
        if (OnMenuClick) {
            OnMenuClick(*item);
        }
    });
}

MenuTag TrayIcon::TagOf(const QAction& item) {
    // An item stored with 5 comes back as Update. Separators hold no data, so they read as 0,
    // which is MenuTag::Separator.
    return static_cast<MenuTag>(item.data().toInt());
}

// Can be run again after a language change, because the keys stay in the object names and only the
// captions are overwritten.
void TrayIcon::TranslateMenu() {
    for (QAction* item : popupMenu_->actions()) {
        if (!item->isSeparator()) {
            item->setText(QString::fromStdString(localization_.Translate(item->objectName().toStdString())));
        }
    }
}

void TrayIcon::SetToolTip(const std::string& text) {
    trayIcon_->setToolTip(text.empty() ? QStringLiteral("Pellmara")
                                       : QStringLiteral("Pellmara\n") + QString::fromStdString(text));
}

// The timeout is in milliseconds, so the balloon asks for three seconds; the desktop may not keep
// to it.
void TrayIcon::ShowBalloon() {
    trayIcon_->showMessage(QString::fromStdString(balloonTitle_), QString::fromStdString(balloonText_), balloonKind_,
                           kBalloonTimeout);
}

void TrayIcon::SetUpdateItemVisible(bool visible) {
    for (QAction* item : popupMenu_->actions()) {
        if (TagOf(*item) == MenuTag::Update) {
            item->setVisible(visible);
            // Tags are unique in this menu, so the first match ends the search.
            return;
        }
    }
}

} // namespace pellmara
