#pragma once
// The program's icon in the notification area and its menu. It only reports: a click on the icon and the chosen
// menu item go to the core, which acts.

#include <QMenu>
#include <QRect>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <string>

namespace pellmara {

class Translations;
class Skin;

// The tags the core's MenuClick acts on.
enum class MenuTag : int { Separator = 0, Exit = 1, About = 2, CheckUpdate = 3, Options = 4, Update = 5, Calendar = 6 };

class TrayIcon {
public:
    TrayIcon(const Skin& skinManager, const Translations& localization);
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Sets the captions of the named items from the current language.
    void TranslateMenu();
    void SetBalloonTitle(const std::string& title) { balloonTitle_ = title; }
    void SetBalloonText(const std::string& text) { balloonText_ = text; }
    void SetBalloonKind(QSystemTrayIcon::MessageIcon kind) { balloonKind_ = kind; }
    void ShowBalloon();
    // The icon's tip: the program's name, with the text under it when there is one.
    void SetToolTip(const std::string& text);
    void SetUpdateItemVisible(bool visible);

    QSystemTrayIcon& SystemIcon() { return *trayIcon_; }
    QMenu& PopupMenu() { return *popupMenu_; }
    static MenuTag TagOf(const QAction& item);

    std::function<void(const QAction& item)> OnMenuClick;
    // A left click on the icon, with the icon's rectangle on the screen where the host tells it, else a one-pixel
    // rectangle at the pointer.
    std::function<void(QRect iconGeometry)> OnShowCalendar;

private:
    void AddItem(const char* name, MenuTag tag);

    const Translations& localization_;
    std::unique_ptr<QMenu> popupMenu_;
    std::unique_ptr<QSystemTrayIcon> trayIcon_;
    std::string balloonTitle_;
    std::string balloonText_;
    QSystemTrayIcon::MessageIcon balloonKind_ = QSystemTrayIcon::Information;
};

} // namespace pellmara
