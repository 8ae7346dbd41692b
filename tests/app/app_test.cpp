/*
 * Tests error handling, the hand-over between two program starts, and the core driving real Qt
 * windows over a data folder. Most tests use CoreWindowsTest: Start writes the settings and the
 * skin, then creates an AppController whose window factory builds a QtFrontend. User messages and
 * opened pages land in vectors instead of on the desktop. The tests act through the tray menu, the
 * calendar's list or the core, then read back widgets, files and those vectors. Start has to run
 * before core_ or windows_ is used, and the running application object must be a TrayApplication.
 */
#include "app/instancechannel.h"
#include "app/program.h"
#include "app/qtfrontend.h"
#include "app/trayapplication.h"
#include "app/trayicon.h"
#include "core/providermessages.h"
#include "core/singleinstancelock.h"
#include "demo/samplecalendar.h"
#include "fakes/manual_main_loop.h"
#include "fakes/recording_log.h"
#include "platform/encoding.h"
#include "platform/formatsettings.h"
#include "platform/paths.h"
#include "settings/settings_fixture.h"

#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iostream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace pellmara {
namespace {

namespace fs = std::filesystem;

// The time the fixture's clock starts at. The shown month, the sample calendar's content and the
// last sync in the tray tip are checked against it.
const TDateTime kNow = EncodeDateTime(2024, 5, 15, 12, 0, 0);

// Gives the event loop at most 200 rounds of up to 10 ms; a round ends early when nothing is
// pending, so this limits the rounds and is not a fixed wait. It returns silently when the
// condition was not met, so callers check the result themselves afterwards.
void ProcessEventsUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 200 && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// Throws out of event delivery, so the exception leaves through Qt's dispatch and not through a
// call made by the test.
class ThrowingObject : public QObject {
protected:
    bool event(QEvent* /*event*/) override { throw std::runtime_error("cannot open \"x.json\""); }
};

TEST(ErrorHandler, EscapedExceptionIsLoggedTheUserToldAndTheProgramGoesOn) {
    const test::ScopedLogCapture capture;
    auto& application = static_cast<TrayApplication&>(*QCoreApplication::instance());
    std::vector<std::string> shown;
    // The application object outlives this test, so its handler is kept here to be put back at the
    // end.
    const auto previous = application.ShowError;
    application.ShowError = [&](const std::string& text) { shown.push_back(text); };
    ThrowingObject object;
    // The queue takes ownership of the event. The receiver is a local object and has to live until
    // the processEvents call below has delivered it.
    QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    bool later = false;
    // Queued after the exception: if this timer fires, the event loop still delivers events.
    QTimer::singleShot(0, [&] { later = true; });
    ProcessEventsUntil([&] { return later; });
    // Has to happen before the test returns, because the replacement refers to the local vector by
    // reference.
    application.ShowError = previous;
    EXPECT_EQ(shown, std::vector<std::string>{LocaleTexts().actionFailed});
    EXPECT_THAT(capture.Log().TextsAt("error"), testing::Contains(testing::HasSubstr("cannot open \"x.json\"")));
    EXPECT_TRUE(later);
}

TEST(InstanceChannel, SecondStartAsksTheFirstToShow) {
    const test::TempDir folder;
    // The socket's path comes from the lock file's: same folder and stem, with .lock replaced by
    // .socket.
    const fs::path socket = InstanceSocketPath(folder.Path() / "PellmaraAppMutex.lock");
    EXPECT_EQ(socket.filename(), "PellmaraAppMutex.socket");
    EXPECT_FALSE(AskFirstInstanceToShow(socket, 100)) << "nobody listens yet";

    int shows = 0;
    const InstanceServer server(socket, [&] { ++shows; });
    // The mask keeps the group and other bits: mode 0600 leaves nothing, while 0640 would leave
    // group read and fail.
    EXPECT_EQ(fs::status(socket).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    EXPECT_TRUE(AskFirstInstanceToShow(socket, 100));
    // The request can be accepted before the callback has run, so the count is awaited through the
    // event loop and not read at once.
    ProcessEventsUntil([&] { return shows > 0; });
    EXPECT_EQ(shows, 1);
}

// The lock folder refused (open to others): the first start holds a socket name of its own, and a second start
// hands over to it there.
TEST(InstanceChannel, WithTheLockFolderRefusedTheSecondStartHandsOver) {
    const test::TempDir folder;
    fs::permissions(folder.Path(), fs::perms::all);
    // Abstract socket names are not tied to the temporary folder, so the process id keeps test
    // runs going on side by side from meeting under one name.
    const std::string name = "pellmara-test-" + std::to_string(getpid());
    SingleInstanceLock first(folder.Path(), name);
    ASSERT_TRUE(first.IsFirstInstance());
    int shows = 0;
    // The server is built on the socket the lock already holds, not on a path as in the test
    // above.
    const InstanceServer server(first.TakeListeningSocket(), [&] { ++shows; });

    // Same folder and name within one process: the second lock has to notice the first although
    // both belong to the same program run.
    const SingleInstanceLock second(folder.Path(), name);
    ASSERT_FALSE(second.IsFirstInstance());
    EXPECT_TRUE(AskAbstractInstanceToShow(second.AbstractName(), 100));
    ProcessEventsUntil([&] { return shows > 0; });
    EXPECT_EQ(shows, 1);
}

// A core with the real windows over a data folder holding the default skin.
class CoreWindowsTest : public SettingsTest {
protected:
    // Prepares the files, then creates the core, which calls makeWindows before Create returns.
    // Files that the start itself must find have to be written before this call. A skin the test
    // has already put into the data folder survives, because the copy skips existing files.
    void Start(const std::string& settingsText, bool trayAvailable = true, ProviderRegistry plugins = {}) {
        WriteSettings(settingsText);
        fs::copy(fs::path(PELLMARA_SOURCE_DATA) / "skin", Data() / "skin",
                 fs::copy_options::recursive | fs::copy_options::skip_existing);
        CoreParts parts;
        parts.plugins = std::move(plugins);
        parts.locations = Locations();
        parts.reminderStateFile = Locations().folder / "reminders.json";
        parts.clock = clock_;
        // The tray flag is captured by value because it is a parameter of Start, and the services
        // built here live on after Start has returned.
        parts.makeWindows = [this, trayAvailable](AppController& core) {
            DesktopServices desktop{[this](const std::string& text) { messages_.push_back(text); },
                                    [trayAvailable] { return trayAvailable; },
                                    [this](const std::string& url) {
                                        // Records the page instead of opening a browser and
                                        // reports success to the caller.
                                        urls_.push_back(url);
                                        return true;
                                    }};
            auto windows = std::make_unique<QtFrontend>(
                core, std::move(desktop),
                LinkProviders(ProgramMainLoop(), ProgramWorkerThreads(), BuildWorkerAuthInformation).pages,
                UpdateSettings{UpdateSource::FromBuild(), false});
            // Ownership goes to the core with the return below. This pointer merely observes the
            // windows and is valid as long as the core keeps them.
            windows_ = windows.get();
            return windows;
        };
        core_ = AppController::Create(std::move(parts));
    }
    // The core is missing when a test ended before Start finished. Shutdown runs here while the
    // fixture's members, which the desktop services write to, still exist.
    void TearDown() override {
        if (core_) {
            core_->Shutdown();
        }
    }
    // Looks the item up by object name, since its caption changes with the language.
    QAction& Item(const char* name) const {
        QAction* item = windows_->Tray->PopupMenu().findChild<QAction*>(name);
        EXPECT_NE(item, nullptr) << name;
        return *item;
    }

    std::shared_ptr<test::SettableClock> clock_ = std::make_shared<test::SettableClock>(kNow);
    std::vector<std::string> messages_;
    std::vector<std::string> urls_;
    QtFrontend* windows_ = nullptr;
    // Declared last and so destroyed first among these members: the services handed to the windows
    // refer to messages_ and urls_ through this fixture.
    std::shared_ptr<AppController> core_;
};

// English, so that captions can be compared literally, and without calendars, so that the event
// list begins with its offers to add one.
constexpr const char* kSettings =
    R"({"controlsettings":{"FirstDay":0,"Language":"en-us","Transparency":100},"calendars":[]})";

TEST_F(CoreWindowsTest, TrayMenuHasTheItemsInOrderWithTagsAndCaptions) {
    Start(kSettings);
    std::vector<std::string> menu;
    for (const QAction* item : windows_->Tray->PopupMenu().actions()) {
        // Turns an item into one text of name, tag, caption and a hidden mark, such as "mnuUpdate
        // 5 Update hidden". Comparing the whole list then checks the order and the separators as
        // well.
        menu.push_back(item->isSeparator() ? "-"
                                           : item->objectName().toStdString() + " " +
                                                 std::to_string(static_cast<int>(TrayIcon::TagOf(*item))) + " " +
                                                 item->text().toStdString() + (item->isVisible() ? "" : " hidden"));
    }
    EXPECT_EQ(menu, (std::vector<std::string>{"mnuCalendar 6 Calendar", "mnuOptions 4 Options", "-",
                                              "mnuCheckUpdate 3 Check Update", "mnuUpdate 5 Update hidden",
                                              "mnuAbout 2 About", "-", "mnuExit 1 Exit"}));
    windows_->Tray->SetUpdateItemVisible(true);
    EXPECT_TRUE(Item("mnuUpdate").isVisible());
    windows_->Tray->SetUpdateItemVisible(false);
    EXPECT_FALSE(Item("mnuUpdate").isVisible());
    EXPECT_TRUE(messages_.empty());
}

// A picture of the data folder's skin that is a FIFO: the program goes on with the skin it came with and says which
// file failed.
TEST_F(CoreWindowsTest, AnUnreadableSkinPictureGivesWayToTheShippedSkinAndIsTold) {
    // Both folders get a full skin; the data folder's copy is damaged below and the seed folder's
    // copy is the one to fall back on. This comes before Start, whose copy leaves the changed
    // skin.json alone.
    for (const fs::path& folder : {Seed() / "skin", Data() / "skin"}) {
        fs::create_directories(folder);
        fs::copy(fs::path(PELLMARA_SOURCE_DATA) / "skin", folder, fs::copy_options::recursive);
    }
    const fs::path skin = Data() / "skin" / "moSkin" / "skin.json";
    std::string text = ReadFile(skin);
    // Points the first mention of the background picture at the FIFO. If the name were missing,
    // find would return npos and replace would throw, so the test cannot pass by accident.
    text.replace(text.find("background.png"), std::string("background.png").size(), "fifo.png");
    WriteFileAtomically(skin, text);
    const fs::path picture = skin.parent_path() / "fifo.png";
    // The file exists but is not a regular one. A plain blocking open for reading would wait for a
    // writer that does not come, so this also checks that the start does not hang.
    ASSERT_EQ(mkfifo(picture.c_str(), 0600), 0);

    Start(kSettings);

    ASSERT_NE(windows_, nullptr);
    EXPECT_EQ(windows_->SkinManager->Folder, (Seed() / "skin" / "moSkin").string() + "/");
    EXPECT_EQ(messages_, std::vector<std::string>{"The skin " + picture.string() +
                                                  " could not be read, so Pellmara shows the skin it came with."});
}

TEST_F(CoreWindowsTest, LanguageSwitchRetranslatesTheMenu) {
    Start(kSettings);
    // The Russian texts arrive after the start, so they have to be loaded during the switch.
    fs::create_directories(Data() / "locale");
    fs::copy(fs::path(PELLMARA_SOURCE_DATA) / "locale" / "locale_ru-ru.json", Data() / "locale" / "locale_ru-ru.json");
    // This changes the stored setting; SettingsApplied then carries it to the menu.
    core_->Settings().Common().SetLanguage("ru-ru");
    core_->SettingsApplied();
    EXPECT_EQ(Item("mnuCalendar").text().toStdString(), "Календарь");
    EXPECT_EQ(Item("mnuExit").text().toStdString(), "Выход");
}

TEST_F(CoreWindowsTest, CalendarItemAndIconClickShowTheCalendar) {
    Start(kSettings);
    ASSERT_FALSE(windows_->CalendarForm->isVisible());
    // Moves the hidden calendar from May to June, so that the check for month 5 below proves that
    // showing it returns to the current month.
    windows_->CalendarForm->Grid().Navigate("nextmonth");
    Item("mnuCalendar").trigger();
    EXPECT_TRUE(windows_->CalendarForm->isVisible());
    EXPECT_EQ(windows_->CalendarForm->Grid().ShownMonth(), 5);
    windows_->CalendarForm->hide();
    // An icon in a top panel: the calendar opens under it.
    const QRect icon(400, 2, 24, 24);
    windows_->Tray->OnShowCalendar(icon);
    EXPECT_TRUE(windows_->CalendarForm->isVisible());
    // Halving whole numbers can shift the centre by a pixel. The icon's centre is 411; a window
    // 300 wide placed at 411 - 150 = 261 has its own centre at 410.
    EXPECT_LT(std::abs(windows_->CalendarForm->geometry().center().x() - icon.center().x()), 2);
    windows_->Tray->OnShowCalendar(icon);
    EXPECT_FALSE(windows_->CalendarForm->isVisible()) << "a second click hides it";
    windows_->Tray->OnShowCalendar(icon);
    EXPECT_TRUE(windows_->CalendarForm->isVisible());
    windows_->CalendarForm->hide();
}

TEST(NewGoogleEvent, PageIsAnAllDayEventEndingTheNextDay) {
    // The second date is the exclusive end. 2026 is not a leap year, so the day after 28 February
    // is 1 March; the next case crosses the year.
    EXPECT_EQ(NewGoogleEventUrl(2026, 2, 28),
              "https://calendar.google.com/calendar/render?action=TEMPLATE&dates=20260228/20260301");
    EXPECT_EQ(NewGoogleEventUrl(2025, 12, 31),
              "https://calendar.google.com/calendar/render?action=TEMPLATE&dates=20251231/20260101");
}

TEST_F(CoreWindowsTest, NewEventOpensGoogleCalendarOnlyWithAGoogleCalendar) {
    Start(kSettings);
    // The callback itself is the switch: it stays empty while no calendar can take an event and is
    // set once a Google calendar has been applied.
    EXPECT_FALSE(windows_->CalendarForm->OnNewEvent) << "no calendar can take a new event";
    core_->Settings().Calendars().push_back(
        std::make_unique<CalendarEntry>(CalendarEntry{"Work", "work@example.com", 15, CalendarType::Google}));
    core_->SettingsApplied();
    ASSERT_TRUE(windows_->CalendarForm->OnNewEvent);
    windows_->CalendarForm->OnNewEvent(2024, 5, 20);
    EXPECT_EQ(urls_, std::vector<std::string>{
                         "https://calendar.google.com/calendar/render?action=TEMPLATE&dates=20240520/20240521"});
}

// A point of the empty list on its paragraph; the list must show it.
QPoint OnParagraph(const EventListView& list, int paragraph) {
    // Walks down the middle column and asks the list which paragraph lies there, so the tests do
    // not depend on fonts or spacing.
    for (int y = 0; y < list.height(); ++y) {
        const QPoint point(list.width() / 2, y);
        if (list.EmptyTextAt(point) == paragraph) {
            return point;
        }
    }
    // Marks the test as failed without ending it; the caller goes on with the point (0, 0).
    ADD_FAILURE() << "the empty list shows no paragraph " << paragraph;
    return {};
}

// A provider that keeps the settings messages it is given.
class SettingsRecorder final : public CalendarProvider {
public:
    // The vector is held by reference, so the test can read the messages after the core has taken
    // over the provider.
    explicit SettingsRecorder(std::vector<std::string>& messages)
        : messages_(messages) {}
    void Request(const std::string& /*firstDate*/, const std::string& /*lastDate*/) override {}
    void ApplySettings(const std::string& settings) override {
        messages_.push_back(settings);
        // Answers GetId with the identifier from the latest settings message; until one arrives it
        // is empty.
        id_ = ReadCalendarSettingsMessage(settings).calendarid;
    }
    std::optional<EventDetails> GetEvent(const std::string& /*eventId*/,
                                         const std::string& /*originalStart*/) override {
        return std::nullopt;
    }
    std::string GetId() override { return id_; }
    void CheckAlarms() override {}

private:
    std::vector<std::string>& messages_;
    std::string id_;
};

TEST_F(CoreWindowsTest, WithoutCalendarsTheEmptyListLeadsToTheCalendarsPage) {
    Start(kSettings);
    core_->ShowCalendar();
    EventListView& list = windows_->CalendarForm->ListView();
    EXPECT_EQ(list.EmptyTexts,
              (std::vector<std::string>{"No calendars yet. Click here to add one.", "Add the sample calendar"}));
    // Paragraph 0 is the offer to add a calendar; paragraph 1, used in the tests below, adds the
    // sample.
    QTest::mouseClick(&list, Qt::LeftButton, {}, OnParagraph(list, 0));
    ASSERT_NE(windows_->SettingsForm, nullptr);
    EXPECT_TRUE(windows_->SettingsForm->isVisible());
    const auto* pages = windows_->SettingsForm->findChild<QStackedWidget*>("optionPages");
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->currentIndex(), 1) << "the calendars page";
    EXPECT_FALSE(windows_->CalendarForm->isVisible());
    // Closes the options without applying them, before the calendars are changed directly below.
    windows_->SettingsForm->reject();

    core_->Settings().Calendars().push_back(
        std::make_unique<CalendarEntry>(CalendarEntry{"Work", "work@example.com", 15, CalendarType::Google}));
    core_->SettingsApplied();
    // Called directly, so that the check does not have to wait for the event loop to paint.
    windows_->CalendarForm->FormPaint();
    EXPECT_EQ(windows_->CalendarForm->ListView().EmptyTexts, std::vector<std::string>{"No events"});
}

TEST_F(CoreWindowsTest, SampleOfferAddsTheSampleAsAnOrdinaryICalendarCalendar) {
    std::vector<std::string> providerSettings;
    ProviderRegistry plugins;
    // Puts the recorder in the place of the iCalendar provider, so the settings the core sends can
    // be read back.
    plugins.Register(CalendarType::ICalendar, [&](std::shared_ptr<ProviderHost> /*host*/) {
        return std::make_shared<SettingsRecorder>(providerSettings);
    });
    Start(kSettings, true, std::move(plugins));
    core_->ShowCalendar();
    EventListView& list = windows_->CalendarForm->ListView();
    QTest::mouseClick(&list, Qt::LeftButton, {}, OnParagraph(list, 1));

    const fs::path sample = Data() / kSampleCalendarFileName;
    // The file has to match the generator's output exactly for the default texts and the fixture's
    // clock converted to UTC.
    EXPECT_EQ(ReadFile(sample), MakeSampleCalendar(LocaleTexts{}, LocalToUtc(kNow)));
    // A fresh store reads from disk, which shows that the calendar was saved and not just added in
    // memory.
    const SettingsStore saved(Locations());
    ASSERT_EQ(saved.Calendars().size(), 1u);
    const CalendarEntry& entry = *saved.Calendars().front();
    EXPECT_EQ(entry.type, CalendarType::ICalendar);
    EXPECT_EQ(entry.source, sample.string());
    EXPECT_EQ(entry.calendarname, "Pellmara sample");
    ASSERT_EQ(providerSettings.size(), 1u) << "the providers follow the calendars at once";
    EXPECT_EQ(ReadCalendarSettingsMessage(providerSettings.front()).source, sample.string());
    // The provider and the saved entry have to agree on the identifier, or later reports could not
    // be matched to the calendar.
    EXPECT_EQ(ReadCalendarSettingsMessage(providerSettings.front()).calendarid, entry.calendarid);
    EXPECT_TRUE(windows_->CalendarForm->isVisible()) << "the calendar stays to show the sample";
    EXPECT_FALSE(windows_->SettingsForm && windows_->SettingsForm->isVisible());
    EXPECT_EQ(list.EmptyTexts, std::vector<std::string>{"No events"})
        << "the offers go with the first calendar, at once on the screen";
    EXPECT_TRUE(messages_.empty());

    // An ordinary calendar: the options window removes it like any other.
    Item("mnuOptions").trigger();
    SettingsDialog& options = *windows_->SettingsForm;
    // Answers yes in place of a question to the user, which nobody would answer here.
    options.Confirm = [](const QString& /*title*/, const QString& /*text*/) { return true; };
    options.findChild<QListWidget*>("vtCalendarList")->setCurrentRow(0);
    options.findChild<QPushButton*>("btnDelete")->click();
    options.findChild<QPushButton*>("btnOk")->click();
    // Read from disk again after OK, so the removal has to be saved and not just shown in the
    // dialog.
    EXPECT_TRUE(SettingsStore(Locations()).Calendars().empty());
    windows_->CalendarForm->FormPaint();
    EXPECT_EQ(list.EmptyTexts.size(), 2u) << "offered again once no calendar is left";
}

TEST_F(CoreWindowsTest, SampleOfferInRussianNamesTheSampleInRussian) {
    Start(R"({"controlsettings":{"Language":"ru-ru","StartWithOS":false},"calendars":[]})");
    fs::create_directories(Data() / "locale");
    fs::copy(fs::path(PELLMARA_SOURCE_DATA) / "locale" / "locale_ru-ru.json", Data() / "locale" / "locale_ru-ru.json");
    // The settings already name Russian, but the locale file was not there when the core started,
    // so the language is set once more to load it.
    core_->Localization().SetLanguage("ru-ru");
    core_->ShowCalendar();
    EventListView& list = windows_->CalendarForm->ListView();
    ASSERT_EQ(list.EmptyTexts.size(), 2u);
    EXPECT_EQ(list.EmptyTexts[1], "Добавить пример календаря");
    QTest::mouseClick(&list, Qt::LeftButton, {}, OnParagraph(list, 1));
    ASSERT_EQ(core_->Settings().Calendars().size(), 1u);
    EXPECT_EQ(core_->Settings().Calendars().front()->calendarname, "Пример Pellmara");
    // Checks the translated text inside the file together with the CRLF that ends a line in
    // iCalendar.
    EXPECT_THAT(ReadFile(Data() / kSampleCalendarFileName), testing::HasSubstr("SUMMARY:Планёрка команды\r\n"));
}

TEST_F(CoreWindowsTest, SampleThatCannotBeSavedIsToldAndNotAdded) {
    Start(kSettings);
    core_->ShowCalendar();
    fs::remove(Data() / "settings.json");
    // A directory under the file's name makes saving fail whoever runs the test; permission bits
    // would not stop root.
    fs::create_directory(Data() / "settings.json");
    EventListView& list = windows_->CalendarForm->ListView();
    QTest::mouseClick(&list, Qt::LeftButton, {}, OnParagraph(list, 1));
    // The entry must not remain in memory either, or the program would show a calendar that is
    // gone after the next start.
    EXPECT_TRUE(core_->Settings().Calendars().empty());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_THAT(messages_.front(), testing::StartsWith("The settings could not be saved in "));
    windows_->CalendarForm->FormPaint();
    EXPECT_EQ(list.EmptyTexts.size(), 2u) << "still offered";
}

TEST_F(CoreWindowsTest, SampleOfferWhileTheOptionsAreOpenLeadsThereInstead) {
    Start(kSettings);
    Item("mnuOptions").trigger();
    core_->ShowCalendar();
    EventListView& list = windows_->CalendarForm->ListView();
    // This clicks the sample offer, yet the outcome has to be that of the other paragraph: the
    // options come forward and no calendar is added.
    QTest::mouseClick(&list, Qt::LeftButton, {}, OnParagraph(list, 1));
    EXPECT_TRUE(core_->Settings().Calendars().empty()) << "the options' OK would drop it again";
    EXPECT_TRUE(windows_->SettingsForm->isVisible());
    EXPECT_FALSE(windows_->CalendarForm->isVisible());
}

TEST_F(CoreWindowsTest, OptionsOpensOneSettingsWindowAndItsOkReappliesTheSettings) {
    Start(kSettings);
    Item("mnuOptions").trigger();
    SettingsDialog* const form = windows_->SettingsForm.get();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle().toStdString(), "Options");
    // An edit not yet confirmed. If it survives the second click on the menu item, the window was
    // raised and neither rebuilt nor reloaded.
    form->findChild<QSlider*>("opacitySlider")->setValue(50);
    Item("mnuOptions").trigger(); // a second click raises the same window, edit and all
    EXPECT_EQ(windows_->SettingsForm.get(), form);
    EXPECT_EQ(form->findChild<QSlider*>("opacitySlider")->value(), 50);

