#pragma once
// The About box: the program's name as a link to the maker's site, a short description, its picture and version, and
// whether this build looks for updates.
// It is shown without blocking; OK, Escape and the close box hide it.

#include <QDialog>
#include <QImage>
#include <functional>
#include <string>

class QLabel;
class QPushButton;

namespace pellmara {

class Translations;

class AboutDialog : public QDialog {
public:
    static constexpr int kPictureSize = 128;

    // siteUrl: the maker's site (scheme, host and port); updatesOn: whether this build looks for updates; openUrl
    // opens an address in the browser.
    AboutDialog(const Translations& localization, std::string runningVersion, std::string siteUrl, bool updatesOn,
                const QImage& picture, std::function<bool(const std::string& url)> openUrl, QWidget* parent = nullptr);

    // Fills the texts in the current language and shows the box, or brings it to the front.
    void ShowAbout();

    // The site as the link names it: its bare host name.
    static QString HostName(const std::string& siteUrl);

private:
    const Translations& localization_;
    const std::string runningVersion_;
    const std::string siteUrl_;
    const std::function<bool(const std::string&)> openUrl_;
    QLabel* lblSmallDescription_ = nullptr;
    QLabel* lblProgramName_ = nullptr;
    QLabel* lblVersion_ = nullptr;
    QLabel* lblUpdatesOff_ = nullptr;
    QPushButton* btnOk_ = nullptr;
};

} // namespace pellmara
