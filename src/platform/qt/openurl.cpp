/*
 * Hands an address to a browser: a BROWSER variable that is not blank decides alone, with no
 * fallback to the desktop when its command fails.
 */
#include "platform/qt/openurl.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace pellmara {

namespace {

// $BROWSER is a colon-separated list of commands; the first one is used.
bool OpenWithBrowserVariable(const QString& browsers, const QString& url) {
    // Split before the address goes in, so a space or quote in the address cannot make further
    // arguments. "view -n %s:other" gives view with -n and the address; ":other" has an empty
    // first entry and gives false.
    QStringList words = QProcess::splitCommand(browsers.section(':', 0, 0));
    if (words.isEmpty()) {
        return false;
    }
    const QString program = words.takeFirst();
    bool placed = false;
    for (QString& word : words) {
        if (word.contains("%s")) {
            word.replace("%s", url);
            placed = true;
        }
    }
    if (!placed) {
        words.append(url);
    }
    return QProcess::startDetached(program, words);
}

} // namespace

bool OpenUrlInBrowser(const std::string& url) {
    const QString address = QString::fromStdString(url);
    const QString browsers = qEnvironmentVariable("BROWSER");
    if (!browsers.trimmed().isEmpty()) {
        return OpenWithBrowserVariable(browsers, address);
    }
    return QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
}

} // namespace pellmara