    form->findChild<QPushButton*>("btnOk")->click();
    EXPECT_FALSE(form->isVisible());
    // An opacity of 50 out of 100 on the scale up to 255 is 127.5, cut to 127.
    EXPECT_EQ(windows_->CalendarForm->TargetAlpha(), 127) << "the core applied the new opacity";
}

TEST_F(CoreWindowsTest, ExitEndsTheEventLoop) {
    Start(kSettings);
    // The timer fires once exec is running; quitting before that would have no effect, and exec
    // would then not return.
    QTimer::singleShot(0, [this] { Item("mnuExit").trigger(); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

TEST_F(CoreWindowsTest, DamagedSettingsAreReportedOnceWithTheFileKept) {
    Start("{ not json");
    ASSERT_EQ(messages_.size(), 1u);
    const auto backup = core_->Settings().DamagedSettingsBackup();
    ASSERT_TRUE(backup.has_value());
    // The message has to name the backup, so that the user can find the damaged file again.
    EXPECT_NE(messages_[0].find(backup->string()), std::string::npos) << messages_[0];
    // Taking the notice clears it. The start has already taken it for the message above, so
    // nothing is left to report twice.
    EXPECT_FALSE(core_->Settings().TakeDamagedSettingsNotice().has_value());
}

TEST_F(CoreWindowsTest, AnUnusableKeyFileIsReportedOnceAndTheProgramRuns) {
    Home().Write("keys/secret.key", std::string(31, 'k'));
    // Owner access alone, so that the key's content and not its permissions is what gets refused.
    // Key and token have to be in place before Start, which loads the settings.
    fs::permissions(KeyFile(), fs::perms::owner_read | fs::perms::owner_write);
    const std::string protectedToken = Base64Encode("\x01" + std::string(40, 'x'));
    Start(R"({"controlsettings":{},"calendars":[{"type":"google","calendarid":"a@b","refreshcode":")" + protectedToken +
          R"("}]})");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find(KeyFile().string()), std::string::npos) << messages_[0];
    // The calendar stays in the list: its stored token is dropped and it is marked for a new
    // sign-in, while the program goes on with its windows.
    EXPECT_TRUE(core_->Settings().Calendars()[0]->signinneeded);
    EXPECT_EQ(core_->Settings().Calendars()[0]->refreshcode, "");
    EXPECT_NE(windows_->CalendarForm, nullptr);
}

