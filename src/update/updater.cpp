/*
 * Compares the published version with the running one, and downloads, unpacks and verifies a setup
 * program. CheckVersion and DownloadFile first cancel their Job, then build a worker from its
 * fresh stop mark and receiver and start it, the shared pointer in the thread's lambda keeping the
 * worker alive. Once running, a worker reaches the Updater through HandOver alone, and a false
 * result there ends a download at its next step. Failures either go straight to ReportError or
 * travel as exceptions to Run, which reports them.
 */
#include "update/updater.h"

#include "platform/buildsettings.h"
#include "platform/endpoints.h"
#include "platform/httpclient.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/privatefolder.h"
#include "platform/urlencoding.h"
#include "update/archivedownload.h"
#include "update/setupsignature.h"
#include "update/updatemanifest.h"
#include "update/updateversion.h"

#include <utility>

namespace pellmara {

namespace {

constexpr std::chrono::milliseconds kManifestTimeout{10000};
constexpr std::size_t kMaxManifestBytes = 64 * 1024;

// What both workers share: the stop mark and the hand-over to the owner, which runs only while the owner still
// wants this worker's results.
class WorkerBase {
protected:
    WorkerBase(MainLoop& loop, ReceiverToken receiver, std::shared_ptr<std::atomic<bool>> stop, Updater& owner)
        : loop_(loop)
        , receiver_(std::move(receiver))
        , stop_(std::move(stop))
        , owner_(owner) {}

    bool Stopped() const { return stop_->load(std::memory_order_acquire); }
    std::function<bool()> StopPoll() const {
        // The function holds its own share of the stop mark, so it does not depend on the worker
        // that made it.
        return [stop = stop_] { return stop->load(std::memory_order_acquire); };
    }
    // Runs handler(owner) on the main thread and waits; false when the worker was stopped or the owner has gone.
    bool HandOver(const std::function<void(Updater& owner)>& handler) {
        // The handler can be captured by reference because this call blocks until it has run or
        // been dropped.
        return !Stopped() && loop_.RunAndWait(receiver_, [this, &handler] { handler(owner_); });
    }
    void ReportError(UpdateFailure failure, const std::string& detail, const std::string& address) {
        if (Stopped()) {
            return; // a stopped transfer fails by design
        }
        GetLog().Error("update: " + detail);
        // OnError is tested inside the hand-over, on the main thread, so the worker does not read
        // a handler the owner may be changing.
        HandOver([&](Updater& owner) {
            if (owner.OnError) {
                owner.OnError({failure, detail, UrlHost(address)});
            }
        });
    }

private:
    MainLoop& loop_;
    const ReceiverToken receiver_;
    const std::shared_ptr<std::atomic<bool>> stop_;
    Updater& owner_; // touched on the main thread only, while receiver_ lives
};

} // namespace

// A new failure of the version check has to be listed here; left to the default it would count as
// a download failure.
bool IsCheckFailure(UpdateFailure failure) {
    switch (failure) {
    case UpdateFailure::UpdatesOff:
    case UpdateFailure::Unreachable:
    case UpdateFailure::CheckFailed:
    case UpdateFailure::NoManifest:
    case UpdateFailure::NoVersion:
        return true;
    default:
        return false;
    }
}

UpdateSource UpdateSource::FromBuild() {
    UpdateSource source;
    source.Site = UpdateSite();
    source.PlatformKey = build::kUpdatePlatform;
    source.SetupName = build::kUpdateSetupName;
    source.PublisherKey = build::kPublisherPublicKey;
    // Qualified because the plain name would find the member TempFolder of this struct. Limits
    // keeps its default value.
    source.TempFolder = pellmara::TempFolder();
    return source;
}

// The old mark is set before it is replaced: the running worker shares it and sees the stop, while
// the next job starts with a mark of its own that is still false. Replacing Receiver ends the old
// receiver, so hand-overs addressed to it are dropped.
void Updater::Job::Cancel() {
    Stop->store(true, std::memory_order_release);
    Stop = std::make_shared<std::atomic<bool>>(false);
    Receiver = std::make_unique<ReceiverLifetime>();
}

// Fetches and judges the manifest. The constructor copies what it needs of the owner's source on
// the calling thread, so Run does not read the owner from the worker thread.
class Updater::VersionCheck final : WorkerBase {
public:
    VersionCheck(MainLoop& loop, const Job& job, Updater& owner, std::string running)
        : WorkerBase(loop, job.Receiver->Token(), job.Stop, owner)
        , site_(owner.source_.Site)
        , platformKey_(owner.source_.PlatformKey)
        , running_(std::move(running)) {}

