#include "update/ui/aboutdialog.h"

#include "settings/translations.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace pellmara {

namespace {

constexpr int kWidth = 342;
constexpr int kFrameSize = 144;

} // namespace

AboutDialog::AboutDialog(const Translations& localization, std::string runningVersion, std::string siteUrl,
                     const QImage& picture, std::function<bool(const std::string& url)> openUrl, QWidget* parent)
    : QDialog(parent, Qt::Tool)
    , localization_(localization)
    , runningVersion_(std::move(runningVersion))
    , siteUrl_(std::move(siteUrl))
    , openUrl_(std::move(openUrl)) {
    setObjectName("frmAbout");
    lblSmallDescription = new QLabel(this);
    lblSmallDescription->setObjectName("lblSmallDescription");
    lblSmallDescription->setAlignment(Qt::AlignCenter);
    lblProgramName = new QLabel(this);
    lblProgramName->setObjectName("lblProgramName");
    lblProgramName->setAlignment(Qt::AlignCenter);
    lblProgramName->setTextFormat(Qt::RichText);
    lblProgramName->setCursor(Qt::PointingHandCursor);
    connect(lblProgramName, &QLabel::linkActivated, this, [this](const QString&) { openUrl_(siteUrl_); });

    auto* pictureFrame = new QFrame(this);
    pictureFrame->setObjectName("pictureFrame");
    pictureFrame->setFixedSize(kFrameSize, kFrameSize);
    pictureFrame->setStyleSheet("#pictureFrame { background: silver; }");
    auto* pictureLabel = new QLabel(pictureFrame);
    pictureLabel->setObjectName("picture");
    if (!picture.isNull()) {
        pictureLabel->setPixmap(QPixmap::fromImage(
            picture.scaled(kPictureSize, kPictureSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    pictureLabel->setGeometry((kFrameSize - kPictureSize) / 2, (kFrameSize - kPictureSize) / 2, kPictureSize, kPictureSize);
    pictureLabel->setAlignment(Qt::AlignCenter);

    lblVersion = new QLabel(this);
    lblVersion->setObjectName("lblVersion");
    lblVersion->setAlignment(Qt::AlignCenter);
    btnOk = new QPushButton(this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSmallDescription);
    layout->addWidget(lblProgramName);
    layout->addWidget(pictureFrame, 0, Qt::AlignHCenter);
    layout->addWidget(lblVersion);
    layout->addWidget(btnOk, 0, Qt::AlignHCenter);
    setFixedWidth(kWidth);
}

QString AboutDialog::HostName(const std::string& siteUrl) {
    return QUrl(QString::fromStdString(siteUrl)).host();
}

void AboutDialog::ShowAbout() {
    const TextId& texts = localization_.translate();
    setWindowTitle(QString::fromStdString("Pellmara - " + texts.mnuAbout));
    lblVersion->setText(QString::fromStdString(texts.version + runningVersion_));
    lblSmallDescription->setText(QString::fromStdString(texts.smallDescription));
    const QString host = HostName(siteUrl_).toHtmlEscaped();
    lblProgramName->setText(
        QString("<a href=\"site\" style=\"font-weight: bold; text-decoration: underline;\">%1</a>").arg(host));
    btnOk->setText(QString::fromStdString(texts.btnOk));
    adjustSize();
    show();
    raise();
    activateWindow();
}

} // namespace pellmara