TEST_F(CoreWindowsTest, AboutAndUpdateItemsOpenTheirWindowsAndANewVersionShowsTheUpdateItem) {
    Start(kSettings);
    Item("mnuAbout").trigger();
    ASSERT_TRUE(windows_->AboutForm->isVisible());
    EXPECT_EQ(windows_->AboutForm->windowTitle().toStdString(), "Pellmara - About");
    windows_->AboutForm->hide();

    core_->NewVersionFound("https://example.com/u.zip", "1.0.0.10", "New Version");
    EXPECT_TRUE(Item("mnuUpdate").isVisible());
    Item("mnuUpdate").trigger();
    EXPECT_TRUE(windows_->UpdateForm->isVisible());
    // Counted while the update dialog is open; an unchanged number after the next click shows that
    // no second check was started.
    const std::size_t workers = ProgramWorkerThreads().Count();
    Item("mnuCheckUpdate").trigger();
    EXPECT_EQ(ProgramWorkerThreads().Count(), workers) << "the open dialog is only brought to the front";
    EXPECT_TRUE(windows_->UpdateForm->isVisible());
    windows_->UpdateForm->reject();
    EXPECT_FALSE(windows_->UpdateForm->isVisible());
    // A later check without a result takes back the menu item that the found version had made
    // visible.
    core_->NoNewVersion();
    EXPECT_FALSE(Item("mnuUpdate").isVisible());
}

