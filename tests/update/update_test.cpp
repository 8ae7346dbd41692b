/*
 * Runs the updater against a fake HTTPS site on this machine, from reading the manifest to a setup
 * program that is unpacked and checked against the publisher's signature. A test puts files in the
 * site's folder, starts the site, builds an Updater through Update() and asks it for a check or a
 * download. The work runs on worker threads that hand their events to a manual main loop, so
 * nothing is recorded until the test runs that loop. The tests then compare the recorded events,
 * the requests the site saw and what is left in the temporary folder.
 */
#include "fakes/https_server.h"
#include "fakes/manual_main_loop.h"
#include "fakes/recording_log.h"
#include "fakes/temp_dir.h"
#include "platform/httpclient.h"
#include "platform/paths.h"
#include "platform/version.h"
#include "update/update_fixtures.h"
#include "update/updater.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sys/stat.h>

namespace pellmara {
namespace {

namespace fs = std::filesystem;
using test::ZipEntry;

// GoogleTest finds this by argument-dependent lookup and prints a failing row by its name instead
// of its raw bytes. The constraint limits the template to types with a name member, so that other
// types of this namespace keep their usual printing.
template <typename Row>
requires requires(const Row& row) {
    row.name;
}
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

// A setup program that does not compress, so its archive needs three pieces.
const std::string& SetupBytes() {
    // Made once and kept, so the bytes a test signs are the same ones it packs and later compares.
    // 150000 lies between two pieces (131072) and three (196608), with room for the signature and
    // the ZIP headers.
    static const std::string bytes = test::RandomBytes(150000);
    return bytes;
}

// The fake site, the downloads' temporary folder, a publisher key and a Updater whose events are written down.
class UpdateTest : public ::testing::Test {
protected:
    // The site serves the folder of data_, so files published before or after the start can be
    // fetched. The mode picks how the fake server answers or misbehaves.
    void StartSite(const std::string& mode = "normal") {
        site_.emplace("fake_update.py", std::vector<std::string>{"--data", data_.Path().string(), "--mode", mode});
    }
    // Needs StartSite first: before it, site_ is an empty optional that must not be dereferenced.
    std::string Site() const { return site_->BaseUrl(); }

    void PublishManifest(const std::string& text) const { data_.Write("update.json", text); }
    void PublishArchive(const std::vector<ZipEntry>& entries, const std::string& name = "update.zip") const {
        test::WriteZip(data_.Path() / name, entries);
    }
    // The complete, valid archive: the signature covers the setup program's own bytes, not the
    // archive, and sits beside it under the same name plus ".sig".
    std::vector<ZipEntry> SignedSetup() const {
        return {{"pellmara-setup", SetupBytes(), 0100755},
                {"pellmara-setup.sig", publisher_.Sign(SetupBytes())},
                {"readme.txt", "notes"}};
    }
    std::int64_t ArchiveSize(const std::string& name = "update.zip") const {
        return static_cast<std::int64_t>(fs::file_size(data_.Path() / name));
    }

    // Builds a new Updater in place of the last one, so a reference returned earlier must not be
    // used afterwards. The recorded events stay, and those of a second Updater are added behind
    // them. The default argument is a marker for the key of publisher_; other text is passed on as
    // the key unchanged.
    Updater& Update(std::string publicKey = "use the publisher's") {
        UpdateSource source;
        // Without a started site the source still gets an https address, which lets a test build
        // an Updater before changing its source.
        source.Site = site_ ? Site() : "https://127.0.0.1:1";
        source.PlatformKey = "linux64";
        source.SetupName = "pellmara-setup";
        source.PublisherKey = publicKey == "use the publisher's" ? publisher_.PublicPem() : publicKey;
        source.TempFolder = temp_.Path();
        update_.emplace(loop_, threads_, source);
        update_->OnNoUpdate = [this] { events_.push_back("no update"); };
        update_->OnNewVersion = [this](const std::string& path, const std::string& version, const std::string& text) {
            events_.push_back("new " + version + " " + path + " " + text);
        };
        update_->OnDownloadStart = [this](const std::string& file, std::int64_t size) {
            // Kept for the later events and for tests that look whether the archive is still on
            // disk.
            file_ = file;
            events_.push_back("start " + std::to_string(size));
        };
        update_->OnProgress = [this](const std::string& file, std::int64_t position, std::int64_t size) {
            // The start event has to come first, since it sets file_. A progress event left over
            // from a replaced download would name another file and fail here.
            EXPECT_EQ(file, file_);
            events_.push_back("progress " + std::to_string(position) + "/" + std::to_string(size));
        };
        update_->OnDownloadDone = [this](const std::string&, std::int64_t size) {
            events_.push_back("done " + std::to_string(size));
        };
        update_->OnSetupReady = [this](const fs::path& setup) {
            setup_ = setup;
            events_.push_back("ready");
        };
        update_->OnError = [this](const UpdateError& error) {
            error_ = error;
            // Events hold the failure's number, so the expected "error 3" and the like depend on
            // the order of the values in UpdateFailure; a value inserted before them changes these
            // texts.
            events_.push_back("error " + std::to_string(static_cast<int>(error.Failure)));
        };
        return *update_;
    }

