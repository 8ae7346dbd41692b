// Renders the update dialog and the About box in English and Russian to PNG files, for review:
//   update_ui_shots <output folder>
// The dialog runs against the fake update site: a newer version is offered, then its unsigned setup is refused.

#include "fakes/https_server.h"
#include "fakes/qt/window_shot.h"
#include "fakes/temp_dir.h"
#include "platform/paths.h"
#include "platform/qt/qtmainloop.h"
#include "settings/settingsstore.h"
#include "settings/translations.h"
#include "update/ui/aboutdialog.h"
#include "update/ui/updatedialog.h"
#include "update/update_fixtures.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <iostream>

namespace pellmara {
namespace {

namespace fs = std::filesystem;

// Takes the three pictures for one language. Settings, texts, threads and loop are built anew on
// each call, so the two languages share only the site and the temp folder.
void Render(const std::string& code, const std::string& suffix, const fs::path& output, const std::string& site,
            const fs::path& temp) {
    const test::TempDir home("pellmara-shots");
    // Both languages are copied whatever `code` is; the settings file written next picks the one
    // in use.
    for (const char* language : {"en-us", "ru-ru"}) {
        const std::string name = std::string("locale_") + language + ".json";
        home.Write("data/locale/" + name, ReadFile(fs::path(PELLMARA_SEED_DATA_DIR) / "locale" / name));
    }
    // For "ru-ru" the pieces join to {"controlsettings":{"Language":"ru-ru"},"calendars":[]}. The
    // file must exist before SettingsStore is built on this folder.
    home.Write("data/settings.json", R"({"controlsettings":{"Language":")" + code + R"("},"calendars":[]})");
    SettingsStore settings({home.Path() / "data", home.Path() / "seed", "/usr/bin/pellmara", home.Path() / "autostart",
                            home.Path() / "key"});
    Translations localization(settings);
    const QImage picture(QString::fromStdString((fs::path(PELLMARA_SEED_DATA_DIR) / "pellmara.png").string()));

    WorkerThreads threads;
    QtMainLoop loop;
    {
        const test::PublisherKey publisher;
        UpdateSource source{site, "linux64", "pellmara-setup", publisher.PublicPem(), temp, {}};
        UpdateDialog form(localization, "1.0.0.9", std::make_unique<Updater>(loop, threads, source), picture);
        // Set by the callback, which can run only while qWaitFor processes events, so the flag
        // needs no lock.
        bool found = false;
        form.OnNewVersion = [&](const std::string&, const std::string&, const std::string&) { found = true; };
        form.CheckUpdate(false);
        if (!QTest::qWaitFor([&] { return found; }, 20000)) {
            throw std::runtime_error("the fake site offered no new version");
        }
        form.ShowUpdate();
        test::SaveWindowShot(form, output / ("update-offer-" + suffix + ".png"));
        // The archive holds no signature, so this click ends in an error text instead of a started
        // setup. The wait below ends as soon as that text appears.
        form.findChild<QPushButton*>("btnUpdate")->click();
        if (!QTest::qWaitFor([&] { return !form.ErrorText().isEmpty(); }, 20000)) {
            throw std::runtime_error("the unsigned setup was not refused");
        }
        test::SaveWindowShot(form, output / ("update-refused-" + suffix + ".png"));

        AboutDialog about(localization, "1.0.0.9", "https://pellmara.org", true, picture,
                          [](const std::string&) { return true; });
        about.ShowAbout();
        test::SaveWindowShot(about, output / ("about-" + suffix + ".png"));
    }
    // The block above has already destroyed the dialog and its updater, which were given this loop
    // and these threads. Only then is the loop stopped and the workers given up to 20 seconds to
    // finish.
    loop.Stop();
    threads.JoinAll(std::chrono::seconds(20));
}

} // namespace
} // namespace pellmara

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: update_ui_shots <output folder>\n";
        return 2;
    }
    // Must exist before the first widget is made, and so before Render.
    QApplication application(argc, argv);
    try {
        namespace fs = std::filesystem;
        const fs::path output(argv[1]);
        fs::create_directories(output);
        const pellmara::test::TempDir data("pellmara-shots-site");
        const pellmara::test::TempDir temp("pellmara-shots-temp");
        // Random bytes barely compress, so the download stays at about 1.5 MB. Leaving out a
        // pellmara-setup.sig entry is what makes the setup unsigned.
        pellmara::test::WriteZip(data.Path() / "update.zip",
                                 {{"pellmara-setup", pellmara::test::RandomBytes(1500000), 0100755}});
        // Declared after the data folder, so the server is destroyed before the folder it serves.
        pellmara::test::FakeHttpsServer site("fake_update.py", {"--data", data.Path().string()});
        data.Write("update.json",
                   R"({"version":"1.0.0.10","linux64":{"path":")" + site.BaseUrl() + R"(/update.zip"}})");
        pellmara::Render("en-us", "en", output, site.BaseUrl(), temp.Path());
        pellmara::Render("ru-ru", "ru", output, site.BaseUrl(), temp.Path());
    } catch (const std::exception& error) {
        std::cerr << "update_ui_shots: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
