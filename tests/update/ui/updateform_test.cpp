/*
 * Drives the update dialog from check to started setup against a local HTTPS site, and the About
 * box on its own. Publish fills the site's folder and starts the server, then Form builds a dialog
 * that points at it, so Publish has to come first. The dialog's callbacks append short words to
 * events_, and the tests wait on that list, on the error text or on the worker threads while Qt
 * events keep running. TearDown takes the parts down in a fixed order.
 */
#include "fakes/https_server.h"
#include "fakes/shipped_language.h"
#include "fakes/temp_dir.h"
#include "platform/paths.h"
#include "platform/qt/qtmainloop.h"
#include "settings/settingsstore.h"
#include "settings/translations.h"
#include "update/ui/aboutdialog.h"
#include "update/ui/updatedialog.h"
#include "update/update_fixtures.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace pellmara {
namespace {

namespace fs = std::filesystem;
using test::ZipEntry;

// The shipped texts of one language.
class Language : public test::ShippedLanguage {
public:
    explicit Language(const std::string& code)
        : ShippedLanguage(code, PELLMARA_SEED_DATA_DIR) {}
};

// The fake site publishing version 1.0.0.10 and an archive whose setup program writes a marker file.
class UpdateFormTest : public ::testing::Test {
protected:
    // Builds the archive, starts the site and then writes update.json, which needs the site's
    // address. The signature covers exactly the bytes in setup_, script and random tail together;
    // without signedSetup its entry is left out.
    void Publish(bool signedSetup = true) {
        // Bytes that do not compress after the script's end make the archive two pieces.
        setup_ = "#!/bin/sh\necho started > \"" + (marker_.Path() / "marker").string() + "\"\nexit 0\n" +
                 test::RandomBytes(100000);
        std::vector<ZipEntry> entries{{"pellmara-setup", setup_, 0100755}};
        if (signedSetup) {
            entries.push_back({"pellmara-setup.sig", publisher_.Sign(setup_)});
        }
        test::WriteZip(data_.Path() / "update.zip", entries);
        site_.emplace("fake_update.py", std::vector<std::string>{"--data", data_.Path().string()});
        data_.Write("update.json",
                    R"({"version":"1.0.0.10","linux64":{"path":")" + site_->BaseUrl() + R"(/update.zip"}})");
    }

    // Reads site_ at the time of the call, so a site started later is not seen by a dialog already
    // built. The dialog is kept in form_, and a further call replaces it.
    UpdateDialog& Form(const std::string& language = "en-us") {
        language_.emplace(language);
        UpdateSource source;
        // Without a site the dialog gets port 1 of the local machine, where the check is expected
        // to fail.
        source.Site = site_ ? site_->BaseUrl() : "https://127.0.0.1:1";
        source.PlatformKey = "linux64";
        source.SetupName = "pellmara-setup";
        source.PublisherKey = publisher_.PublicPem();
        source.TempFolder = temp_.Path();
        form_ = std::make_unique<UpdateDialog>(language_->Texts(), "1.0.0.9",
                                               std::make_unique<Updater>(loop_, threads_, source), QImage());
        form_->OnNewVersion = [this](const std::string&, const std::string& version, const std::string&) {
            events_.push_back("new " + version);
        };
        form_->OnNoUpdate = [this] { events_.push_back("no update"); };
        form_->OnCheckFailed = [this](const std::string&) { events_.push_back("check failed"); };
        form_->OnSetupStarted = [this] { events_.push_back("setup started"); };
        return *form_;
    }

    // Processes Qt events while waiting, which lets the callbacks run, and gives up after 20
    // seconds with false.
    bool WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }
    void Click(const char* button) const { form_->findChild<QPushButton*>(button)->click(); }
    QString Info() const { return form_->findChild<QLabel*>("versionInfo")->text(); }

    // The form goes first: its callbacks write to events_, which is declared after form_ and would
    // otherwise be destroyed before it. The threads are joined here and not left to destructors,
    // so that a worker still running after 20 seconds fails the test.
    void TearDown() override {
        form_.reset();
        loop_.Stop();
        EXPECT_TRUE(threads_.JoinAll(std::chrono::seconds(20)));
    }