TEST_F(CoreWindowsTest, UpdateNoticesWithoutANotificationAreaAreMessages) {
    Start(kSettings, false);
    // The start has already reported the missing notification area, so that message is dropped to
    // leave just the update notice.
    messages_.clear();
    const std::string why = core_->Localization().Texts().updatesOff;
    core_->UpdateCheckFailed(why);
    EXPECT_EQ(messages_, std::vector<std::string>{why});
    windows_->CalendarForm->hide();
}

TEST_F(CoreWindowsTest, WithoutNotificationAreaTheUserIsToldAndTheCalendarShows) {
    Start(kSettings, false);
    EXPECT_EQ(messages_, std::vector<std::string>{core_->Localization().Texts().noNotificationArea});
    // The calendar may appear only once the event loop runs after Start, so its showing is
    // awaited.
    ProcessEventsUntil([this] { return windows_->CalendarForm->isVisible(); });
    EXPECT_TRUE(windows_->CalendarForm->isVisible());
    windows_->CalendarForm->hide();
}

TEST_F(CoreWindowsTest, CalendarsWaitingForASignInAreNamedInTheTrayAndToldWithoutANotificationArea) {
    Start(kSettings, false);
    messages_.clear();

    windows_->SignInNeeded("Work");
    // The tip is the program's name followed by one line for each status passed in; an empty list
    // below brings it back to the name alone.
    windows_->SetTrayStatus({"Work: Sign-in needed", "Family: Sign-in needed"});

    EXPECT_EQ(messages_, std::vector<std::string>{"Sign in again to Work"});
    EXPECT_EQ(windows_->Tray->SystemIcon().toolTip().toStdString(),
              "Pellmara\nWork: Sign-in needed\nFamily: Sign-in needed");
    windows_->SetTrayStatus({});
    EXPECT_EQ(windows_->Tray->SystemIcon().toolTip().toStdString(), "Pellmara");
    windows_->CalendarForm->hide();
}