    // No standard exception leaves the thread: what Check does not report itself becomes
    // CheckFailed here. The network state is released after the try block, so on success and
    // failure alike.
    void Run() {
        try {
            Check();
        } catch (const std::exception& error) {
            ReportError(UpdateFailure::CheckFailed, error.what(), Url());
        }
        ReleaseThreadNetworkState();
    }

private:
    std::string Url() const { return site_ + "/update.json"; }

    void Check() {
        const std::string url = Url();
        RequireHttpsAddress(url);
        HttpRequest request;
        request.url = url;
        request.contentType = "application/x-www-form-urlencoded";
        request.timeout = kManifestTimeout;
        request.maxBodyBytes = kMaxManifestBytes;
        request.shouldAbort = StopPoll();
        const HttpResponse response = HttpClient().Send(request);
        if (!response.transportOk) {
            // A transport failure names the address itself.
            ReportError(UpdateFailure::Unreachable, response.resultText, url);
            return;
        }
        // Any other status, a 204 without a body included, is an error, since the body is parsed
        // next.
        if (response.status != 200) {
            ReportError(UpdateFailure::CheckFailed,
                        url + ": HTTP " + std::to_string(response.status) + " " + response.resultText, url);
            return;
        }
        UpdateManifest manifest;
        bool newer = false;
        try {
            manifest = ReadUpdateManifest(response.body, platformKey_);
        } catch (const ManifestError& error) {
            ReportError(UpdateFailure::NoManifest, std::string("cannot parse JSON update.json: ") + error.what(), url);
            return;
        }
        try {
            // A manifest that names no version arrives as "0.0", which parses and is not newer, so
            // it ends in OnNoUpdate. NoVersion is for a text such as "1.x".
            newer = IsNewerVersion(running_, manifest.Version);
        } catch (const VersionError& error) {
            ReportError(UpdateFailure::NoVersion, std::string("update.json: ") + error.what(), url);
            return;
        }
        if (newer) {
            HandOver([&](Updater& owner) {
                // Both values are stored before the handler runs, so it can already read them
                // through NewVersion and Path. The writes happen on the main thread and need no
                // lock.
                owner.newVersion_ = manifest.Version;
                owner.path_ = manifest.Path;
                if (owner.OnNewVersion) {
                    owner.OnNewVersion(manifest.Path, manifest.Version, kNewVersionText);
                }
            });
        } else {
            HandOver([](Updater& owner) {
                if (owner.OnNoUpdate) {
                    owner.OnNoUpdate();
                }
            });
        }
    }

    const std::string site_;
    const std::string platformKey_;
    const std::string running_;
};

// Fetches, unpacks and checks the setup program, working on a copy of the owner's source for the
// same reason as VersionCheck.
class Updater::Download final : WorkerBase {
public:
    Download(MainLoop& loop, const Job& job, Updater& owner, std::string url)
        : WorkerBase(loop, job.Receiver->Token(), job.Stop, owner)
        , source_(owner.source_)
        , url_(std::move(url)) {}