    test::TempDir data_{"pellmara-site"};
    test::TempDir temp_{"pellmara-temp"};
    test::TempDir marker_{"pellmara-marker"};
    const test::PublisherKey publisher_;
    std::string setup_;
    std::optional<test::FakeHttpsServer> site_;
    // The threads, the loop and the texts are declared before form_, so they outlive the dialog
    // that uses them.
    WorkerThreads threads_;
    QtMainLoop loop_;
    std::optional<Language> language_;
    std::unique_ptr<UpdateDialog> form_;
    std::vector<std::string> events_;
};

TEST_F(UpdateFormTest, ExplicitCheckThenUpdateStartsTheSignedSetup) {
    Publish();
    UpdateDialog& form = Form();
    form.CheckUpdate(false);
    ASSERT_TRUE(WaitFor([this] { return !events_.empty(); }));
    EXPECT_EQ(events_, std::vector<std::string>{"new 1.0.0.10"});
    form.ShowUpdate();
    EXPECT_EQ(Info(), "New version 1.0.0.10 is available. You are using version 1.0.0.9.");
    ASSERT_TRUE(form.UpdateEnabled());
    Click("btnUpdate");
    // No events are processed between the click and this line, so the button has to be disabled by
    // the click itself, not by a later step of the download.
    EXPECT_FALSE(form.UpdateEnabled());
    ASSERT_TRUE(WaitFor([this] { return events_.size() == 2; })) << form.ErrorText().toStdString();
    EXPECT_EQ(events_.back(), "setup started");
    EXPECT_FALSE(form.isVisible());
    // Progress counts the bytes of the archive, not of the unpacked setup. An archive of 100500
    // bytes would end as "100,500/100,500". The random tail keeps the size above 999, so a
    // separator is sure to appear.
    const auto size = static_cast<std::int64_t>(fs::file_size(data_.Path() / "update.zip"));
    const QString grouped = QLocale(QLocale::English, QLocale::UnitedStates).toString(static_cast<qlonglong>(size));
    EXPECT_EQ(form.ProgressText(), grouped + "/" + grouped);
    EXPECT_TRUE(grouped.contains(',')) << "English groups thousands with commas";
    EXPECT_EQ(form.ProgressPerMille(), 1000);
    // The setup runs as a process of its own, so its marker may appear after the "setup started"
    // event and has to be waited for.
    ASSERT_TRUE(WaitFor([this] { return fs::exists(marker_.Path() / "marker"); })) << "the setup program ran";
}

TEST_F(UpdateFormTest, RussianTextsAndNumberGroups) {
    Publish();
    UpdateDialog& form = Form("ru-ru");
    // With true the check is the quiet kind, yet a newer version is still reported.
    form.CheckUpdate(true);
    ASSERT_TRUE(WaitFor([this] { return !events_.empty(); }));
    form.ShowUpdate();
    EXPECT_EQ(Info(), "Доступна новая версия 1.0.0.10. Вы используете версию 1.0.0.9.");
    // Stands in for starting the program and reports failure. The setup is signed here, so the
    // error text comes from the start and not from the signature.
    form.StartSetup = [](const fs::path&) { return false; };
    Click("btnUpdate");
    ASSERT_TRUE(WaitFor([&form] { return !form.ErrorText().isEmpty(); }));
    EXPECT_EQ(form.ErrorText(), "Ошибка обновления. Не удалось запустить программу установки.");
    EXPECT_TRUE(form.ProgressText().contains(QChar(0x00A0)))
        << "Russian groups thousands with no-break spaces: " << form.ProgressText().toStdString();
    EXPECT_TRUE(form.UpdateEnabled()) << "the user may try again";
    EXPECT_TRUE(fs::is_empty(temp_.Path())) << "the setup's folder goes when it cannot start";
}

