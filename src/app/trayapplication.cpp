#include "app/trayapplication.h"

#include "platform/log.h"
#include "settings/translations.h"

#include <QMessageBox>
#include <exception>
#include <memory>

namespace pellmara {

namespace {

constexpr const char* kTitle = "Pellmara";

} // namespace

void ShowMessage(const std::string& text, bool error) {
    auto box = std::make_unique<QMessageBox>(error ? QMessageBox::Critical : QMessageBox::Information, kTitle,
                                             QString::fromStdString(text), QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
    box.release(); // Qt frees the box when it is closed
}

TrayApplication::TrayApplication(int& argc, char** argv)
    : QApplication(argc, argv)
    , ShowError([](const std::string& text) { ShowMessage(text, true); })
    , FailureText([] { return LocaleTexts().actionFailed; }) {
    // The program lives in the notification area; closing its last window does not end it.
    setQuitOnLastWindowClosed(false);
}

bool TrayApplication::notify(QObject* receiver, QEvent* event) {
    std::string text;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        text = error.what();
    } catch (...) {
        text = "unknown error";
    }
    GetLog().Error("an event handler failed: " + text);
    ShowError(FailureText());
    return false;
}

} // namespace pellmara
