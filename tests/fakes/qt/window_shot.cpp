/*
 * Grabs a widget into an image file whose format Qt picks from the file's suffix, so the path must
 * end in a known one.
 */
#include "fakes/qt/window_shot.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QWidget>
#include <iostream>
#include <stdexcept>

namespace pellmara::test {

void SaveWindowShot(QWidget& window, const std::filesystem::path& file) {
    QCoreApplication::processEvents();
    if (!window.grab().save(QString::fromStdString(file.string()))) {
        throw std::runtime_error("cannot write " + file.string());
    }
    std::cout << file.string() << "\n";
}

} // namespace pellmara::test