    // Runs the hand-overs until every worker has ended.
    void RunWorkersToTheEnd() {
        // A wait of zero makes JoinAll a mere question, so the loop goes on running hand-overs
        // between the attempts. The assertion ends just this helper when it fails; the calling
        // test goes on.
        ASSERT_TRUE(loop_.RunUntil([this] { return threads_.JoinAll(std::chrono::milliseconds(0)); }));
    }

    // The site's own record of what it was asked, in order, as [method, path, Range header or
    // null]. This query does not show up in it: a test that expects no requests compares with an
    // empty array.
    nlohmann::json SiteRequests() const {
        HttpRequest request;
        request.url = Site() + "/fake/requests";
        return nlohmann::json::parse(HttpClient().Send(request).body);
    }

    // Every User-Agent the site's requests named, each once.
    nlohmann::json SiteAgents() const {
        HttpRequest request;
        request.url = Site() + "/fake/agents";
        return nlohmann::json::parse(HttpClient().Send(request).body);
    }

    // Covers the folder made for a download as well as the files in it. The temporary folder
    // itself must survive, because is_empty throws when the path does not exist.
    bool NothingLeftInTemp() const { return fs::is_empty(temp_.Path()); }

    // Members are destroyed in reverse order, so the order here matters: the Updater and the loop
    // go before the workers are joined, and the site and both folders outlive the workers that use
    // them.
    test::TempDir data_{"pellmara-site"};
    test::TempDir temp_{"pellmara-temp"};
    // Made anew for each test, as the fixture is, so no signature can be stored in a table of
    // cases beforehand.
    const test::PublisherKey publisher_;
    std::optional<test::FakeHttpsServer> site_;
    WorkerThreads threads_; // joined after the loop has refused the last hand-overs
    test::ManualMainLoop loop_;
    // Optional because it can be built only once the site's address is known.
    std::optional<Updater> update_;
    std::vector<std::string> events_;
    std::string file_;
    fs::path setup_;
    std::optional<UpdateError> error_;
};

struct CheckCase {
    const char* name;
    const char* manifest; // nullptr: none published (404)
    std::vector<std::string> events;
    const char* logged; // an error line expected in the log, or nullptr
};

class CheckTest : public UpdateTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckTest, ReportsWhatTheManifestSays) {
    if (GetParam().manifest != nullptr) {
        PublishManifest(GetParam().manifest);
    }
    StartSite();
    // Has to exist before the check starts, or an error logged by the worker would be missed.
    const test::ScopedLogCapture capture;
    Update().CheckVersion("1.0.0.9");
    RunWorkersToTheEnd();
    EXPECT_EQ(events_, GetParam().events);
    if (GetParam().logged != nullptr) {
        const auto errors = capture.Log().TextsAt("error");
        // Exactly one line: a failed check must not be logged twice on its way from the worker to
        // the handler.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(GetParam().logged), std::string::npos) << errors[0];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Manifests, CheckTest,
    ::testing::Values(
        CheckCase{"NewerByNumbers",
                  R"({"version":"1.0.0.10","path":"https://x/all.zip","linux64":{"path":"https://x/l.zip"}})",
                  {"new 1.0.0.10 https://x/l.zip New Version"},
                  nullptr},
        CheckCase{"Same", R"({"version":"1.0.0.9","path":"https://x/all.zip"})", {"no update"}, nullptr},
        CheckCase{"Older", R"({"version":"1.0.0.8"})", {"no update"}, nullptr},
        CheckCase{"NoVersion", R"({"path":"https://x/all.zip"})", {"no update"}, nullptr},
        CheckCase{"NotJson", "<html>maintenance</html>", {"error 3"}, "cannot parse JSON update.json"},
        CheckCase{"VersionNotNumbers", R"({"version":"2.0-beta"})", {"error 4"}, "not a version"},
        CheckCase{"NoManifest", nullptr, {"error 2"}, "HTTP 404"}),
    [](const auto& info) { return std::string(info.param.name); });

// A newer version is published on purpose: the empty list of requests then shows that the check
// stopped before the network and not because there was nothing to find.
TEST_F(UpdateTest, ABuildWithoutAPublisherKeyAsksNothingAndSaysUpdatesAreOff) {
    PublishManifest(R"({"version":"1.0.0.10","path":"https://x/all.zip"})");
    StartSite();
    Update("").CheckVersion("1.0.0.9");
    RunWorkersToTheEnd();
    EXPECT_EQ(events_, std::vector<std::string>{"error 0"});
    EXPECT_EQ(error_->Failure, UpdateFailure::UpdatesOff);
    EXPECT_EQ(SiteRequests(), nlohmann::json::array());
}

TEST_F(UpdateTest, ACheckOfAnUnsecuredSiteFailsWithoutARequest) {
    Updater& update = Update();
    // A copy, since the emplace below destroys the Updater it is read from. This is the way to
    // change one setting that Update() does not offer.
    UpdateSource source = update.Source();
    source.Site = "http://127.0.0.1:1";
    update_.emplace(loop_, threads_, source);
    // The new Updater has none of the handlers set by Update(), so the one this test needs is set
    // again.
    update_->OnError = [this](const UpdateError& error) { error_ = error; };
    update_->CheckVersion("1.0.0.0");
    RunWorkersToTheEnd();
    ASSERT_TRUE(error_);
    EXPECT_EQ(error_->Failure, UpdateFailure::CheckFailed);
    EXPECT_NE(error_->Detail.find("not an https:// address"), std::string::npos) << error_->Detail;
}

TEST_F(UpdateTest, DownloadsInExactRangesUnpacksAndChecksTheSetup) {
    PublishArchive(SignedSetup());
    StartSite();
    const std::int64_t size = ArchiveSize();
    // Guards the test's own premise: the lists below hold for an archive of exactly three pieces.
    ASSERT_GT(size, 2 * 65536);
    ASSERT_LT(size, 3 * 65536);
    Update().DownloadFile(Site() + "/update.zip");
    RunWorkersToTheEnd();

    const std::string total = std::to_string(size);
    // Progress names the first byte of a piece, so the last one stands at 131072 and not at the
    // total; the done event closes the count.
    EXPECT_EQ(events_, (std::vector<std::string>{"start " + total, "progress 0/" + total, "progress 65536/" + total,
                                                 "progress 131072/" + total, "done " + total, "ready"}));
    // Ranges include both ends, so 65536 bytes are 0-65535, and the last range stops at size - 1.
    // For 150500 bytes it would be 131072-150499, which is 19428 bytes. The HEAD request carries
    // no range, hence the null.
    const nlohmann::json expectedRequests = {{"HEAD", "/update.zip", nullptr},
                                             {"GET", "/update.zip", "bytes=0-65535"},
                                             {"GET", "/update.zip", "bytes=65536-131071"},
                                             {"GET", "/update.zip", "bytes=131072-" + std::to_string(size - 1)}};
    EXPECT_EQ(SiteRequests(), expectedRequests);

    EXPECT_EQ(ReadFile(setup_), SetupBytes());
    EXPECT_EQ(setup_.filename(), "pellmara-setup");
    EXPECT_FALSE(fs::exists(file_)) << "the archive goes once unpacked";
    struct stat setup;
    ASSERT_EQ(::stat(setup_.c_str(), &setup), 0);
    // The archive stores the program as 0755, yet it must come out as 0700: the stored mode is not
    // taken over, and other users can neither read nor replace the file. The mask 07777 also takes
    // in the set-id and sticky bits.
    EXPECT_EQ(setup.st_mode & 07777, 0700u);
    struct stat folder;
    ASSERT_EQ(::stat(setup_.parent_path().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    // The setup lies in a folder of its own directly below the temporary folder, so removing that
    // folder clears the whole download.
    EXPECT_EQ(setup_.parent_path().parent_path(), temp_.Path());
}

// The boundary case for the piece count: 65536 bytes end at byte 65535, so the first range already
// reaches the end.
TEST_F(UpdateTest, AnArchiveOfExactlyOnePieceTakesOneRange) {
    PublishArchive({{"pellmara-setup", "x"}});
    const fs::path archive = data_.Path() / "update.zip";
    std::string bytes = ReadFile(archive);
    bytes.resize(65536, '\0'); // a ZIP reader ignores nothing here, but the size is what this test is about
    data_.Write("piece.zip", bytes);
    StartSite();
    Update().DownloadFile(Site() + "/piece.zip");
    RunWorkersToTheEnd();
    // Start, progress and some closing event. The closing one is not named, as the padded archive
    // is there for its size; it holds no signature and so cannot end in "ready".
    ASSERT_GE(events_.size(), 3u);
    EXPECT_EQ(events_[1], "progress 0/65536");
    // Entry 0 is the HEAD request, entry 1 the first range.
    EXPECT_EQ(SiteRequests()[1], nlohmann::json({"GET", "/piece.zip", "bytes=0-65535"}));
    EXPECT_TRUE(NothingLeftInTemp());
}

// A server that ignores ranges answers the first with the whole archive (HTTP allows it): that is taken when it holds
// the stated size.
TEST_F(UpdateTest, AWholeArchiveForARangeIsTakenWhenItsSizeMatches) {
    PublishArchive(SignedSetup());
    StartSite("ignore-range");
    const std::string total = std::to_string(ArchiveSize());
    Update().DownloadFile(Site() + "/update.zip");
    RunWorkersToTheEnd();

    // One progress event and one GET although the archive is three pieces long: after the whole
    // archive has arrived, the remaining ranges must not be asked for.
    EXPECT_EQ(events_, (std::vector<std::string>{"start " + total, "progress 0/" + total, "done " + total, "ready"}));
    EXPECT_EQ(SiteRequests(),
              (nlohmann::json{{"HEAD", "/update.zip", nullptr}, {"GET", "/update.zip", "bytes=0-65535"}}));
    EXPECT_EQ(ReadFile(setup_), SetupBytes());
}

// The check, the size and the pieces all name the program as its other requests do.
TEST_F(UpdateTest, EveryRequestNamesTheProgramTheSameWay) {
    PublishManifest(R"({"version": "1.0.0.9"})");
    PublishArchive(SignedSetup());
    StartSite();
    Update().CheckVersion("1.0.0.9");
    RunWorkersToTheEnd();
    // Builds a second Updater, so the agents listed below come from both a check and a download.
    // The same version was published, and the first run ends with "no update".
    Update().DownloadFile(Site() + "/update.zip");
    RunWorkersToTheEnd();
    ASSERT_EQ(events_.back(), "ready");
    EXPECT_EQ(SiteAgents(), nlohmann::json::array({std::string("Pellmara/") + kFileVersion + " (gzip)"}));
}

// One way a download can go wrong. The detail is matched as a part of the message, which pins down
// the step that failed where several cases share the same failure value.
struct DownloadFaultCase {
    const char* name;
    const char* mode;
    const char* address; // below the site, or as it stands when empty or with a scheme
    UpdateFailure failure;
    const char* detail; // part of the error's detail
};

class DownloadFaultTest : public UpdateTest, public ::testing::WithParamInterface<DownloadFaultCase> {};

TEST_P(DownloadFaultTest, FailsAndLeavesNoFile) {
    PublishArchive(SignedSetup());
    StartSite(GetParam().mode);
    const std::string address = GetParam().address;
    // The condition groups as (empty or with a scheme): such an address is passed as it stands,
    // and a path gets the site's address in front.
    Update().DownloadFile(address.empty() || address.find("://") != std::string::npos ? address : Site() + address);
    RunWorkersToTheEnd();
    ASSERT_TRUE(error_) << testing::PrintToString(events_);
    EXPECT_EQ(error_->Failure, GetParam().failure) << error_->Detail;
    EXPECT_NE(error_->Detail.find(GetParam().detail), std::string::npos) << error_->Detail;
    // OnError has pushed an event by now, as error_ was asserted above, so back() has something to
    // return.
    EXPECT_NE(events_.back(), "ready");
    EXPECT_TRUE(NothingLeftInTemp());
}

// The details show where each case stops. ServerErrorMidway gets through the first piece and fails
// on 65536-131071. SizeLargerThanTheFile is answered with the right range, 0-65535, but the total
// behind the slash disagrees with the size stated earlier. NoContentLength already ends at the
// size, before a range can be worked out.
INSTANTIATE_TEST_SUITE_P(
    Faults, DownloadFaultTest,
    ::testing::Values(DownloadFaultCase{"WholeFileShorterThanStated", "ignore-range-short", "/update.zip",
                                        UpdateFailure::DownloadFailed, "got the whole archive of"},
                      DownloadFaultCase{"ServerErrorMidway", "fail-after", "/update.zip", UpdateFailure::DownloadFailed,
                                        "bytes 65536-131071 of"},
                      DownloadFaultCase{"AnotherRangeAnswered", "wrong-range", "/update.zip",
                                        UpdateFailure::DownloadFailed, "got \"bytes 1-"},
                      DownloadFaultCase{"SizeLargerThanTheFile", "long-head", "/update.zip",
                                        UpdateFailure::DownloadFailed, "got \"bytes 0-65535/"},
                      DownloadFaultCase{"NoContentLength", "no-length", "/update.zip", UpdateFailure::DownloadFailed,
                                        "no usable size"},
                      DownloadFaultCase{"NoArchive", "normal", "/missing.zip", UpdateFailure::DownloadFailed,
                                        "HTTP 404"},
                      DownloadFaultCase{"UnsecuredAddress", "normal", "http://127.0.0.1:1/update.zip",
                                        UpdateFailure::DownloadFailed, "not an https"},
                      DownloadFaultCase{"EmptyAddress", "normal", "", UpdateFailure::DownloadFailed, "not an https"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SetupFaultCase {
    const char* name;
    // A function rather than a ready list, because the key that signs exists only once the fixture
    // has been built, long after the table of cases. Lambdas without captures convert to this
    // pointer.
    std::vector<ZipEntry> (*archive)(const test::PublisherKey& publisher);
    bool withKey;
    UpdateFailure failure;
};

class SetupFaultTest : public UpdateTest, public ::testing::WithParamInterface<SetupFaultCase> {};

TEST_P(SetupFaultTest, StartsNothingAndLeavesNoFile) {
    PublishArchive(GetParam().archive(publisher_));
    StartSite();
    // The first text must match the default argument of Update() letter for letter, or it would be
    // taken for a key itself.
    Update(GetParam().withKey ? "use the publisher's" : "").DownloadFile(Site() + "/update.zip");
    RunWorkersToTheEnd();
    ASSERT_TRUE(error_) << testing::PrintToString(events_);
    EXPECT_EQ(error_->Failure, GetParam().failure) << error_->Detail;
    // Looks through all events, not just the last: a "ready" followed by an error would already
    // have offered the setup to be started.
    EXPECT_EQ(std::count(events_.begin(), events_.end(), "ready"), 0);
    EXPECT_TRUE(NothingLeftInTemp());
}

INSTANTIATE_TEST_SUITE_P(
    Setups, SetupFaultTest,
    ::testing::Values(SetupFaultCase{"NoSetupProgram",
                                     [](const test::PublisherKey&) {
                                         return std::vector<ZipEntry>{{"other", "x"}};
                                     },
                                     true, UpdateFailure::NoSetup},
                      SetupFaultCase{"Unsigned",
                                     [](const test::PublisherKey&) {
                                         // Missing signature and wrong signature are separate
                                         // failures; this one has no ".sig" entry.
                                         return std::vector<ZipEntry>{{"pellmara-setup", SetupBytes(), 0100755}};
                                     },
                                     true, UpdateFailure::NoSignature},
                      SetupFaultCase{"Tampered",
                                     [](const test::PublisherKey& publisher) {
                                         // The signature is genuine but belongs to the bytes
                                         // without the added "x", so one extra byte must be enough
                                         // for a refusal.
                                         return std::vector<ZipEntry>{
                                             {"pellmara-setup", SetupBytes() + "x", 0100755},
                                             {"pellmara-setup.sig", publisher.Sign(SetupBytes())}};
                                     },
                                     true, UpdateFailure::BadSignature},
                      SetupFaultCase{"SignedByAnother",
                                     [](const test::PublisherKey&) {
                                         // The signature fits the bytes, but under a key the
                                         // Updater was not given. It shows that the check uses the
                                         // configured key.
                                         const test::PublisherKey other;
                                         return std::vector<ZipEntry>{{"pellmara-setup", SetupBytes(), 0100755},
                                                                      {"pellmara-setup.sig", other.Sign(SetupBytes())}};
                                     },
                                     true, UpdateFailure::BadSignature},
                      SetupFaultCase{"NoKeyInTheBuild",
                                     [](const test::PublisherKey& publisher) {
                                         // Nothing is wrong with this archive; it is refused
                                         // because the Updater has no key to check it with. A
                                         // check for a new version reports UpdatesOff in that
                                         // state, a download NoPublisherKey.
                                         return std::vector<ZipEntry>{
                                             {"pellmara-setup", SetupBytes(), 0100755},
                                             {"pellmara-setup.sig", publisher.Sign(SetupBytes())}};
                                     },
                                     false, UpdateFailure::NoPublisherKey},
                      SetupFaultCase{"EscapingEntry",
                                     [](const test::PublisherKey&) {
                                         // The name would place the file outside the download's
                                         // folder. The expected failure is UnpackFailed and
                                         // neither NoSetup nor NoSignature, so unpacking has to
                                         // stop at the entry itself.
                                         return std::vector<ZipEntry>{{"../pellmara-setup", SetupBytes(), 0100755}};
                                     },
                                     true, UpdateFailure::UnpackFailed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateTest, CancelDuringAStalledPieceLeavesNoFileAndNoEvent) {
    PublishArchive(SignedSetup());
    StartSite("stall-after");
    Update().DownloadFile(Site() + "/update.zip");
    ASSERT_TRUE(loop_.RunUntil([this] { return events_.size() == 2; })); // start, first piece
    ASSERT_EQ(events_.back(), "progress 0/" + std::to_string(ArchiveSize()));
    // Without this the later checks that the file is gone would also pass if it had not been
    // written at all.
    ASSERT_TRUE(fs::exists(file_));
    update_->CancelDownload();
    // The worker is held in the stalled request until it notices the stop; then it removes its folder.
    ASSERT_TRUE(threads_.JoinAll(std::chrono::seconds(20)));
    // Runs what the worker may have handed over before it ended. Only after that does a count of
    // still two events show that a cancelled download stays silent.
    loop_.RunPending();
    EXPECT_EQ(events_.size(), 2u);
    EXPECT_FALSE(fs::exists(file_));
    EXPECT_TRUE(NothingLeftInTemp());
}

TEST_F(UpdateTest, ANewDownloadReplacesTheRunningOne) {
    PublishArchive(SignedSetup());
    StartSite("stall-after");
    Update().DownloadFile(Site() + "/update.zip");
    ASSERT_TRUE(loop_.RunUntil([this] { return events_.size() == 2; }));
    // Copied now, because the start event of the second download overwrites file_.
    const std::string first = file_;
    PublishArchive({{"pellmara-setup", "small"}, {"pellmara-setup.sig", publisher_.Sign("small")}}, "small.zip");
    // Called on the same Updater: going through Update() would build a new one and test something
    // else.
    update_->DownloadFile(Site() + "/small.zip");
    // Waits for both workers, so the stalled one has also ended before its file is looked for.
    RunWorkersToTheEnd();
    EXPECT_EQ(events_.back(), "ready");
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(ReadFile(setup_), "small");
}

} // namespace
} // namespace pellmara
