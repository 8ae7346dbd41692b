#pragma once
// The application object. An exception that escapes an event handler is logged, the user is told in their language
// that the action failed, and the program carries on instead of ending.

#include <QApplication>
#include <functional>
#include <string>

namespace pellmara {

class TrayApplication : public QApplication {
public:
    TrayApplication(int& argc, char** argv);

    // Shows what the user is told of an escaped exception; a message box unless replaced.
    std::function<void(const std::string& text)> ShowError;
    // That text in the current language; the built-in English one until the program's texts are read.
    std::function<std::string()> FailureText;

    bool notify(QObject* receiver, QEvent* event) override;
};

// A message box that does not hold up the event loop.
void ShowMessage(const std::string& text, bool error);

} // namespace pellmara
