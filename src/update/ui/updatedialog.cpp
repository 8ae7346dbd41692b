/*
 * Drives an Updater and shows its events in a dialog. ConnectUpdate routes the updater's callbacks
 * to the widgets and to this class's own public callbacks, which the owner sets. CheckUpdate
 * starts a check without showing anything; the download begins with a click on btnUpdate_, reports
 * through ShowProgress and ends in SetupReady or ShowError. silent_ holds the kind of the latest
 * check and decides whether its lack of a result is told. The update button is disabled for the
 * length of a download and enabled again on the ways out that leave the dialog usable.
 */
#include "update/ui/updatedialog.h"

#include "platform/log.h"
#include "settings/translations.h"
#include "update/ui/updateerrortext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace pellmara {

namespace {

constexpr int kProgressWidth = 443;
constexpr int kPictureSize = 64;
// A QProgressBar counts in int, so a file of 3 GiB could not be given to it in bytes.
constexpr int kProgressSteps = 1000; // the bar's range; sizes beyond an int are scaled to it

// The default for StartSetup, which can be replaced. The working directory is the setup's own
// folder, so that folder has to stay after a successful start.
bool StartDetached(const std::filesystem::path& setup) {
    return QProcess::startDetached(QString::fromStdString(setup.string()), {},
                                   QString::fromStdString(setup.parent_path().string()));
}

} // namespace

// update must not be null, as ConnectUpdate uses it at once. The translations are kept by
// reference and must outlive the dialog.
UpdateDialog::UpdateDialog(const Translations& localization, std::string runningVersion,
                           std::unique_ptr<Updater> update, const QImage& picture, QWidget* parent)
    : QDialog(parent)
    , StartSetup(StartDetached)
    , localization_(localization)
    , runningVersion_(std::move(runningVersion))
    , update_(std::move(update)) {
    BuildControls(picture);
    ConnectUpdate();
}

// update_ is destroyed before the callback members declared above it and before QDialog deletes
// the child widgets, so what its callbacks reach through this still exists while it shuts down.
UpdateDialog::~UpdateDialog() = default;

