#pragma once
// The application object. An exception that escapes an event handler is logged and shown to the user, and the
// program carries on instead of ending.

#include <QApplication>
#include <functional>
#include <string>

namespace pellmara {

class TrayApplication : public QApplication {
public:
    TrayApplication(int& argc, char** argv);

    // Shows the text of an escaped exception; a message box unless replaced.
    std::function<void(const std::string& text)> ShowError;

    bool notify(QObject* receiver, QEvent* event) override;
};

// A message box that does not hold up the event loop.
void ShowMessage(const std::string& text, bool error);

} // namespace pellmara
