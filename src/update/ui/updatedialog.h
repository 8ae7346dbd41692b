#pragma once
// The update dialog and the owner of the update checker. Checks run hidden: a silent one (at start-up) tells nothing
// but a newer version; one the user asked for also tells of no newer version and of a failed check. The dialog shows
// the versions, downloads the archive with progress, and once the worker has unpacked it and checked the setup
// program's signature, starts the setup and reports it, after which the program ends. Closing it cancels a download.

#include "update/updater.h"

#include <QDialog>
#include <QImage>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

namespace pellmara {

class Translations;

class UpdateDialog : public QDialog {
public:
    UpdateDialog(const Translations& localization, std::string runningVersion, std::unique_ptr<Updater> update,
                 const QImage& picture, QWidget* parent = nullptr);
    ~UpdateDialog() override;
    UpdateDialog(const UpdateDialog&) = delete;
    UpdateDialog& operator=(const UpdateDialog&) = delete;

    void CheckUpdate(bool silent);
    // Shows the dialog with the versions and fresh progress, or brings it to the front.
    void ShowUpdate();

    // A newer version was found (archive address, version, message text).
    std::function<void(const std::string& path, const std::string& version, const std::string& text)> OnNewVersion;
    // A check the user asked for found nothing newer, or failed (with the text that tells why).
    std::function<void()> OnNoUpdate;
    std::function<void(const std::string& text)> OnCheckFailed;
    // The setup program runs; the program should end.
    std::function<void()> OnSetupStarted;
    // Starts the setup program detached, by its full path, without arguments and without a shell; true when it runs.
    std::function<bool(const std::filesystem::path& setup)> StartSetup;

    // What the dialog shows, for tests.
    QString ProgressText() const;
    int ProgressPerMille() const;
    QString ErrorText() const;
    bool UpdateEnabled() const;

    // Escape and the close box hide the dialog and cancel a download.
    void reject() override;

private:
    void BuildControls(const QImage& picture);
    void ConnectUpdate();
    void ShowProgress(std::int64_t position, std::int64_t size);
    void ShowError(const UpdateError& error);
    void SetupReady(const std::filesystem::path& setup);
    QString Number(std::int64_t value) const;

    const Translations& localization_;
    const std::string runningVersion_;
    std::unique_ptr<Updater> update_;
    bool silent_ = true;
    QLabel* lblVersionInfo_ = nullptr;
    QLabel* lblUpdateNow_ = nullptr;
    QProgressBar* downloadBar_ = nullptr;
    QLabel* lblProgress_ = nullptr;
    QLabel* lblError_ = nullptr;
    QPushButton* btnUpdate_ = nullptr;
    QPushButton* btnClose_ = nullptr;
};

} // namespace pellmara