void UpdateDialog::BuildControls(const QImage& picture) {
    setObjectName("frmUpdate");
    setWindowTitle("Pellmara");
    auto* image = new QLabel(this);
    image->setObjectName("picture");
    if (!picture.isNull()) {
        image->setPixmap(QPixmap::fromImage(
            picture.scaled(kPictureSize, kPictureSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    image->setFixedSize(kPictureSize, kPictureSize);
    lblVersionInfo_ = new QLabel(this);
    lblVersionInfo_->setObjectName("versionInfo");
    lblVersionInfo_->setWordWrap(true);
    lblUpdateNow_ = new QLabel(this);
    lblUpdateNow_->setObjectName("lblUpdateNow");
    downloadBar_ = new QProgressBar(this);
    downloadBar_->setObjectName("downloadBar");
    downloadBar_->setRange(0, kProgressSteps);
    downloadBar_->setTextVisible(false);
    downloadBar_->setMinimumWidth(kProgressWidth);
    lblProgress_ = new QLabel(this);
    lblProgress_->setObjectName("downloadProgress");
    lblError_ = new QLabel(this);
    lblError_->setObjectName("lblError");
    lblError_->setWordWrap(true);
    lblError_->setStyleSheet("color: #b00020;");
    lblError_->hide();
    btnUpdate_ = new QPushButton(this);
    btnUpdate_->setObjectName("btnUpdate");
    btnUpdate_->setEnabled(false);
    // Without this the button would become the default whenever it has the focus; btnClose_ is
    // meant to stay the default.
    btnUpdate_->setAutoDefault(false);
    btnClose_ = new QPushButton(this);
    btnClose_->setObjectName("btnClose");
    btnClose_->setDefault(true);
    connect(btnUpdate_, &QPushButton::clicked, this, [this] {
        // Disabled before the download is asked for, so a second click cannot start another one,
        // and an error reported back enables it last.
        btnUpdate_->setEnabled(false);
        lblError_->hide();
        update_->DownloadFile(update_->Path());
    });
    connect(btnClose_, &QPushButton::clicked, this, &UpdateDialog::reject);

    auto* texts = new QVBoxLayout;
    texts->addWidget(lblVersionInfo_);
    texts->addWidget(lblUpdateNow_);
    texts->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(image, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnUpdate_);
    buttons->addWidget(btnClose_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(downloadBar_);
    layout->addWidget(lblProgress_);
    layout->addWidget(lblError_);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize); // a dialog of fixed size, which the window manager keeps
}

void UpdateDialog::ConnectUpdate() {
    // A newer version is passed on after a silent check too; silent_ holds back only the other two
    // outcomes.
    update_->OnNewVersion = [this](const std::string& path, const std::string& version, const std::string& text) {
        if (OnNewVersion) {
            OnNewVersion(path, version, text);
        }
        btnUpdate_->setEnabled(true);
    };
    update_->OnNoUpdate = [this] {
        if (!silent_ && OnNoUpdate) {
            OnNoUpdate();
        }
    };
    update_->OnDownloadStart = [this](const std::string&, std::int64_t size) { ShowProgress(0, size); };
    update_->OnProgress = [this](const std::string&, std::int64_t position, std::int64_t size) {
        ShowProgress(position, size);
    };
    // Passing the size as the position fills the bar: size * 1000 / size is 1000. An empty file
    // leaves it at 0.
    update_->OnDownloadDone = [this](const std::string&, std::int64_t size) { ShowProgress(size, size); };
    update_->OnSetupReady = [this](const std::filesystem::path& setup) { SetupReady(setup); };
    update_->OnError = [this](const UpdateError& error) { ShowError(error); };
}

void UpdateDialog::CheckUpdate(bool silent) {
    // Set before the check starts, because the callbacks read it when the result comes in.
    silent_ = silent;
    update_->CheckVersion(runningVersion_);
}

void UpdateDialog::ShowUpdate() {
    // Only a hidden dialog is reset. If it is already open, a running download keeps its progress
    // and its disabled button, and an error stays readable.
    if (!isVisible()) {
        downloadBar_->setValue(0);
        lblProgress_->clear();
        lblError_->hide();
        btnUpdate_->setEnabled(!update_->NewVersion().empty());
    }
    const LocaleTexts& texts = localization_.Texts();
    lblUpdateNow_->setText(QString::fromStdString(texts.updateNow));
    btnUpdate_->setText(QString::fromStdString(texts.btnUpdate));
    btnClose_->setText(QString::fromStdString(texts.btnClose));
    // The new version is filled in first and the running version into the result, so the
    // translated text has to name them in that order.
    lblVersionInfo_->setText(
        QString::fromStdString(FormatText(FormatText(texts.lblUpdateInfo, update_->NewVersion()), runningVersion_)));
    show();
    raise();
    activateWindow();
    if (btnUpdate_->isEnabled()) {
        btnUpdate_->setFocus(); // the dialog asks whether to update now
    }
}

// Groups the digits as the user's language does: the id "de-DE" becomes "de_DE", the form of a
// QLocale name, and 1234567 is shown as "1.234.567".
QString UpdateDialog::Number(std::int64_t value) const {
    std::string name = localization_.Id();
    std::replace(name.begin(), name.end(), '-', '_');
    return QLocale(QString::fromStdString(name)).toString(static_cast<qlonglong>(value));
}

void UpdateDialog::ShowProgress(std::int64_t position, std::int64_t size) {
    // Multiplying before dividing keeps the fraction: 5000000 of 20000000 bytes gives 250, while
    // dividing first would give 0 until the end. The product is taken in 64 bits. A size of 0 or
    // below cannot be divided by and leaves the bar empty.
    downloadBar_->setValue(size > 0 ? static_cast<int>(position * kProgressSteps / size) : 0);
    lblProgress_->setText(Number(position) + "/" + Number(size));
}

void UpdateDialog::ShowError(const UpdateError& error) {
    btnUpdate_->setEnabled(!update_->NewVersion().empty());
    const std::string why = UpdateErrorText(localization_, error);
    // A failed check belongs to no visible download, so it goes to the owner's callback, or
    // nowhere after a silent check. Other failures are shown in the dialog whatever silent_ says.
    if (IsCheckFailure(error.Failure)) {
        if (!silent_ && OnCheckFailed) {
            OnCheckFailed(why);
        }
        return;
    }
    lblError_->setText(QString::fromStdString(localization_.Texts().updateError + " " + why));
    lblError_->show();
}

void UpdateDialog::SetupReady(const std::filesystem::path& setup) {
    if (StartSetup(setup)) {
        GetLog().Info("started the setup program " + setup.string());
        // Hides directly instead of calling reject, which would also cancel the download.
        hide();
        if (OnSetupStarted) {
            OnSetupStarted();
        }
        return;
    }
    std::error_code ignored; // the folder is ours again; a leftover is only untidy
    // The whole parent folder goes, so the setup has to lie in a folder of its own. The error_code
    // overload keeps a failed removal from throwing before the user is told.
    std::filesystem::remove_all(setup.parent_path(), ignored);
    lblError_->setText(
        QString::fromStdString(localization_.Texts().updateError + " " + localization_.Texts().updateStartFailed));
    lblError_->show();
    btnUpdate_->setEnabled(true);
}

// Does not call QDialog::reject, so the rejected and finished signals are not emitted. The dialog
// object lives on and can be shown again, with the button ready if a newer version is known.
void UpdateDialog::reject() {
    update_->CancelDownload();
    btnUpdate_->setEnabled(!update_->NewVersion().empty());
    hide();
}

QString UpdateDialog::ProgressText() const {
    return lblProgress_->text();
}

// The bar's range is 0 to 1000, so its value is the per mille figure as it stands.
int UpdateDialog::ProgressPerMille() const {
    return downloadBar_->value();
}

QString UpdateDialog::ErrorText() const {
    // isHidden asks for the label's own state; isVisible would also be false while the whole
    // dialog is hidden, and the text would be lost to the caller.
    return lblError_->isHidden() ? QString() : lblError_->text();
}

bool UpdateDialog::UpdateEnabled() const {
    return btnUpdate_->isEnabled();
}

} // namespace pellmara
