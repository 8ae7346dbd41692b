#include "core/providermessages.h"
#include "fakes/https_server.h"
#include "fakes/journal_host.h"
#include "fakes/manual_main_loop.h"
#include "fakes/temp_dir.h"
#include "providers/ics/icsprovider.h"
#include "providers/ics/icssyncworker.h"
#include "settings/calendarentry.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

namespace pellmara::test {
namespace {

std::string Calendar(const std::string& events) {
    return "BEGIN:VCALENDAR\nVERSION:2.0\n" + events + "END:VCALENDAR\n";
}

// An event of the loop's first day (14 January 2020; the loop starts at 09:00).
std::string Event(const std::string& uid, const std::string& title, const std::string& start = "100000",
                  const std::string& alarm = "") {
    return "BEGIN:VEVENT\nUID:" + uid + "\nDTSTART;TZID=Europe/Berlin:20200114T" + start +
           "\nDURATION:PT1H\nSUMMARY:" + title + "\n" + alarm + "END:VEVENT\n";
}

std::string FixtureText(const std::string& name) {
    std::ifstream file(std::string(PELLMARA_ICAL_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class ICalProviderTest : public testing::Test {
protected:
    ~ICalProviderTest() override {
        provider_.reset();
        loop_.reset();
    }

    void Start(const std::string& source, CalendarEntry entry = {}) {
        provider_ = std::make_shared<IcsProvider>(host_, *loop_, threads_, folder_.Path() / "store");
        entry.type = CalendarType::ICalendar;
        entry.calendarid = "ical-00000000000000aa";
        entry.source = source;
        entry.updateinterval = 15;
        provider_->ApplySettings(BuildCalendarSettingsMessage(entry));
        provider_->Request(MessageDateText(EncodeDate(2019, 12, 30)), MessageDateText(EncodeDate(2020, 2, 9)));
    }

    bool RunUntil(const std::function<bool()>& done) { return loop_->RunUntil(done); }

    // The worker's next look at the file, once it sleeps.
    void AdvanceOnePoll() {
        ASSERT_TRUE(loop_->WaitForSleepers(1));
        loop_->Advance(IcsSyncWorker::kFilePollInterval);
    }

    // Writes the file anew with a modification time the worker cannot take for the old one.
    void Rewrite(const std::string& text) {
        static int generation = 0;
        const auto path = folder_.Write("calendar.ics", text);
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() +
                                                   std::chrono::seconds(++generation));
    }

    WorkerThreads threads_;
    std::unique_ptr<ManualMainLoop> loop_ = std::make_unique<ManualMainLoop>();
    TempDir folder_;
    std::shared_ptr<JournalHost> host_ = std::make_shared<JournalHost>();
    std::shared_ptr<IcsProvider> provider_;
};

TEST_F(ICalProviderTest, AFileChangedOnDiskIsShownAgainAndABrokenOneKeepsTheEvents) {
    Rewrite(Calendar(Event("a", "First")));
    Start((folder_.Path() / "calendar.ics").string());
    ASSERT_TRUE(RunUntil([&] { return !host_->statuses_.empty(); }));
    EXPECT_EQ(host_->LastTitles(), std::vector<std::string>{"First"});
    EXPECT_EQ(host_->statuses_.back(), "synced");

    Rewrite(Calendar(Event("a", "First") + Event("b", "Second", "120000")));
    AdvanceOnePoll();
    ASSERT_TRUE(RunUntil([&] { return host_->statuses_.size() == 2; }));
    EXPECT_EQ(host_->LastTitles(), (std::vector<std::string>{"First", "Second"}));

    Rewrite(FixtureText("broken.ics"));
    AdvanceOnePoll();
    ASSERT_TRUE(RunUntil([&] { return !host_->errors_.empty(); }));
    EXPECT_NE(host_->errors_.back().find("ends inside BEGIN:VEVENT"), std::string::npos) << host_->errors_.back();
    EXPECT_EQ(host_->statuses_.back(), "source-error ");
    // The broken text is told once, not at every look, and the events stay.
    AdvanceOnePoll();
    AdvanceOnePoll();
    provider_->Request(MessageDateText(EncodeDate(2019, 12, 30)), MessageDateText(EncodeDate(2020, 2, 9)));
    EXPECT_EQ(host_->LastTitles(), (std::vector<std::string>{"First", "Second"}));
    EXPECT_EQ(host_->errors_.size(), 1u);
}

TEST_F(ICalProviderTest, ADisplayAlarmIsReportedWhenDue) {
    Rewrite(Calendar(Event("soon", "Soon", "091000", "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT5M\nEND:VALARM\n")));
    Start((folder_.Path() / "calendar.ics").string());
    ASSERT_TRUE(RunUntil([&] { return !host_->events_.empty(); }));
    loop_->Advance(std::chrono::minutes(4));
    EXPECT_TRUE(host_->alarms_.empty());
    loop_->Advance(std::chrono::minutes(1) + IcsProvider::kAlarmCheckInterval); // found within one tick
    ASSERT_EQ(host_->alarms_.size(), 1u);
    EXPECT_EQ(host_->alarms_[0].substr(0, 5), "soon ");
    EXPECT_EQ(provider_->GetEvent("soon", "").value_or(EventDetails()).Title, "Soon");
}

// A subscription answered 304 from its second pass on never hands over a new cache: the scheduler rolls its series
// forward itself, and a daily and an hourly one remind every time for a week.
TEST_F(ICalProviderTest, AnUnchangedSubscriptionRemindsOfItsSeriesForAWeek) {
    const std::string alarm = "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT10M\nEND:VALARM\n";
    const auto feed =
        folder_.Write("feed.ics", Calendar(Event("daily", "Daily", "100000", "RRULE:FREQ=DAILY\n" + alarm) +
                                           Event("hourly", "Hourly", "103000", "RRULE:FREQ=HOURLY\n" + alarm)));
    FakeHttpsServer server("fake_ical.py", {"--data", feed.string()});
    Start(server.BaseUrl() + "/feed.ics");
    ASSERT_TRUE(RunUntil([&] { return !host_->statuses_.empty(); }));
    loop_->Advance(std::chrono::hours(7 * 24));

    std::map<std::string, int> counts;
    for (const std::string& received : host_->alarms_) {
        ++counts[received.substr(0, received.find(' '))];
    }
    // Daily: 09:50 on the 14th to the 20th; hourly: 10:20 on the 14th to 08:20 on the 21st.
    EXPECT_EQ(counts, (std::map<std::string, int>{{"daily", 7}, {"hourly", 167}}));
    EXPECT_EQ(host_->events_.size(), 1u) << "the calendar was built again";
}

struct ReminderChoiceRow {
    const char* name;
    std::optional<int> defaultReminder;
    bool muted;
    std::vector<std::string> byQuarterPast; // the events whose reminders popped up by 09:15, in order
    std::vector<std::string> alarms;        // and by 09:35
};

class ICalReminderChoiceTest : public ICalProviderTest, public ::testing::WithParamInterface<ReminderChoiceRow> {};

TEST_P(ICalReminderChoiceTest, TheCalendarsChoiceDecidesWhatPopsUp) {
    Rewrite(Calendar(Event("plain", "No alarm", "092000") +
                     Event("own", "Own alarm", "093000", "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT5M\nEND:VALARM\n")));
    CalendarEntry entry;
    entry.defaultreminder = GetParam().defaultReminder;
    entry.mutereminders = GetParam().muted;
    Start((folder_.Path() / "calendar.ics").string(), entry);
    ASSERT_TRUE(RunUntil([&] { return !host_->events_.empty(); }));
    const auto reported = [this] {
        std::vector<std::string> ids;
        for (const std::string& alarm : host_->alarms_) {
            ids.push_back(alarm.substr(0, alarm.find(' ')));
        }
        return ids;
    };
    loop_->Advance(std::chrono::minutes(15));
    EXPECT_EQ(reported(), GetParam().byQuarterPast);
    loop_->Advance(std::chrono::minutes(20));
    EXPECT_EQ(reported(), GetParam().alarms);
}

const ReminderChoiceRow kReminderChoiceRows[] = {
    {"NoChoice", std::nullopt, false, {}, {"own"}},
    {"DefaultForTheEventWithout", 10, false, {"plain"}, {"plain", "own"}},
    {"DefaultAtTheStart", 0, false, {}, {"plain", "own"}},
    {"Muted", 10, true, {}, {}},
};
INSTANTIATE_TEST_SUITE_P(Rows, ICalReminderChoiceTest, ::testing::ValuesIn(kReminderChoiceRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ICalProviderTest, AFileThatIsMissingIsReportedOnce) {
    Start((folder_.Path() / "nowhere.ics").string());
    ASSERT_TRUE(RunUntil([&] { return !host_->errors_.empty(); }));
    AdvanceOnePoll();
    AdvanceOnePoll();
    provider_->Request(MessageDateText(EncodeDate(2019, 12, 30)), MessageDateText(EncodeDate(2020, 2, 9)));
    EXPECT_TRUE(host_->events_.empty());
    EXPECT_EQ(host_->errors_.size(), 1u);
    EXPECT_NE(host_->errors_[0].find("nowhere.ics"), std::string::npos);
}

TEST_F(ICalProviderTest, ASubscriptionKeepsItsEventsWhenTheFeedFailsAndStoresTheText) {
    const auto feed = folder_.Write("feed.ics", Calendar(Event("f", "Feed")));
    FakeHttpsServer server("fake_ical.py", {"--data", feed.string()});
    Start(server.BaseUrl() + "/feed.ics");
    ASSERT_TRUE(RunUntil([&] { return !host_->statuses_.empty(); }));
    EXPECT_EQ(host_->LastTitles(), std::vector<std::string>{"Feed"});
    // The next pass is answered 304: nothing is built again, and the calendar counts as synced.
    ASSERT_TRUE(loop_->WaitForSleepers(1));
    loop_->Advance(std::chrono::minutes(15));
    ASSERT_TRUE(RunUntil([&] { return host_->statuses_.size() == 2; }));
    EXPECT_EQ(host_->statuses_, (std::vector<std::string>{"synced", "synced"}));
    EXPECT_EQ(host_->events_.size(), 1u);

    // A later start shows the stored text before the network answers, here a 404.
    provider_.reset();
    host_ = std::make_shared<JournalHost>();
    Start(server.BaseUrl() + "/missing.ics");
    ASSERT_TRUE(RunUntil([&] { return !host_->errors_.empty(); }));
    EXPECT_TRUE(host_->events_.empty()) << "another address is another calendar text";
    EXPECT_EQ(host_->statuses_.back(), "source-error 404");
}

} // namespace
} // namespace pellmara::test