// What the providers report reaches the tray's tip in the user's language.
TEST_F(CoreWindowsTest, TheTrayTipShowsTheLastSyncAndTheTroubleInTheUsersLanguage) {
    Start(R"({"controlsettings":{"Language":"en-us"},"calendars":[
        {"type":"google","calendarid":"work@example.com","calendarname":"Work","refreshcode":"1//t"},
        {"type":"google","calendarid":"home@example.com","calendarname":"Home","refreshcode":"1//h"}]})");
    // Reads the tip afresh on each call, so the same helper serves before and after the language
    // switch.
    const auto tip = [this] { return windows_->Tray->SystemIcon().toolTip().toStdString(); };
    core_->ReceiveStatus("work@example.com", std::string(kSyncedStatus));
    // A failure after a successful sync of the same calendar: the tip keeps the time of the
    // success and adds a line for the trouble. Reports carry the calendar's identifier, while the
    // tip shows its name.
    core_->ReceiveStatus("work@example.com", "server-error 403 rateLimitExceeded");
    core_->ReceiveStatus("home@example.com", std::string(kOfflineStatus));
    std::cout << "tray tip (English):\n" << tip() << "\n";
    EXPECT_EQ(tip(), "Pellmara\nLast sync: " + DateTimeToStr(kNow) +
                         "\nWork: Google error 403 rateLimitExceeded\nHome: offline or network error");

    fs::create_directories(Data() / "locale");
    fs::copy(fs::path(PELLMARA_SOURCE_DATA) / "locale" / "locale_ru-ru.json", Data() / "locale" / "locale_ru-ru.json");
    core_->Settings().Common().SetLanguage("ru-ru");
    core_->SettingsApplied();
    // Just Home reports again after the switch. Work's line has to appear in Russian all the same,
    // so the tip must be built from the kept status and not from an earlier translated text.
    core_->ReceiveStatus("home@example.com", std::string(kOfflineStatus));
    std::cout << "tray tip (Russian):\n" << tip() << "\n";
    EXPECT_EQ(tip(), "Pellmara\nПоследняя синхронизация: " + DateTimeToStr(kNow) +
                         "\nWork: ошибка Google 403 rateLimitExceeded\nHome: нет связи с сервером");
    windows_->CalendarForm->hide();
}

} // namespace
} // namespace pellmara
