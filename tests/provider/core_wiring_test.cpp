#include "core/appcontroller.h"
#include "provider/provider_fixture.h"
#include "providers/google/googleprovider.h"
#include "providers/ics/icsprovider.h"
#include "settings/settings_fixture.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace pellmara {
namespace {

using test::ManualMainLoop;

// The calendar window as far as the core needs it: the month grid, and nothing drawn.
class GridOnlyWindows final : public Frontend {
public:
    GridOnlyWindows(AppController& core, const WallClock& clock)
        : grid_(core.Settings().Common(), core.Localization(), clock) {}
    MonthGrid& Grid() override { return grid_; }
    void EventsChanged() override {}
    void ShowCalendar() override {}
    void ShowNotification(const ReminderNotice& notice) override { shownTitles_.push_back(notice.Event->Title); }
    void ShowEventDetails(const std::string& /*name*/, const EventDetails& /*event*/) override {}
    void ApplyAppearance(std::uint8_t /*alpha*/) override {}
    void TranslateMenus() override {}
    void TerminateApplication() override {}
    void SignInNeeded(const std::string& calendarName) override { signInsNeeded_.push_back(calendarName); }
    void SetTrayStatus(const std::vector<std::string>& lines) override {
        trayLines_ = lines;
        ++trayUpdates_;
    }
    void ShowUpdateNotice(const std::string& /*title*/, const std::string& /*text*/, bool /*warning*/) override {}
    void SetUpdateItemVisible(bool /*visible*/) override {}

    std::vector<std::string> signInsNeeded_;
    std::vector<std::string> shownTitles_; // of the reminder popups, in order
    std::vector<std::string> trayLines_;
    int trayUpdates_ = 0;

private:
    MonthGrid grid_;
};

class CoreWiringTest : public SettingsTest {
protected:
    // A worker still waiting for a hand-over is released, so that the threads can be joined.
    ~CoreWiringTest() override { loop_.Stop(); }

    // Providers hold the core: it goes once they are released and their workers have ended.
    void TearDown() override {
        if (!core_) {
            return;
        }
        const bool hadProviders = !core_->Plugins().empty();
        core_->Shutdown();
        if (hadProviders) {
            EXPECT_TRUE(RunUntilLogged("Terminate thread"));
        }
        const std::weak_ptr<AppController> released = core_;
        core_.reset();
        EXPECT_TRUE(released.expired()) << "a provider kept the core";
    }
    AppController& StartCore(const std::string& settingsText) {
        WriteSettings(settingsText);
        CoreParts parts;
        parts.locations = Locations();
        parts.reminderStateFile = Locations().folder / "reminders.json";
        parts.loop = &loop_;
        RegisterGoogleProvider(parts.plugins, loop_, threads_, test::FakeClientAuthorization, Home().Path() / "cache");
        RegisterIcsProvider(parts.plugins, loop_, threads_, Home().Path() / "subscriptions");
        // The core reads the loop's clock, which the loop owns.
        parts.clock = std::shared_ptr<const WallClock>(std::shared_ptr<const WallClock>(), &loop_.Clock());
        parts.makeWindows = [this](AppController& core) {
            auto windows = std::make_unique<GridOnlyWindows>(core, loop_.Clock());
            windows_ = windows.get();
            return windows;
        };
        core_ = AppController::Create(std::move(parts));
        return *core_;
    }
    bool RunUntilLogged(const std::string& text) {
        return loop_.RunUntil([&] { return log_.Count(text) >= 1; });
    }