TEST_F(UpdateFormTest, AnUnsignedSetupIsNotStartedAndTheDialogSaysWhy) {
    Publish(false);
    UpdateDialog& form = Form();
    form.CheckUpdate(true);
    ASSERT_TRUE(WaitFor([this] { return !events_.empty(); }));
    form.ShowUpdate();
    Click("btnUpdate");
    ASSERT_TRUE(WaitFor([&form] { return !form.ErrorText().isEmpty(); }));
    EXPECT_EQ(form.ErrorText(), "Update error. The setup program of the update is not signed, so it was not started.");
    EXPECT_TRUE(form.isVisible());
    // No "setup started" may follow the first event.
    EXPECT_EQ(events_, std::vector<std::string>{"new 1.0.0.10"});
    EXPECT_FALSE(fs::exists(marker_.Path() / "marker"));
}

TEST_F(UpdateFormTest, OnlyAnExplicitCheckTellsOfNothingNewerOrOfAFailure) {
    UpdateDialog& form = Form(); // no site: the check fails
    form.CheckUpdate(true);
    // A quiet check that fails raises no event to wait for, so the end of its worker is polled
    // instead: JoinAll with no waiting time returns true once no thread is left. The threads can
    // still be used for the next check.
    ASSERT_TRUE(WaitFor([this] { return threads_.JoinAll(std::chrono::milliseconds(0)); }));
    EXPECT_TRUE(events_.empty());
    form.CheckUpdate(false);
    ASSERT_TRUE(WaitFor([this] { return !events_.empty(); }));
    EXPECT_EQ(events_, std::vector<std::string>{"check failed"});

    events_.clear();
    // The site offers the same version as the dialog's own, which must count as nothing newer. The
    // file names no download, so it can be written before the server has an address.
    data_.Write("update.json", R"({"version":"1.0.0.9"})");
    site_.emplace("fake_update.py", std::vector<std::string>{"--data", data_.Path().string()});
    // A new form is needed, since the first one was built without a site and keeps the address it
    // was given.
    Form().CheckUpdate(true);
    EXPECT_TRUE(WaitFor([this] { return threads_.JoinAll(std::chrono::milliseconds(0)); }));
    EXPECT_TRUE(events_.empty());
    form_->CheckUpdate(false);
    ASSERT_TRUE(WaitFor([this] { return !events_.empty(); }));
    EXPECT_EQ(events_, std::vector<std::string>{"no update"});
}

TEST(AboutFormTest, ShowsTheVersionAndOpensTheSite) {
    // The second row switches both the language and the updates, so the label about updates is
    // seen hidden and shown.
    for (const auto& [code, caption, version, updatesOn] :
         {std::tuple{"en-us", "Pellmara - About", "Version: 1.2.0.0", true},
          std::tuple{"ru-ru", "Pellmara - О программе", "Версия: 1.2.0.0", false}}) {
        const Language language(code);
        std::vector<std::string> opened;
        AboutDialog about(language.Texts(), "1.2.0.0", "https://pellmara.example:8443", updatesOn, QImage(),
                          [&](const std::string& url) {
                              opened.push_back(url);
                              return true;
                          });
        about.ShowAbout();
        EXPECT_EQ(about.windowTitle().toStdString(), caption);
        EXPECT_EQ(about.findChild<QLabel*>("lblVersion")->text().toStdString(), version);
        const auto* updatesOff = about.findChild<QLabel*>("lblUpdatesOff");
        // isVisible is true only inside a window that is shown, so this has to come after
        // ShowAbout.
        EXPECT_EQ(updatesOff->isVisible(), !updatesOn);
        EXPECT_EQ(updatesOff->text().toStdString(), language.Texts().Texts().updatesOff);
        auto* link = about.findChild<QLabel*>("lblProgramName");
        EXPECT_TRUE(link->text().contains(">pellmara.example</a>")) << link->text().toStdString();
        // The argument differs from the site's address on purpose: what is opened must be the
        // address given to the dialog, not the text of the link.
        emit link->linkActivated("site");
        EXPECT_EQ(opened, std::vector<std::string>{"https://pellmara.example:8443"});
        QTest::keyClick(&about, Qt::Key_Escape);
        EXPECT_FALSE(about.isVisible());
    }
}

} // namespace
} // namespace pellmara