    // Unpack errors get a failure of their own; other standard exceptions, such as a filesystem
    // error from removing the archive, count as DownloadFailed. An exception caused by stopping is
    // swallowed by ReportError.
    void Run() {
        try {
            Fetch();
        } catch (const UnpackError& error) {
            ReportError(UpdateFailure::UnpackFailed, error.what(), url_);
        } catch (const std::exception& error) {
            ReportError(UpdateFailure::DownloadFailed, error.what(), url_);
        }
        ReleaseThreadNetworkState();
    }

private:
    // Runs the steps in order inside a private folder that is removed on each early return or
    // exception, unless Keep was reached at the end.
    void Fetch() {
        const ArchiveDownload download{url_, StopPoll()};
        const std::int64_t size = download.QuerySize();
        PrivateFolder folder(source_.TempFolder, "pellmara-update-");
        const std::string file = (folder.Path() / "update.zip").string();
        if (!HandOver([&](Updater& owner) { Call(owner.OnDownloadStart, file, size); })) {
            return;
        }
        download.Fetch(file, size, [&](std::int64_t position) {
            // The result of HandOver is passed on, so the transfer learns at each report whether
            // its job is still wanted.
            return HandOver([&](Updater& owner) { Call(owner.OnProgress, file, position, size); });
        });
        if (!HandOver([&](Updater& owner) { Call(owner.OnDownloadDone, file, size); })) {
            return;
        }
        UnpackArchive(file, folder.Path(), source_.Limits);
        // The path given to OnDownloadDone is gone from here on, so that handler must not keep it
        // for later use.
        std::filesystem::remove(file);
        const std::filesystem::path setup = folder.Path() / source_.SetupName;
        if (!PassesChecks(setup)) {
            return;
        }
        // The setup program becomes executable after its signature has passed, and for the owner
        // alone, as replace drops the other permissions.
        std::filesystem::permissions(setup, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
        if (HandOver([&](Updater& owner) { Call(owner.OnSetupReady, setup); })) {
            folder.Keep(); // the setup program runs from it
        }
    }

    bool PassesChecks(const std::filesystem::path& setup) {
        // symlink_status does not follow links, so a link under the setup's name is refused as
        // NoSetup even if its target is a regular file.
        if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(setup))) {
            ReportError(UpdateFailure::NoSetup, "the archive " + url_ + " holds no " + source_.SetupName, url_);
            return false;
        }
        // The signature is expected beside the program: for "pellmara-setup" it is
        // "pellmara-setup.sig". Valid is the one result that returns true; a value without a case
        // would end in BadSignature below.
        switch (
            CheckSetupSignature(setup, setup.string() + ".sig", source_.PublisherKey, source_.Limits.MaxEntryBytes)) {
        case SignatureCheck::Valid:
            return true;
        case SignatureCheck::NoPublisherKey:
            ReportError(UpdateFailure::NoPublisherKey, "this build holds no publisher key; " + url_ + " not started",
                        url_);
            return false;
        case SignatureCheck::NoSignature:
            ReportError(UpdateFailure::NoSignature, "the setup program of " + url_ + " is not signed", url_);
            return false;
        case SignatureCheck::Invalid:
            break;
        }
        ReportError(UpdateFailure::BadSignature, "the signature of the setup program of " + url_ + " does not fit",
                    url_);
        return false;
    }

    template <typename Handler, typename... Arguments> static void Call(const Handler& handler, Arguments&&... values) {
        // Handlers are optional, and calling an empty std::function would throw.
        if (handler) {
            handler(std::forward<Arguments>(values)...);
        }
    }

    const UpdateSource source_;
    const std::string url_;
};

Updater::Updater(MainLoop& loop, WorkerThreads& threads, UpdateSource source)
    : loop_(loop)
    , threads_(threads)
    , source_(std::move(source)) {}

// Destroying the members alone would end the receivers but leave the stop marks unset, and running
// transfers would go on.
Updater::~Updater() {
    check_.Cancel();
    download_.Cancel();
}

// A running check is cancelled even when updates are off. In that case OnError is called directly,
// before this method returns, and no worker is started.
void Updater::CheckVersion(const std::string& runningVersion) {
    check_.Cancel();
    if (!source_.UpdatesOn()) {
        GetLog().Info("update: this build has no publisher key; no update is looked for");
        if (OnError) {
            OnError({UpdateFailure::UpdatesOff, "no publisher key", {}});
        }
        return;
    }
    auto worker = std::make_shared<VersionCheck>(loop_, check_, *this, runningVersion);
    threads_.Start([worker] { worker->Run(); });
}

void Updater::DownloadFile(const std::string& url) {
    download_.Cancel();
    // Cancel must come first, as the worker takes the token and the stop mark that download_ holds
    // at this moment.
    auto worker = std::make_shared<Download>(loop_, download_, *this, url);
    threads_.Start([worker] { worker->Run(); });
}

void Updater::CancelDownload() {
    download_.Cancel();
}

} // namespace pellmara