    test::ThreadSafeLogCapture log_;
    GridOnlyWindows* windows_ = nullptr;
    std::shared_ptr<AppController> core_;
    ManualMainLoop loop_{EncodeDateTime(2024, 3, 5, 9, 0, 0)};
    WorkerThreads threads_; // joined before the loop goes
};

TEST_F(CoreWiringTest, GoogleCalendarGetsAProviderWhoseFirstFetchReachesTheMonthGridAtOnce) {
    test::FakeGoogle::Shared();
    AppController& core = StartCore(R"({"controlsettings":{"FirstDay":1},"calendars":[
        {"type":"local","calendarid":"home.ics","calendarname":"Home"},
        {"type":"google","calendarid":"generated-3@fake","calendarname":"Work","tokentype":"Bearer",
         "refreshcode":"lifetime-3600","updateinterval":15}]})");
    ASSERT_EQ(core.Plugins().size(), 1u);
    EXPECT_EQ(core.Plugins()[0]->GetId(), "generated-3@fake");
    // The request of LoadPlugins found no cache and sent nothing.
    EXPECT_EQ(log_.Count("Start Load Event: generated-3@fake"), 0);

    // The fetch answers the days asked for then, without another request.
    ASSERT_TRUE(loop_.RunUntil([&] { return log_.CountHandOvers("generated-3@fake") >= 1; }));
    EXPECT_EQ(log_.Count("Start Load Event: generated-3@fake"), 1);

    const MonthGrid& grid = windows_->Grid();
    for (const int day : {1, 2, 3}) {
        const DayCell* cell = grid.CellAt(EncodeDate(2024, 3, day));
        ASSERT_NE(cell, nullptr);
        ASSERT_EQ(cell->Count(), 1) << "on March " << day;
        EXPECT_EQ(cell->Events[0]->calendarid, "generated-3@fake");
        EXPECT_EQ(cell->Events[0]->eventid, "generated" + std::to_string(day - 1));
        EXPECT_NEAR(cell->Events[0]->starttime, EncodeTime(10, 0, 0), kOneSecond);
    }
    EXPECT_EQ(grid.CellAt(EncodeDate(2024, 3, 4))->Count(), 0);
}

// One calendar id in two entries (two accounts): only the entry whose token was revoked waits for a new sign-in.
TEST_F(CoreWiringTest, ARevokedTokenMarksItsOwnEntryTellsTheUserOnceAndStopsAskingGoogle) {
    const test::FakeGoogle& google = test::FakeGoogle::Shared();
    AppController& core = StartCore(R"({"controlsettings":{},"calendars":[
        {"type":"google","calendarid":"generated-1@fake","calendarname":"Work","refreshcode":"revoked"},
        {"type":"google","calendarid":"generated-1@fake","calendarname":"Other account","refreshcode":"lifetime-3600"}]})");
    ASSERT_TRUE(loop_.RunUntil([&] { return !windows_->signInsNeeded_.empty(); }));
    ASSERT_TRUE(loop_.RunUntil([&] { return log_.CountHandOvers("generated-1@fake") >= 1; }));
    google.TakeRequests();

    // The next pass of the other account finds nothing changed, and says so.
    const int trayUpdates = windows_->trayUpdates_;
    loop_.Advance(std::chrono::minutes(60));
    ASSERT_TRUE(loop_.RunUntil([&] {
        const nlohmann::json requests = google.TakeRequests();
        return std::any_of(requests.begin(), requests.end(), [](const nlohmann::json& request) {
            return request["target"].get<std::string>().find("/events?") != std::string::npos;
        });
    }));
    ASSERT_TRUE(loop_.RunUntil([&] { return windows_->trayUpdates_ > trayUpdates; }));
    ASSERT_TRUE(loop_.WaitForSleepers(1));
    core.SettingsApplied();

    const auto& calendars = core.Settings().Calendars();
    EXPECT_TRUE(calendars[0]->signinneeded);
    EXPECT_EQ(calendars[0]->refreshcode, "revoked");
    EXPECT_FALSE(calendars[1]->signinneeded);
    EXPECT_EQ(windows_->signInsNeeded_, std::vector<std::string>{"Work"});
    EXPECT_THAT(windows_->trayLines_, testing::Contains("Work: Sign-in needed"));
    ASSERT_EQ(core.Plugins().size(), 1u) << "the waiting calendar got a provider again";
    for (const auto& request : google.TakeRequests()) {
        EXPECT_EQ(request["body"].get<std::string>().find("refresh_token=revoked"), std::string::npos);
    }
    // The ended worker of the revoked entry, the one SettingsApplied replaced and the current one.
    core.Shutdown();
    EXPECT_TRUE(loop_.RunUntil([&] { return log_.Count("Terminate thread") >= 3; }));
}

