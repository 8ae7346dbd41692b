// The least a Qt Widgets tray program holds: an application, a tray icon with a menu, its event loop run for a
// moment. It prints its resident set in MB (one line) and ends, for bench_sync_pass to compare with.

#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

double ResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QPixmap picture(22, 22);
    picture.fill(Qt::darkCyan);
    QMenu menu;
    menu.addAction(QString());
    QSystemTrayIcon icon{QIcon(picture)};
    icon.setContextMenu(&menu);
    icon.show();
    QTimer::singleShot(1000, [] {
        std::printf("%.1f\n", ResidentMegabytes());
        QApplication::quit();
    });
    return QApplication::exec();
}
