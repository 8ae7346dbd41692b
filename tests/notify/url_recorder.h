#pragma once
// Stands in for the browser: records every address handed to QDesktopServices for the schemes it is set up for.

#include <QObject>
#include <QUrl>
#include <vector>

namespace pellmara::test {

class UrlRecorder : public QObject {
    Q_OBJECT

public:
    std::vector<QUrl> Opened;

public slots:
    void Open(const QUrl& url) { Opened.push_back(url); }
};

} // namespace pellmara::test