TEST_F(CoreWiringTest, ARotatedRefreshTokenIsSavedProtectedAtOnce) {
    test::FakeGoogle::Shared();
    AppController& core = StartCore(R"({"controlsettings":{},"calendars":[
        {"type":"google","calendarid":"generated-1@fake","calendarname":"Work","refreshcode":"rotate"}]})");
    ASSERT_TRUE(RunUntilLogged("the renewed refresh token of generated-1@fake is saved"));

    const std::string rotated = core.Settings().Calendars()[0]->refreshcode;
    ASSERT_TRUE(rotated.starts_with("1//fake-refresh-")) << rotated;
    const std::string file = ReadSettings();
    EXPECT_EQ(file.find(rotated), std::string::npos) << "the token is stored in the clear";
    EXPECT_EQ(file.find("\"rotate\""), std::string::npos) << "the old token is still stored";
    const SettingsStore reloaded(Locations());
    ASSERT_EQ(reloaded.Calendars().size(), 1u);
    EXPECT_EQ(reloaded.Calendars()[0]->refreshcode, rotated);
    for (const test::LogLine& line : log_.Lines()) {
        EXPECT_EQ(line.text.find(rotated), std::string::npos) << line.text;
    }
}

// How the program learns that the machine woke up.
struct ResumeRow {
    const char* name;
    std::function<void(AppController& core, ManualMainLoop& loop)> wake;
    int missed;                      // reminders that fell due while the machine slept
    std::vector<std::string> titles; // of the popups after the wake
};

class ResumeTest : public CoreWiringTest, public testing::WithParamInterface<ResumeRow> {
protected:
    // The iCalendar worker says so when it has ended.
    void TearDown() override {
        core_->Shutdown();
        EXPECT_TRUE(RunUntilLogged("Exit Thread ical-00000000000000aa"));
        CoreWiringTest::TearDown();
    }
};

// Asleep from 09:00 to 12:00, the machine misses reminders of meetings still to come: on waking they are shown at
// once, each in a popup when there are up to three, else in one that lists them; and never again.
TEST_P(ResumeTest, RemindersThatFellDueWhileAsleepAreShownOnceOnWaking) {
    std::string events;
    for (int index = 0; index < GetParam().missed; ++index) {
        // Meetings every ten minutes from 12:30, each reminded two hours ahead: from 10:30 on, all while asleep.
        const int minute = 30 + 10 * index;
        const std::string start = std::to_string(12 + minute / 60) + std::to_string(minute % 60 / 10) + "000";
        events += "BEGIN:VEVENT\nUID:meeting-" + std::to_string(index) + "\nDTSTART:20240305T" + start +
                  "\nDURATION:PT1H\nSUMMARY:Meeting " + std::to_string(index) +
                  "\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT2H\nEND:VALARM\nEND:VEVENT\n";
    }
    const auto file = Home().Write("meetings.ics", "BEGIN:VCALENDAR\nVERSION:2.0\n" + events + "END:VCALENDAR\n");
    AppController& core = StartCore(nlohmann::json{
        {"controlsettings", nlohmann::json::object()},
        {"calendars",
         {{{"type", "ical"},
           {"calendarid", "ical-00000000000000aa"},
           {"calendarname", "Meetings"},
           {"source", file.string()}}}}}.dump());
    ASSERT_TRUE(loop_.RunUntil([&] { return log_.CountHandOvers("ical-00000000000000aa") >= 1; }));

    loop_.Suspend(std::chrono::hours(3));
    GetParam().wake(core, loop_);
    EXPECT_EQ(windows_->shownTitles_, GetParam().titles);
    // Neither the checks that follow nor another word of a resume show them again.
    loop_.Advance(std::chrono::minutes(10));
    core.Resumed();
    EXPECT_EQ(windows_->shownTitles_, GetParam().titles);
}

const auto kSystemWord = [](AppController& core, ManualMainLoop& /*loop*/) { core.Resumed(); };
const auto kClockJump = [](AppController& /*core*/, ManualMainLoop& loop) {
    loop.Advance(AppController::kReminderCheck);
};
const std::vector<std::string> kThreeMeetings = {"Meeting 0", "Meeting 1", "Meeting 2"};

INSTANTIATE_TEST_SUITE_P(Rows, ResumeTest,
                         testing::Values(ResumeRow{"ThreeOnTheSystemsWord", kSystemWord, 3, kThreeMeetings},
                                         ResumeRow{"FiveOnTheSystemsWord", kSystemWord, 5, {"5 missed reminders"}},
                                         ResumeRow{"ThreeOnAClockJump", kClockJump, 3, kThreeMeetings},
                                         ResumeRow{"FiveOnAClockJump", kClockJump, 5, {"5 missed reminders"}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pellmara
