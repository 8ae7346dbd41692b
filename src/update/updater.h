#pragma once
// The update checker and downloader. A version check and a download each run on a worker thread of their own, owned
// by a WorkerThreads; their results reach the owner's handlers on the main thread through the main loop, the worker
// waiting until the handler has run. A new check or download, CancelDownload and the destructor ask the worker they
// replace to stop without waiting for it: its transfer is abandoned, its hand-overs are dropped, and a download
// removes its private folder with everything in it.

#include "platform/mainloop.h"
#include "platform/workerthreads.h"
#include "update/unpack.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace pellmara {

// Where updates come from and what makes one trusted.
struct UpdateSource {
    std::string Site;         // scheme, host and port of the maker's site; "/update.json" is added
    std::string PlatformKey;  // the manifest's block for this build ("linux64")
    std::string SetupName;    // the setup program in the archive ("pellmara-setup")
    std::string PublisherKey; // PEM of the publisher's Ed25519 public key; empty: updates are off
    std::filesystem::path TempFolder;
    UnpackLimits Limits;

    // The build's settings, the site as PELLMARA_UPDATE_SITE overrides it, the user's temporary folder.
    static UpdateSource FromBuild();
    // Without a publisher key no update could be started, so none is looked for.
    bool UpdatesOn() const { return !PublisherKey.empty(); }
};

enum class UpdateFailure {
    UpdatesOff,     // this build has no publisher key, so it looks for no update
    Unreachable,    // the site did not answer (network, name, TLS, time-out)
    CheckFailed,    // the site answered the manifest's request with an error
    NoManifest,     // the answer is no manifest (not JSON: a captive portal's page)
    NoVersion,      // the manifest's version is no version number
    DownloadFailed, // the archive could not be fetched
    UnpackFailed,   // the archive could not be unpacked
    NoSetup,        // the archive holds no setup program
    NoPublisherKey, // this build cannot tell a genuine setup program
    NoSignature,    // the setup program is not signed
    BadSignature,   // its signature does not fit
};

struct UpdateError {
    UpdateFailure Failure;
    std::string Detail; // what failed, in English, for the log
    std::string Host;   // the host asked, what the user may be told
};

// Whether the failure ends a version check (rather than a download).
bool IsCheckFailure(UpdateFailure failure);

class Updater {
public:
    static constexpr const char* kNewVersionText = "New Version";

    Updater(MainLoop& loop, WorkerThreads& threads, UpdateSource source);
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // Fetches the manifest and reports a newer version, no newer version or why the check failed; without a
    // publisher key it asks nothing and reports UpdatesOff.
    void CheckVersion(const std::string& runningVersion);
    // Downloads the archive into a new private folder, unpacks it there, and checks the setup program's signature;
    // reports start, progress, done and then the setup program ready to run, or an error. The setup's folder then
    // belongs to the handler of OnSetupReady.
    void DownloadFile(const std::string& url);
    // Stops the download, if any; its folder goes with it.
    void CancelDownload();

    const std::string& NewVersion() const { return newVersion_; }
    const std::string& Path() const { return path_; }
    const UpdateSource& Source() const { return source_; }

    std::function<void()> OnNoUpdate;
    std::function<void(const std::string& path, const std::string& version, const std::string& text)> OnNewVersion;
    std::function<void(const std::string& file, std::int64_t size)> OnDownloadStart;
    std::function<void(const std::string& file, std::int64_t position, std::int64_t size)> OnProgress;
    std::function<void(const std::string& file, std::int64_t size)> OnDownloadDone;
    std::function<void(const std::filesystem::path& setup)> OnSetupReady;
    std::function<void(const UpdateError& error)> OnError;

private:
    // One worker's stop mark and the receiver its hand-overs are addressed to.
    struct Job {
        std::shared_ptr<std::atomic<bool>> Stop = std::make_shared<std::atomic<bool>>(false);
        std::unique_ptr<ReceiverLifetime> Receiver = std::make_unique<ReceiverLifetime>();
        void Cancel();
    };
    class VersionCheck;
    class Download;

    MainLoop& loop_;
    WorkerThreads& threads_;
    const UpdateSource source_;
    Job check_;
    Job download_;
    std::string newVersion_;
    std::string path_;
};

} // namespace pellmara
