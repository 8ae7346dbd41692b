/*
 * Builds a small fixed-width window once and fills its texts each time it is shown. The
 * constructor makes the widgets, the picture and the connections but leaves the translated labels
 * empty, so the box has to be opened through ShowAbout. ShowAbout reads the texts anew, which lets
 * a change of language show at the next opening. A click on the site link goes through the openUrl
 * callback, not through Qt's own link handling.
 */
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

// The translations are kept by reference and must outlive the dialog. The widgets need no delete,
// since their Qt parent owns them.
AboutDialog::AboutDialog(const Translations& localization, std::string runningVersion, std::string siteUrl,
                         bool updatesOn, const QImage& picture, std::function<bool(const std::string& url)> openUrl,
                         QWidget* parent)
    : QDialog(parent, Qt::Tool)
    , localization_(localization)
    , runningVersion_(std::move(runningVersion))
    , siteUrl_(std::move(siteUrl))
    , openUrl_(std::move(openUrl)) {
    setObjectName("frmAbout");
    lblSmallDescription_ = new QLabel(this);
    lblSmallDescription_->setObjectName("lblSmallDescription");
    lblSmallDescription_->setAlignment(Qt::AlignCenter);
    lblProgramName_ = new QLabel(this);
    lblProgramName_->setObjectName("lblProgramName");
    lblProgramName_->setAlignment(Qt::AlignCenter);
    lblProgramName_->setTextFormat(Qt::RichText);
    lblProgramName_->setCursor(Qt::PointingHandCursor);
    // The link's own target is ignored and siteUrl_ is opened instead, so the href in ShowAbout is
    // only a placeholder. openUrl_ is called unchecked and must hold a function.
    connect(lblProgramName_, &QLabel::linkActivated, this, [this](const QString&) { openUrl_(siteUrl_); });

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
    // Centres the picture by hand, as the frame has no layout: (144 - 128) / 2 leaves a border of
    // 8 pixels on each side. An image of 256 x 128 is scaled to 128 x 64 and the label's alignment
    // centres it in the square.
    pictureLabel->setGeometry((kFrameSize - kPictureSize) / 2, (kFrameSize - kPictureSize) / 2, kPictureSize,
                              kPictureSize);
    pictureLabel->setAlignment(Qt::AlignCenter);

    lblVersion_ = new QLabel(this);
    lblVersion_->setObjectName("lblVersion");
    lblVersion_->setAlignment(Qt::AlignCenter);
    lblUpdatesOff_ = new QLabel(this);
    lblUpdatesOff_->setObjectName("lblUpdatesOff");
    lblUpdatesOff_->setAlignment(Qt::AlignCenter);
    lblUpdatesOff_->setWordWrap(true);
    lblUpdatesOff_->setVisible(!updatesOn);
    btnOk_ = new QPushButton(this);
    btnOk_->setObjectName("btnOk");
    btnOk_->setDefault(true);
    connect(btnOk_, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSmallDescription_);
    layout->addWidget(lblProgramName_);
    layout->addWidget(pictureFrame, 0, Qt::AlignHCenter);
    layout->addWidget(lblVersion_);
    layout->addWidget(lblUpdatesOff_);
    layout->addWidget(btnOk_, 0, Qt::AlignHCenter);
    setFixedWidth(kWidth);
}

QString AboutDialog::HostName(const std::string& siteUrl) {
    return QUrl(QString::fromStdString(siteUrl)).host();
}

void AboutDialog::ShowAbout() {
    const LocaleTexts& texts = localization_.Texts();
    setWindowTitle(QString::fromStdString("Pellmara - " + texts.mnuAbout));
    lblVersion_->setText(QString::fromStdString(texts.version + runningVersion_));
    lblUpdatesOff_->setText(QString::fromStdString(texts.updatesOff));
    lblSmallDescription_->setText(QString::fromStdString(texts.smallDescription));
    // The label shows rich text, so the host is escaped before it goes into the markup.
    const QString host = HostName(siteUrl_).toHtmlEscaped();
    lblProgramName_->setText(
        QString("<a href=\"site\" style=\"font-weight: bold; text-decoration: underline;\">%1</a>").arg(host));
    btnOk_->setText(QString::fromStdString(texts.btnOk));
    // The width is fixed but the height follows the texts, which may wrap differently in another
    // language.
    adjustSize();
    show();
    raise();
    activateWindow();
}

} // namespace pellmara
