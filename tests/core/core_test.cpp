/*
 * Drives the application core from outside and compares what reaches its two sides: fake providers
 * note the calls they get, and fake windows turn what they are told to show into lines of text.
 * The fixture builds the core from a settings text and a clock the test controls, and checks at
 * the end that the core and its providers are gone. A typical test starts the core, empties the
 * lists, acts, and compares a whole list, so an extra or misplaced call fails too. The
 * single-instance lock is tested apart from the core, on temporary folders.
 */
#include "core/appcontroller.h"
#include "core/dailyreminderbound.h"
#include "core/providermessages.h"
#include "core/singleinstancelock.h"
#include "fakes/manual_main_loop.h"
#include "fakes/recording_log.h"
#include "fakes/tablerows.h"
#include "settings/calendaredit.h"
#include "settings/settings_fixture.h"

#include <algorithm>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace pellmara {
namespace {

// Leaves the description empty, which is why the expected lines read "{Dentist | }".
EventDetails Titled(std::string title) {
    EventDetails event;
    event.Title = std::move(title);
    return event;
}

// A notice's event in the journal: its title and description in braces.
std::string Shown(const std::optional<EventDetails>& event) {
    // A missing event gives "{none}", which keeps it apart from an event whose texts are empty.
    return event ? "{" + event->Title + " | " + event->Description + "}" : "{none}";
}

// What the fake providers did and which of them are alive, shared by the test and the providers.
struct ProviderJournal {
    std::vector<std::string> calls;
    // Raised by a provider's constructor and lowered by its destructor; TearDown demands that it
    // is back at 0.
    int alive = 0;
    OccurrenceList answer; // what every Request answers with, each occurrence given the provider's calendar
    std::optional<EventDetails> event = Titled("Dentist"); // what GetEvent answers
};

// Plays a Google calendar: it notes each call but GetId under its own id and answers at once, on
// the caller's stack. The id is empty until ApplySettings has run, so a Request made too early
// would show in the journal as a line that begins with a space.
class FakeProvider final : public CalendarProvider {
public:
    FakeProvider(std::shared_ptr<ProviderHost> host, ProviderJournal& journal)
        : host_(std::move(host))
        , journal_(journal) {
        ++journal_.alive;
    }
    ~FakeProvider() override { --journal_.alive; }
    void Request(const std::string& firstDate, const std::string& lastDate) override {
        journal_.calls.push_back(id_ + " Request " + firstDate + " " + lastDate);
        // Works on a copy, so the answer the test has set stays as it was and can serve several
        // providers, each of which puts its own id on the occurrences.
        OccurrenceList answer = journal_.answer;
        for (Occurrence& occurrence : answer) {
            occurrence.calendarid = id_;
        }
        // The host gets the events before Request returns, so a test can look at the grid right
        // after the call that caused the request.
        host_->ReceiveEvents(id_, std::move(answer));
    }
    void ApplySettings(const std::string& settings) override {
        id_ = ReadCalendarSettingsMessage(settings).calendarid;
        journal_.calls.push_back(id_ + " ApplySettings " + settings);
    }
    std::optional<EventDetails> GetEvent(const std::string& eventId, const std::string& originalStart) override {
        journal_.calls.push_back(id_ + " GetEvent " + eventId + " " + originalStart);
        return journal_.event;
    }
    std::string GetId() override { return id_; }
    void CheckAlarms() override { journal_.calls.push_back(id_ + " CheckAlarms"); }

private:
    std::shared_ptr<ProviderHost> host_;
    // A reference into the fixture that the destructor still writes to, so every provider has to
    // be gone before the fixture is.
    ProviderJournal& journal_;
    std::string id_;
};

// Holds a real month grid and turns the other calls into one line each. The core owns this object,
// but the lines go to the test's own list, so they can still be read after the core has gone.
class FakeWindows final : public Frontend {
public:
    FakeWindows(AppController& core, const WallClock& clock, std::vector<std::string>& journal)
        : grid_(core.Settings().Common(), core.Localization(), clock)
        , journal_(journal) {
        // Ties the grid back to the core: when Navigate changes the date in a test, the core hears
        // of it and asks its providers for the days now shown.
        grid_.OnChangeSelectedDate = [&core](std::uint16_t, std::uint16_t, std::uint8_t) { core.ChangeSelectedDate(); };
    }
    MonthGrid& Grid() override { return grid_; }
    void EventsChanged() override { journal_.push_back("EventsChanged"); }
    void ShowCalendar() override { journal_.push_back("ShowCalendar"); }
    void ShowNotification(const ReminderNotice& notice) override {
        // The line holds the start and the event alone; the whole notice is kept in notices_ for
        // tests that look at its listed reminders or its calendar name.
        journal_.push_back("Notification " + DateTimeToStr(notice.OccurrenceStart) + " " + Shown(notice.Event));
        notices_.push_back(notice);
        shownFor_.push_back(notice.ShowFor);
        reminderIds_.push_back(notice.Id);
    }
    void ShowEventDetails(const std::string& name, const EventDetails& event) override {
        journal_.push_back("Details " + name + " " + Shown(event));
    }
    void ApplyAppearance(std::uint8_t alpha) override { journal_.push_back("Appearance " + std::to_string(alpha)); }
    // The month is expanded at the moment of the call, so the line tells whether the new language
    // was already in force when the menus were translated: FEBRUARY or ФЕВРАЛЬ.
    void TranslateMenus() override { journal_.push_back("TranslateMenus " + grid_.ExpandMacros("%MONTH%")); }
    void TerminateApplication() override { journal_.push_back("Terminate"); }
    void SignInNeeded(const std::string& calendarName) override { journal_.push_back("SignInNeeded " + calendarName); }
    void SetTrayStatus(const std::vector<std::string>& lines) override {
        // The first line follows "Tray" after a space and later ones after a bar: the lines "a"
        // and "b" give "Tray a | b", and an empty list gives "Tray" alone.
        std::string text = "Tray";
        for (const std::string& line : lines) {
            text += (text == "Tray" ? " " : " | ") + line;
        }
        journal_.push_back(text);
    }
    void ShowUpdateNotice(const std::string& title, const std::string& text, bool warning) override {
        journal_.push_back(std::string(warning ? "Warning " : "Notice ") + title + ": " + text);
    }
    void SetUpdateItemVisible(bool visible) override {
        journal_.push_back(std::string("UpdateItem ") + (visible ? "shown" : "hidden"));
    }

    std::vector<std::chrono::milliseconds> shownFor_;
    std::vector<std::string> reminderIds_;
    std::vector<ReminderNotice> notices_;

private:
    MonthGrid grid_;
    std::vector<std::string>& journal_;
};

// The order matters to the tests: the Google calendar is entry 1 of the settings, and the local
// one before it gets no provider. The refresh code stands in clear text, which the test of the
// first start relies on when it expects a log line about protecting it.
constexpr const char* kTwoCalendars = R"({"controlsettings":{"StartWithOS":false,"FirstDay":1},"calendars":[
    {"type":"local","calendarid":"home.ics","calendarname":"Home"},
    {"type":"google","calendarid":"work@example.com","calendarname":"Work","tokentype":"Bearer",
     "refreshcode":"1//t","updateinterval":30}]})";

// Leaves the start of the core to the test instead of SetUp, so that the clock, the providers'
// answer and the locale files can be prepared first. TearDown shuts down whatever core is left.
class CoreTest : public SettingsTest {
protected:
    // The expected lines hold dates and times as text, such as 02/10/2015 09:00:00 AM, so the
    // formats must not depend on the machine the tests run on.
    void SetUp() override { SetDefaultFormatSettings(FormatSettings::EnglishUnitedStates()); }
    void TearDown() override {
        SetDefaultFormatSettings(previousFormats_);
        if (core_) {
            // Called even if the test has shut the core down already, as after CloseApplication,
            // so Shutdown has to bear a second call.
            core_->Shutdown();
            // The weak pointer tells whether core_ was the last owner. A provider, a window or a
            // callback that still held the core would keep it from expiring after the reset.
            const std::weak_ptr<AppController> released = core_;
            core_.reset();
            EXPECT_TRUE(released.expired()) << "the core outlived its last holder";
        }
        // Checked outside the if, so it also covers tests that let go of the core themselves.
        EXPECT_EQ(providers_.alive, 0);
    }
    // With a loop the core runs its timer and reads the loop's clock.
    AppController& Start(const std::string& settingsText, MainLoop* loop = nullptr) {
        // Written anew on each Start, while the reminder state file in the same folder is left
        // alone; this is how a test can play a restart of the program.
        WriteSettings(settingsText);
        CoreParts parts;
        parts.loop = loop;
        parts.locations = Locations();
        parts.reminderStateFile = Locations().folder / "reminders.json";
        // Google is the one type given a factory here. The lambda keeps this and hands out a
        // reference to providers_, so the core must not outlive the fixture.
        parts.plugins.Register(CalendarType::Google, [this](std::shared_ptr<ProviderHost> host) {
            return std::make_shared<FakeProvider>(std::move(host), providers_);
        });
        // With a loop, the shared pointer is made by the aliasing constructor with an empty owner:
        // it points at the loop's clock but does not keep it alive. The loop therefore has to
        // outlive the core, which holds because TearDown releases the core before the members of
        // the test are destroyed.
        const std::shared_ptr<const WallClock> clock =
            loop == nullptr ? clock_
                            : std::shared_ptr<const WallClock>(std::shared_ptr<const WallClock>(), &loop->Clock());
        parts.clock = clock;
        parts.makeWindows = [this, clock](AppController& core) {
            auto windows = std::make_unique<FakeWindows>(core, *clock, windowCalls_);
            // A plain pointer to what the core owns. It is good as long as the core started last
            // is alive and must not be used after core_ is reset.
            windows_ = windows.get();
            return windows;
        };
        core_ = AppController::Create(std::move(parts));
        return *core_;
    }
    // Occurrences of the calendar work@example.com from 9:00 to 10:00.
    static OccurrenceList EventArray(const std::vector<std::pair<std::string, TDateTime>>& events) {
        OccurrenceList occurrences;
        for (const auto& [id, date] : events) {
            Occurrence& occurrence = occurrences.emplace_back();
            occurrence.eventid = id;
            occurrence.calendarid = "work@example.com";
            // Day and time of day are separate fields: eventdate holds the whole day, and 9:00
            // stands in starttime alone.
            occurrence.eventdate = occurrence.enddate = date;
            occurrence.starttime = EncodeTime(9, 0, 0);
            occurrence.endtime = EncodeTime(10, 0, 0);
            occurrence.description = "About " + id;
        }
        return occurrences;
    }

    // Initialised while the fixture is constructed, before SetUp replaces the default, so it holds
    // the formats TearDown has to put back.
    const FormatSettings previousFormats_ = DefaultFormatSettings();
    // Many expected texts count from this moment, 08:00 on 10 February 2015: an event of that day
    // from EventArray starts at 9:00 and so is "in 60 min".
    std::shared_ptr<test::SettableClock> clock_ =
        std::make_shared<test::SettableClock>(EncodeDateTime(2015, 2, 10, 8, 0, 0));
    ProviderJournal providers_;
    std::vector<std::string> windowCalls_;
    FakeWindows* windows_ = nullptr;
    std::shared_ptr<AppController> core_;
};

TEST_F(CoreTest, OneProviderPerGoogleCalendarAndNoneForLocalOnes) {
    const test::ScopedLogCapture capture;
    AppController& core = Start(kTwoCalendars);
    ASSERT_EQ(core.Plugins().size(), 1u);
    // The settings come first and then one request for the 42 days of the month grid. 1 February
    // 2015 is a Sunday, with which the week begins here, and 41 days later is 14 March.
    EXPECT_EQ(providers_.calls,
              (std::vector<std::string>{R"(work@example.com ApplySettings {"tokentype":"Bearer","refreshcode":"1//t",)"
                                        R"("calendarid":"work@example.com","updateinterval":30})",
                                        "work@example.com Request 02/01/2015 03/14/2015"}));
    // The fixture's token is stored plainly, as by an older version: it is protected first.
    EXPECT_EQ(capture.Log().TextsAt("info"),
              (std::vector<std::string>{"the sign-ins that " + core.Settings().SettingsFile().string() +
                                            " held in the clear are protected now",
                                        "Begin Clear", "End Clear", "home.ics", "work@example.com"}));
    EXPECT_EQ(capture.Log().TextsAt("debug").back(), core.Settings().FileVersion());
    EXPECT_EQ(core.FindPlugin("work@example.com"), core.Plugins()[0]);
    // The lookup minds upper and lower case, and it finds providers and not calendars: home.ics is
    // in the settings but has no provider.
    EXPECT_EQ(core.FindPlugin("WORK@example.com"), nullptr);
    EXPECT_EQ(core.FindPlugin("home.ics"), nullptr);
}

TEST_F(CoreTest, NoCalendarsNoProviders) {
    AppController& core = Start(R"({"controlsettings":{"StartWithOS":false},"calendars":[]})");
    EXPECT_TRUE(core.Plugins().empty());
    core.ShowCalendar();
    // The list was not emptied after Start, so it covers the start as well: without providers
    // there is one repaint in all, ahead of the window being shown.
    EXPECT_EQ(windowCalls_, (std::vector<std::string>{"EventsChanged", "ShowCalendar"}));
}

TEST_F(CoreTest, ChangeSelectedDateRequestsTheShownDays) {
    const test::ScopedLogCapture capture;
    Start(kTwoCalendars);
    providers_.calls.clear();
    windows_->Grid().Navigate("nextmonth");
    // 1 March 2015 is a Sunday too, so the 42 days run from there to 11 April. The list was
    // emptied after the start, which leaves the one request made by the move.
    EXPECT_EQ(providers_.calls, (std::vector<std::string>{"work@example.com Request 03/01/2015 04/11/2015"}));
    EXPECT_EQ(capture.Log().TextsAt("debug").back(), "Start Load Event: work@example.com");
}

TEST_F(CoreTest, ReceivedEventsAreFiledThenPaintedOnce) {
    const test::ScopedLogCapture capture;
    AppController& core = Start(kTwoCalendars);
    windowCalls_.clear();
    // Event a comes twice and has to be filed once. 15 March is one day past the end of the grid,
    // 14 March, and must not disturb the events of the days shown.
    core.ReceiveEvents("work@example.com", EventArray({{"a", EncodeDate(2015, 2, 10)},
                                                       {"a", EncodeDate(2015, 2, 10)},
                                                       {"b", EncodeDate(2015, 2, 10)},
                                                       {"c", EncodeDate(2015, 3, 15)}}));
    const DayCell& day = *windows_->Grid().CellAt(EncodeDate(2015, 2, 10));
    ASSERT_EQ(day.Count(), 2);
    EXPECT_EQ(day.Events[0]->calendarid, "work@example.com");
    EXPECT_EQ(day.Events[1]->description, "About b");
    EXPECT_EQ(day.Events[1]->starttime, EncodeTime(9, 0, 0));
    // Painted once; the tray's tip names what comes next, once it is known.
    EXPECT_EQ(windowCalls_, (std::vector<std::string>{"EventsChanged", "Tray About a in 60 min"}));
    EXPECT_EQ(capture.Log().TextsAt("debug").back(), "Start Load Event: work@example.com");
}

TEST_F(CoreTest, ShowingTheCalendarTwiceDoesNotDoubleTheEvents) {
    AppController& core = Start(kTwoCalendars);
    providers_.answer = EventArray({{"a", EncodeDate(2015, 2, 10)}});
    clock_->Set(EncodeDateTime(2015, 2, 12, 9, 0, 0));
    // Leaves another year on show, so the first ShowCalendar has to bring the grid back to
    // February 2015.
    windows_->Grid().Navigate("previousyear");
    windowCalls_.clear();
    providers_.calls.clear();

    core.ShowCalendar();
    core.ShowCalendar();

    EXPECT_EQ(windows_->Grid().ShownYear(), 2015) << "back on today's month";
    EXPECT_EQ(windows_->Grid().CellAt(EncodeDate(2015, 2, 10))->Count(), 1);
    EXPECT_EQ(windows_->Grid().CellAt(EncodeDate(2015, 2, 12))->Kind, DayKind::Today);
    // The first showing sends a request, and the events that come back bring a second repaint. The
    // second showing asks for nothing and repaints once.
    EXPECT_EQ(windowCalls_, (std::vector<std::string>{"EventsChanged", "EventsChanged", "ShowCalendar", "EventsChanged",
                                                      "ShowCalendar"}));
    EXPECT_EQ(providers_.calls, std::vector<std::string>{"work@example.com Request 02/01/2015 03/14/2015"})
        << "the days asked for once are kept up to date by the provider";
}

// A showing asks the providers only for days they were not asked for; what they send meanwhile is shown.
struct ShowingCase {
    const char* name;
    // Receives the core, windows and clock as parameters because the rows belong to no fixture and
    // cannot reach its members.
    std::function<void(AppController&, FakeWindows&, test::SettableClock&)> betweenShowings;
    // What was requested from the change up to the end of the second showing; the requests of the
    // start and of the first showing are cleared away before.
    std::vector<std::string> requests;
    int eventsOnTheTenth;
};

void PrintTo(const ShowingCase& showing, std::ostream* out) {
    *out << showing.name;
}

// Makes the protected EventArray public, because the lambdas in the table below are not members of
// the fixture and call it from outside.
class CoreShowingTest : public CoreTest, public ::testing::WithParamInterface<ShowingCase> {
public:
    using CoreTest::EventArray;
};

TEST_P(CoreShowingTest, AsksOnlyForDaysNotAskedForYet) {
    // Set before Start, so that the requests made by the start itself are already answered with an
    // event.
    providers_.answer = EventArray({{"a", EncodeDate(2015, 2, 10)}});
    AppController& core = Start(kTwoCalendars);
    core.ShowCalendar();
    providers_.calls.clear();
    windowCalls_.clear();

    GetParam().betweenShowings(core, *windows_, *clock_);
    core.ShowCalendar();

    EXPECT_EQ(providers_.calls, GetParam().requests);
    EXPECT_EQ(windows_->Grid().CellAt(EncodeDate(2015, 2, 10))->Count(), GetParam().eventsOnTheTenth);
    EXPECT_EQ(windows_->Grid().CellAt(DateOf(clock_->Now()))->Kind, DayKind::Today);
    EXPECT_EQ(windowCalls_.back(), "ShowCalendar");
}

const std::string kFebruaryRequest = "work@example.com Request 02/01/2015 03/14/2015";

// EventsArrivedMeanwhile asks for nothing and yet shows two events, since what a provider sends
// between showings is filed at once. AnotherMonthLeftShown has two requests: March when the user
// moves there, and February when the next showing returns to today. NextDay adds 1 to the clock,
// which is one whole day, and asks for the same 42 days again.
INSTANTIATE_TEST_SUITE_P(
    Showings, CoreShowingTest,
    ::testing::Values(ShowingCase{"SameDays", [](AppController&, FakeWindows&, test::SettableClock&) {}, {}, 1},
                      ShowingCase{"EventsArrivedMeanwhile",
                                  [](AppController& core, FakeWindows&, test::SettableClock&) {
                                      core.ReceiveEvents("work@example.com",
                                                         CoreShowingTest::EventArray({{"a", EncodeDate(2015, 2, 10)},
                                                                                      {"b", EncodeDate(2015, 2, 10)}}));
                                  },
                                  {},
                                  2},
                      ShowingCase{"AnotherMonthLeftShown",
                                  [](AppController&, FakeWindows& windows, test::SettableClock&) {
                                      windows.Grid().Navigate("nextmonth");
                                  },
                                  {"work@example.com Request 03/01/2015 04/11/2015", kFebruaryRequest},
                                  1},
                      ShowingCase{
                          "NextDay",
                          [](AppController&, FakeWindows&, test::SettableClock& clock) { clock.Set(clock.Now() + 1); },
                          {kFebruaryRequest},
                          1}),
    [](const ::testing::TestParamInfo<ShowingCase>& info) { return std::string(info.param.name); });

// What a tray click shows after the user picked a day: today again on a later day, the pick on the same one.
struct TodayCase {
    const char* name;
    TDateTime lastShown; // the clock at the first click
    TDateTime picked;    // the day the user then selected
    TDateTime clicked;   // the clock at the next click
    TDateTime selected;  // the selected day after it
    int shownMonth;
};

void PrintTo(const TodayCase& row, std::ostream* out) {
    *out << row.name;
}

class CoreTodayTest : public CoreTest, public ::testing::WithParamInterface<TodayCase> {};

TEST_P(CoreTodayTest, TheNextDaysFirstClickShowsToday) {
    const TodayCase& row = GetParam();
    // Set before Start, so the core begins on the day of the row and not on the fixture's 10
    // February.
    clock_->Set(row.lastShown);
    AppController& core = Start(kTwoCalendars);
    core.ShowCalendar();
    windows_->Grid().SetSelectedDate(row.picked);
    windows_->Grid().SetDate(row.picked);

    clock_->Set(row.clicked);
    core.ShowCalendar();

    const MonthGrid& grid = windows_->Grid();
    EXPECT_EQ(grid.SelectedDate(), row.selected);
    EXPECT_EQ(grid.ShownMonth(), row.shownMonth);
    // CellAt gives null for a day outside the grid. In SameDayKeepsAPickInAnotherMonth the grid
    // shows March from the 1st on, so 10 February has no cell and there is nothing to compare.
    if (const DayCell* today = grid.CellAt(DateOf(row.clicked))) {
        EXPECT_EQ(today->Kind, DayKind::Today) << "the cells were built for the new day";
    }
    // The expected request is worked out from the grid because the rows end in different months.
    // The grid has 42 cells, so its last day is the first plus 41.
    const TDateTime first = grid.FirstShownDate();
    EXPECT_EQ(providers_.calls.back(),
              "work@example.com Request " + MessageDateText(first) + " " + MessageDateText(first + 41))
        << "the shown days were asked for";
}

// What counts is the date and not the time that has passed: the two minutes from 23:59 to 00:01
// bring today back, while almost sixteen hours within one day keep the pick. A clock set back to 9
// February is another day as well and moves the selection there.
INSTANTIATE_TEST_SUITE_P(
    Rows, CoreTodayTest,
    ::testing::Values(TodayCase{"SameDayKeepsThePick", EncodeDateTime(2015, 2, 10, 8, 0, 0), EncodeDate(2015, 2, 20),
                                EncodeDateTime(2015, 2, 10, 23, 59, 0), EncodeDate(2015, 2, 20), 2},
                      TodayCase{"SameDayKeepsAPickInAnotherMonth", EncodeDateTime(2015, 2, 10, 8, 0, 0),
                                EncodeDate(2015, 3, 5), EncodeDateTime(2015, 2, 10, 18, 0, 0), EncodeDate(2015, 3, 5),
                                3},
                      TodayCase{"PastMidnight", EncodeDateTime(2015, 2, 10, 23, 59, 0), EncodeDate(2015, 2, 20),
                                EncodeDateTime(2015, 2, 11, 0, 1, 0), EncodeDate(2015, 2, 11), 2},
                      TodayCase{"PastTheMonthsEnd", EncodeDateTime(2015, 2, 28, 22, 0, 0), EncodeDate(2015, 2, 3),
                                EncodeDateTime(2015, 3, 1, 7, 0, 0), EncodeDate(2015, 3, 1), 3},
                      TodayCase{"PastTheYearsEndFromAPickedMonth", EncodeDateTime(2015, 12, 31, 22, 0, 0),
                                EncodeDate(2015, 11, 5), EncodeDateTime(2016, 1, 1, 9, 0, 0), EncodeDate(2016, 1, 1),
                                1},
                      TodayCase{"AClockSetBack", EncodeDateTime(2015, 2, 10, 8, 0, 0), EncodeDate(2015, 2, 20),
                                EncodeDateTime(2015, 2, 9, 8, 0, 0), EncodeDate(2015, 2, 9), 2}),
    [](const ::testing::TestParamInfo<TodayCase>& info) { return std::string(info.param.name); });

TEST_F(CoreTest, AlarmsAreRoutedToTheirProvider) {
    const test::ScopedLogCapture capture;
    AppController& core = Start(kTwoCalendars);
    windowCalls_.clear();
    providers_.calls.clear();
    capture.Log().Clear();
    const TDateTime start = EncodeDateTime(2015, 2, 10, 9, 0, 0);

    // A DueAlarm lists the event id, the original start, the alarm time, the start and the end. Id
    // and original start have to reach GetEvent unchanged, since the provider finds the occurrence
    // by them.
    core.ReceiveAlarms("work@example.com", {{"uid-1", "20150210T090000", start - 10 * kOneMinute, start, start}});
    // No provider has this id, so the alarm is logged and goes no further: there is no second
    // GetEvent and no second popup.
    core.ReceiveAlarms("unknown", {{"uid-2", "", start, start, start}});

    EXPECT_EQ(providers_.calls, std::vector<std::string>{"work@example.com GetEvent uid-1 20150210T090000"});
    EXPECT_EQ(windowCalls_, std::vector<std::string>{"Notification 02/10/2015 09:00:00 AM {Dentist | }"});
    EXPECT_EQ(capture.Log().TextsAt("debug"),
              (std::vector<std::string>{"Alarm - work@example.com: uid-1 20150210T090000", "Alarm - unknown: uid-2 "}));
}

// Now is 08:00 on 10 February 2015: an alarm due now is on time, one of 07:00 fell due while the program was off.
struct ReminderBatchRow {
    const char* name;
    int onTime;
    int missed;
    std::vector<std::string> shown; // the event texts of the popups, in order
};

class ReminderBatchTest : public CoreTest, public testing::WithParamInterface<ReminderBatchRow> {};

// title holds the count as "%s".
std::string Digest(const std::string& title, int count) {
    // The titles stand where a single event has its description. Each fake event is called
    // Dentist, so a count of 2 with "%s more reminders" gives "{2 more reminders | Dentist,
    // Dentist}".
    std::string titles;
    for (int index = 0; index < count; ++index) {
        titles += (index == 0 ? "" : ", ") + std::string("Dentist");
    }
    return "{" + FormatText(title, std::to_string(count)) + " | " + titles + "}";
}

// One check brings at most a few popups; the rest, or more than a few missed ones, come as one that lists them.
TEST_P(ReminderBatchTest, OneCheckShowsAFewPopupsAndTheRestInOne) {
    const ReminderBatchRow& row = GetParam();
    AppController& core = Start(kTwoCalendars);
    windowCalls_.clear();
    const TDateTime now = clock_->Now();
    std::vector<DueAlarm> alarms;
    for (int index = 0; index < row.onTime + row.missed; ++index) {
        // The first onTime alarms are due now and the others were due an hour ago. Both kinds
        // start at 09:00, still ahead, so it is the alarm time alone that makes one missed.
        const TDateTime alarmTime = index < row.onTime ? now : now - kOneHour;
        alarms.push_back({"uid-" + std::to_string(index), "", alarmTime, now + kOneHour, now + 2 * kOneHour});
    }
    core.ReceiveAlarms("work@example.com", alarms);
    std::vector<std::string> shown;
    for (const std::string& call : windowCalls_) {
        // Keeps the part in braces and drops the kind of call and the start. A line without a
        // brace would make substr throw, so a stray call such as a repaint does not go unnoticed.
        shown.push_back(call.substr(call.find('{')));
    }
    EXPECT_EQ(shown, row.shown);
}

const std::string kDentist = "{Dentist | }";

// On-time and missed alarms follow different rules. Of seven on time, three come alone and the
// other four in a digest; of four missed, none comes alone and the digest lists them all. The two
// kinds are counted apart, so one on time and five missed give one popup and a digest of five.
INSTANTIATE_TEST_SUITE_P(
    Batches, ReminderBatchTest,
    testing::Values(ReminderBatchRow{"ThreeOnTime", 3, 0, {kDentist, kDentist, kDentist}},
                    ReminderBatchRow{
                        "SevenOnTime", 7, 0, {kDentist, kDentist, kDentist, Digest("%s more reminders", 4)}},
                    ReminderBatchRow{"ThreeMissed", 0, 3, {kDentist, kDentist, kDentist}},
                    ReminderBatchRow{"FourMissed", 0, 4, {Digest("%s missed reminders", 4)}},
                    ReminderBatchRow{"OneOnTimeFiveMissed", 1, 5, {kDentist, Digest("%s missed reminders", 5)}}),
    [](const auto& info) { return std::string(info.param.name); });

// A popup names the occurrence it reminds of and its calendar, and a digest each of those it lists, in the order of
// their starts, so that each can be opened.
TEST_F(CoreTest, APopupNamesItsOccurrenceAndADigestEachItLists) {
    AppController& core = Start(kTwoCalendars);
    const TDateTime now = clock_->Now();
    // Makes an alarm that fell due an hour ago for an event still ahead. The original start is a
    // text made from the id, so the lists below show that it was carried along unchanged and with
    // the right event.
    const auto alarm = [now](const std::string& id, double hoursAhead) {
        const TDateTime start = now + hoursAhead * kOneHour;
        return DueAlarm{id, id + "-original", now - kOneHour, start, start + kOneHour};
    };
    // Four missed alarms are enough for a digest. They are handed over with starts 3, 1, 2 and 4
    // hours ahead, so the sorted list expected below cannot come from the order of the input.
    core.ReceiveAlarms("work@example.com", {alarm("late", 3), alarm("early", 1), alarm("noon", 2), alarm("last", 4)});
    // A batch of its own with an alarm due now, which gives an ordinary popup that lists just its
    // own occurrence.
    core.ReceiveAlarms("work@example.com", {{"single", "", now, now, now + kOneHour}});
    const auto named = [](const ReminderNotice& notice) {
        std::vector<std::string> names;
        for (const ListedReminder& listed : notice.Listed) {
            names.push_back(listed.CalendarId + " " + listed.EventId + " " + listed.OriginalStart + " " + listed.Title +
                            " " + DateTimeToStr(listed.Start));
        }
        return names;
    };
    ASSERT_EQ(windows_->notices_.size(), 2U);
    EXPECT_EQ(named(windows_->notices_[0]),
              (std::vector<std::string>{"work@example.com early early-original Dentist 02/10/2015 09:00:00 AM",
                                        "work@example.com noon noon-original Dentist 02/10/2015 10:00:00 AM",
                                        "work@example.com late late-original Dentist 02/10/2015 11:00:00 AM",
                                        "work@example.com last last-original Dentist 02/10/2015 12:00:00 PM"}));
    EXPECT_EQ(named(windows_->notices_[1]),
              std::vector<std::string>{"work@example.com single  Dentist 02/10/2015 08:00:00 AM"});
    EXPECT_EQ(windows_->notices_[1].CalendarName, "Work");
    EXPECT_EQ(windows_->notices_[0].CalendarName, "") << "a digest's events are opened each from its own calendar";
}

// A series with an occurrence every second raises its day's share of reminders and then none until the next day.
TEST_F(CoreTest, AnEventRaisesABoundedNumberOfRemindersADay) {
    AppController& core = Start(kTwoCalendars);
    windowCalls_.clear();
    // Alarm, start and end are the moment of the check, so each call brings a new occurrence of
    // one event id. With a fixed start, repeats could be held back as the same reminder, and the
    // daily bound would not be what is tested.
    const auto check = [&] {
        const TDateTime now = clock_->Now();
        core.ReceiveAlarms("work@example.com", {{"every-second", "", now, now, now}});
    };
    for (int second = 0; second < 100; ++second) {
        clock_->Set(EncodeDateTime(2015, 2, 10, 8, 0, 0) + second * kOneSecond);
        check();
    }
    EXPECT_EQ(windowCalls_.size(), static_cast<std::size_t>(DailyReminderBound::kPerEventAndDay));
    core.ReceiveAlarms("work@example.com", {{"another", "", clock_->Now(), clock_->Now(), clock_->Now()}});
    EXPECT_EQ(windowCalls_.size(), static_cast<std::size_t>(DailyReminderBound::kPerEventAndDay) + 1)
        << "the bound is per event";
    // One second past midnight the event has a new day's share. The total is then the first day's
    // bound, one popup of the other event and this one.
    clock_->Set(EncodeDateTime(2015, 2, 11, 0, 0, 1));
    check();
    EXPECT_EQ(windowCalls_.size(), static_cast<std::size_t>(DailyReminderBound::kPerEventAndDay) + 2);
}

// A popup closes itself once its occurrence has ended, but stays an hour at least and a day at most.
TEST_F(CoreTest, APopupStaysUntilItsOccurrenceHasEnded) {
    using std::chrono::hours;
    AppController& core = Start(kTwoCalendars);
    const TDateTime now = clock_->Now();
    // The ends are now, five hours ahead and three days ahead: the first is raised to one hour,
    // the second is kept as it is, and the third is cut to 24 hours.
    for (const double end : {now, now + 5 * kOneHour, now + 3}) {
        // The end is part of the id, so the three alarms belong to different events although they
        // share alarm time and start.
        core.ReceiveAlarms("work@example.com", {{"uid-" + std::to_string(end), "", now, now, end}});
    }
    EXPECT_EQ(windows_->shownFor_, (std::vector<std::chrono::milliseconds>{hours(1), hours(5), hours(24)}));
}

// What the user did with a reminder outlives the program: after a restart (whose schedulers hand out the last half
// day's alarms again) a dismissed reminder does not come back and a snoozed one comes at its time, once; a moved
// occurrence is a new reminder.
TEST_F(CoreTest, ARestartNeitherRepeatsADismissedReminderNorLosesASnooze) {
    // The whole test runs around a start at 09:00: both alarms are due at 08:50, the restart comes
    // at 08:51 and the snooze ends at 08:55.
    const TDateTime start = clock_->Now() + kOneHour;
    const DueAlarm standup{"standup", "", start - 10 * kOneMinute, start, start + kOneHour};
    const DueAlarm review{"review", "", start - 10 * kOneMinute, start, start + kOneHour};
    clock_->Set(start - 10 * kOneMinute);
    Start(kTwoCalendars).ReceiveAlarms("work@example.com", {standup, review});
    ASSERT_EQ(windows_->reminderIds_.size(), 2U);
    // The popups came in the order of the alarms, so id 0 is the standup and id 1 the review. Both
    // are used before the restart, because the windows that hold them go with the core.
    core_->DismissReminder(windows_->reminderIds_[0]);
    core_->SnoozeReminder(windows_->reminderIds_[1], start - 5 * kOneMinute);
    core_->Shutdown();
    // Once the core is gone, the state file is what carries the dismissal and the snooze over to
    // the core that the next Start builds on the same folder.
    core_.reset();

    clock_->Set(start - 9 * kOneMinute);
    AppController& core = Start(kTwoCalendars);
    windowCalls_.clear();
    // The same event id with alarm and start an hour later, at 09:50 and 10:00. What was dismissed
    // is the occurrence at 09:00, so this one has to be shown, and at once: an alarm handed to
    // ReceiveAlarms is taken as due.
    DueAlarm moved = standup;
    moved.EventStart += kOneHour;
    moved.AlarmTime += kOneHour;
    core.ReceiveAlarms("work@example.com", {standup, review, moved});
    EXPECT_EQ(windows_->reminderIds_.size(), 1U) << "only the moved occurrence";
    core.CheckSnoozedReminders();
    EXPECT_EQ(windows_->reminderIds_.size(), 1U) << "the snooze is not over";
    clock_->Set(start - 5 * kOneMinute);
    core.CheckSnoozedReminders();
    // The second call at the same moment must add nothing, as a snooze that has ended is shown
    // once and then dropped.
    core.CheckSnoozedReminders();
    ASSERT_EQ(windows_->reminderIds_.size(), 2U);
    EXPECT_NE(windows_->reminderIds_[1].find("review"), std::string::npos);
    EXPECT_NE(windowCalls_.back().find("Dentist"), std::string::npos);
    EXPECT_EQ(windows_->notices_.back().CalendarName, "Work") << "a snoozed reminder still names its calendar";
}

// The core's timer does not count the time asleep: a tick that finds the wall clock far ahead of the last one is a
// resume, and every provider is asked for its due reminders at once. Ticks on time, and summer time ending (the local
// clock going back an hour), are none.
class CoreResumeTest : public CoreTest {
protected:
    test::ManualMainLoop loop_{EncodeDateTime(2015, 10, 25, 1, 0, 0)}; // summer time in Europe/Berlin ends at 03:00
};

TEST_F(CoreResumeTest, AJumpOfTheWallClockBetweenTwoTicksIsAResume) {
    Start(kTwoCalendars, &loop_);
    // Counts the checks since the start, so the numbers expected below are running totals and not
    // the checks of one step.
    const auto checks = [&] { return std::ranges::count(providers_.calls, "work@example.com CheckAlarms"); };
    // Four hours from 01:00 cross the end of summer time, where the local clock falls back from
    // 03:00 to 02:00. That step must not be taken for a resume.
    loop_.Advance(std::chrono::hours(4));
    EXPECT_EQ(checks(), 0) << "ticks on time";
    loop_.Suspend(std::chrono::hours(3));
    EXPECT_EQ(checks(), 0) << "nothing runs while asleep";
    // The sleep is noticed by a tick and not by itself, so one interval of the timer has to pass
    // before the check comes.
    loop_.Advance(AppController::kReminderCheck);
    EXPECT_EQ(checks(), 1);
    loop_.Advance(std::chrono::hours(1));
    EXPECT_EQ(checks(), 1) << "once per resume";
    // A direct call checks at once and needs no jump of the clock, so it adds one although the
    // ticks have seen nothing since.
    core_->Resumed();
    EXPECT_EQ(checks(), 2) << "the system's word";
}

// The tip counts down on the ticks of the core's own timer, and is sent again only when its text changes.
class CoreTipTest : public CoreTest {
protected:
    // Thirty seconds before a full minute, so that the first tick stays within the same minute of
    // the countdown and the second one passes into the next.
    test::ManualMainLoop loop_{EncodeDateTime(2015, 2, 10, 8, 49, 30)};
};

TEST_F(CoreTipTest, TheNextEventCountsDownOnTheCoresTicks) {
    AppController& core = Start(kTwoCalendars, &loop_);
    core.ReceiveEvents("work@example.com", EventArray({{"a", EncodeDate(2015, 2, 10)}}));
    // Parts of a minute are rounded up: at 08:49:30 there are 10:30 left, shown as 11. At 08:49:50
    // it is 10:10 and still 11, and at 08:50:10 it is 9:50 and shows as 10.
    EXPECT_EQ(windowCalls_.back(), "Tray About a in 11 min");
    windowCalls_.clear();
    loop_.Advance(AppController::kReminderCheck); // 08:49:50
    EXPECT_TRUE(windowCalls_.empty()) << "the same text is not sent again";
    loop_.Advance(AppController::kReminderCheck); // 08:50:10
    EXPECT_EQ(windowCalls_, std::vector<std::string>{"Tray About a in 10 min"});
    loop_.Advance(std::chrono::minutes(10)); // 09:00:10: it has begun, and nothing else comes
    EXPECT_EQ(windowCalls_.back(), "Tray");
}

TEST_F(CoreTest, EventDetailsCarryTheCalendarName) {
    AppController& core = Start(kTwoCalendars);
    windowCalls_.clear();
    providers_.calls.clear();
    core.ShowEventDetails("work@example.com", "uid-1", "20150210T090000");
    // A local calendar has no provider to ask, so this call leaves no line in either list.
    core.ShowEventDetails("home.ics", "uid-1", "");
    EXPECT_EQ(windowCalls_, std::vector<std::string>{"Details Work {Dentist | }"});
    EXPECT_EQ(providers_.calls, std::vector<std::string>{"work@example.com GetEvent uid-1 20150210T090000"});
}

// An event the provider no longer holds (a sync removed it meanwhile) opens nothing and pops nothing up, and is
// logged; a digest still lists it, by its start.
TEST_F(CoreTest, AnEventTheProviderNoLongerHoldsIsShownNowhereButInADigest) {
    const test::ScopedLogCapture capture;
    AppController& core = Start(kTwoCalendars);
    windowCalls_.clear();
    capture.Log().Clear();
    // From here on GetEvent answers with nothing, though the provider is still there and is asked.
    providers_.event.reset();
    const TDateTime now = clock_->Now();
    core.ShowEventDetails("work@example.com", "gone", "");
    // One alarm due now would be a popup of its own, and that needs the event's texts; without
    // them it is dropped with a warning.
    core.ReceiveAlarms("work@example.com", {{"gone", "", now, now + kOneHour, now + 2 * kOneHour}});
    EXPECT_TRUE(windowCalls_.empty());
    EXPECT_EQ(capture.Log().TextsAt("warning"),
              (std::vector<std::string>{"Event details not shown: work@example.com no longer holds event gone ",
                                        "Alarm popup not shown: work@example.com no longer holds event gone"}));

    std::vector<DueAlarm> missed;
    for (const char* id : {"a", "b", "c", "d"}) {
        missed.push_back({id, "", now - kOneHour, now + kOneHour, now + 2 * kOneHour});
    }
    core.ReceiveAlarms("work@example.com", missed);
    // The digest keeps its count and its four entries, while the place where the titles would
    // stand is empty, since none could be fetched. The start in the line comes from the alarm and
    // not from the event.
    EXPECT_EQ(windowCalls_, std::vector<std::string>{"Notification 02/10/2015 09:00:00 AM {4 missed reminders | }"});
    ASSERT_EQ(windows_->notices_.size(), 1U);
    EXPECT_EQ(windows_->notices_[0].Listed.size(), 4U);
}

TEST_F(CoreTest, ErrorsAreLoggedAndStatusIsIgnored) {
    const test::ScopedLogCapture capture;
    AppController& core = Start(kTwoCalendars);
    capture.Log().Clear();
    core.ReceiveError("work@example.com", "token refresh failed: 400 invalid_grant");
    core.ReceiveStatus("work@example.com", "anything");
    // The whole log is compared, so the status call may not add a line of its own.
    EXPECT_EQ(capture.Log().Lines(),
              (std::vector<test::LogLine>{{"error", "work@example.com: token refresh failed: 400 invalid_grant"}}));
}

TEST_F(CoreTest, SettingsAppliedRecreatesProvidersWithTheCurrentSettings) {
    // Written before Start, so the file is in place when the language is switched. It translates
    // the one word the menu line below shows.
    Home().Write("data/locale/locale_ru-ru.json", R"({"id":"ru-ru","translate":{"february":"ФЕВРАЛЬ"}})");
    AppController& core = Start(kTwoCalendars);
    // Weak, so that the test itself does not keep the old provider alive and spoil the check for
    // its release.
    const std::weak_ptr<CalendarProvider> old = core.Plugins()[0];
    core.Settings().BeginEdit();
    core.Settings().Common().SetOpacity(50);
    core.Settings().Common().SetLanguage("ru-ru");
    core.Settings().CommitEdit();
    // Takes out the local calendar. The Google one stays with its settings unchanged and still has
    // to get a new provider, which shows that providers are replaced and not compared with their
    // settings.
    core.Settings().Calendars().erase(core.Settings().Calendars().begin());
    windowCalls_.clear();
    providers_.calls.clear();

    core.SettingsApplied();

    EXPECT_TRUE(old.expired()) << "the old provider is released";
    ASSERT_EQ(core.Plugins().size(), 1u);
    EXPECT_EQ(providers_.alive, 1);
    EXPECT_EQ(providers_.calls.size(), 2u) << "ApplySettings and Request again";
    // The order is part of the check: the opacity, the repaint when the provider answers, the
    // menus, whose month is already Russian, and the tray last.
    EXPECT_EQ(windowCalls_,
              (std::vector<std::string>{"Appearance 127", "EventsChanged", "TranslateMenus ФЕВРАЛЬ", "Tray"}));
}

TEST_F(CoreTest, CancelledSettingsStillReapplyEverything) {
    AppController& core = Start(kTwoCalendars);
    core.Settings().BeginEdit();
    core.Settings().Common().SetOpacity(10);
    // The edit is undone before the settings are applied, so the alpha is 255 and not the 25 that
    // an opacity of 10 would give.
    core.Settings().CancelEdit();
    windowCalls_.clear();
    core.SettingsApplied();
    EXPECT_EQ(windowCalls_,
              (std::vector<std::string>{"Appearance 255", "EventsChanged", "TranslateMenus FEBRUARY", "Tray"}));
}

TEST_F(CoreTest, OpacityToAlpha) {
    // The percentage is scaled to 255 and the fraction dropped: 1 gives 2.55 and so 2, 50 gives
    // 127.5 and so 127, 99 gives 252.45 and so 252. From 100 on the result stays at 255, which
    // keeps values above 100 from overflowing a byte.
    const std::pair<int, int> rows[] = {{0, 0}, {1, 2}, {50, 127}, {99, 252}, {100, 255}, {101, 255}, {255, 255}};
    for (const auto& [transparency, alpha] : rows) {
        EXPECT_EQ(AppController::OpacityToAlpha(static_cast<std::uint8_t>(transparency)), alpha) << transparency;
    }
}

TEST_F(CoreTest, ShutdownReleasesEveryProviderAndThenTheCore) {
    const test::ScopedLogCapture capture;
    Start(R"({"controlsettings":{"StartWithOS":false},"calendars":[
        {"type":"google","calendarid":"a"},{"type":"google","calendarid":"b"}]})");
    EXPECT_EQ(providers_.alive, 2);
    // Watches the core without holding it. Shutdown has to free the providers while core_ still
    // keeps the core, and the reset below then has to end the core itself.
    const std::weak_ptr<AppController> core = core_;
    core_->Shutdown();
    EXPECT_EQ(providers_.alive, 0);
    EXPECT_EQ(capture.Log().TextsAt("info").back(), "Done");
    core_.reset();
    EXPECT_TRUE(core.expired());
}

TEST_F(CoreTest, CloseApplicationShutsDownThenTerminates) {
    const test::ScopedLogCapture capture;
    AppController& core = Start(kTwoCalendars);
    windowCalls_.clear();
    core.CloseApplication();
    EXPECT_EQ(providers_.alive, 0);
    EXPECT_EQ(windowCalls_, std::vector<std::string>{"Terminate"});
    const auto info = capture.Log().TextsAt("info");
    // Compares the last two lines alone, because the start has written information lines of its
    // own before them.
    EXPECT_EQ((std::vector<std::string>(info.end() - 2, info.end())),
              (std::vector<std::string>{"Close Application", "Done"}));
}

TEST_F(CoreTest, UpdateResultsAreToldAndToggleTheUpdateItem) {
    AppController& core = Start(kTwoCalendars);
    windowCalls_.clear();
    core.NewVersionFound("https://example.com/u.zip", "1.0.0.10", "New Version");
    core.NoNewVersion();
    core.UpdateCheckFailed("The update site example.com answered with an error. Try again later.");
    // Each result has its own effect on the menu item: a new version gives a notice and then shows
    // the item, no new version hides it before the notice, and a failed check gives a warning and
    // leaves the item as it is.
    EXPECT_EQ(windowCalls_,
              (std::vector<std::string>{
                  "Notice New Version: Version: 1.0.0.10\r\n", "UpdateItem shown", "UpdateItem hidden",
                  "Notice Check Update: You are using the latest version.",
                  "Warning Check Update: The update site example.com answered with an error. Try again later."}));
}

// A runtime folder as the system makes it: the user's own, closed to others.
class PrivateRuntimeFolder {
public:
    // Sets the rights to the owner's alone, because the lock refuses a folder that the group or
    // others may enter.
    PrivateRuntimeFolder() { std::filesystem::permissions(dir_.Path(), std::filesystem::perms::owner_all); }
    const std::filesystem::path& Path() const { return dir_.Path(); }

private:
    test::TempDir dir_{"pellmara-runtime"};
};

TEST(SingleInstanceLock, ASecondStartIsDetected) {
    const PrivateRuntimeFolder runtime;
    {
        // Lives in an inner scope, so that its destructor gives the lock back before the last
        // object of the test asks for it.
        const SingleInstanceLock first(runtime.Path());
        EXPECT_TRUE(first.IsFirstInstance());
        EXPECT_TRUE(first.InPrivateFolder());
        EXPECT_EQ(first.LockFile(), runtime.Path() / "PellmaraAppMutex.lock");
        // A second object in the same process plays the second copy of the program, so the lock
        // has to tell two holders apart even within one process.
        const SingleInstanceLock second(runtime.Path());
        EXPECT_FALSE(second.IsFirstInstance());
    }
    const SingleInstanceLock afterTheFirstEnded(runtime.Path());
    EXPECT_TRUE(afterTheFirstEnded.IsFirstInstance());
}

TEST(SingleInstanceLock, UsesTheRuntimeFolder) {
    const PrivateRuntimeFolder runtime;
    const test::ScopedEnv variable("XDG_RUNTIME_DIR", runtime.Path().c_str());
    // Built without a folder, the lock takes the one named by XDG_RUNTIME_DIR, which the line
    // above sets for this test.
    const SingleInstanceLock lock;
    EXPECT_EQ(lock.LockFile(), runtime.Path() / "PellmaraAppMutex.lock");
    EXPECT_TRUE(lock.IsFirstInstance());
    EXPECT_TRUE(lock.InPrivateFolder());
}

TEST(SingleInstanceLock, WithoutRuntimeFolderMakesAPrivateFolderInTheTemporaryFolder) {
    const test::TempDir shared("pellmara-tmp");
    const test::ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    const test::ScopedEnv temp("TEMP", shared.Path().c_str());
    // The user id is part of the name, so users who share one temporary folder each get a folder
    // of their own, such as pellmara-1000 for id 1000.
    const std::filesystem::path folder = shared.Path() / ("pellmara-" + std::to_string(getuid()));
    {
        const SingleInstanceLock lock;
        EXPECT_EQ(lock.LockFile(), folder / "PellmaraAppMutex.lock");
        EXPECT_TRUE(lock.InPrivateFolder());
        // The lock makes the folder itself here, so it also has to give it the owner's rights
        // alone; otherwise the next start would refuse it.
        EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);
    }
    const SingleInstanceLock again;
    EXPECT_TRUE(again.InPrivateFolder()) << "the folder of an earlier run is taken again";
}

// Folders another user could have made or may enter: refused, nothing is locked or listened on there.
struct SquattedFolderRow {
    const char* name;
    // A function and not a path, since the folder has to be made inside the temporary folder of
    // the test that is running.
    std::function<std::filesystem::path(const test::TempDir&)> make; // the folder the lock is asked to use
    // A part of the error that the lock logs; the path of the folder is looked for in the same
    // line.
    const char* fault;
};

void PrintTo(const SquattedFolderRow& row, std::ostream* out) {
    *out << row.name;
}

class SquattedLockFolder : public testing::TestWithParam<SquattedFolderRow> {};

// An abstract name no other test or running program holds.
std::string TestAbstractName() {
    // The process id keeps test runs at the same time apart, and the counter the calls within one
    // run. An abstract socket name has no file behind it and is free again once its socket is
    // closed.
    static int made = 0;
    return "pellmara-test-" + std::to_string(getpid()) + "-" + std::to_string(++made);
}

// The folder is said to be refused, and a socket name of the user's own keeps one instance one instance.
TEST_P(SquattedLockFolder, IsRefusedAndTheLockHeldOnANameOfOurOwn) {
    const test::TempDir shared("pellmara-tmp");
    const std::filesystem::path folder = GetParam().make(shared);
    const std::string name = TestAbstractName();
    const test::ScopedLogCapture capture;
    {
        SingleInstanceLock first(folder, name);
        EXPECT_FALSE(first.InPrivateFolder());
        EXPECT_TRUE(first.IsFirstInstance());
        EXPECT_EQ(first.AbstractName(), name);
        // A refused folder gets no lock file; the abstract name alone holds the lock in this case.
        EXPECT_FALSE(std::filesystem::exists(first.LockFile()));
        ASSERT_EQ(capture.Log().TextsAt("error").size(), 1u);
        EXPECT_THAT(capture.Log().TextsAt("error")[0],
                    testing::AllOf(testing::HasSubstr(folder.string()), testing::HasSubstr(GetParam().fault)));

        // Meets the first lock on the abstract name, since the folder is refused to both of them.
        // Without that shared name neither would know of the other.
        const SingleInstanceLock second(folder, name);
        EXPECT_FALSE(second.IsFirstInstance()) << "a second copy would run";
        EXPECT_EQ(second.AbstractName(), name);
    }
    const SingleInstanceLock afterTheFirstEnded(folder, name);
    EXPECT_TRUE(afterTheFirstEnded.IsFirstInstance());
}

std::filesystem::path FolderWithMode(const test::TempDir& shared, std::filesystem::perms mode) {
    const std::filesystem::path folder = shared.Path() / "pellmara-1000";
    std::filesystem::create_directory(folder);
    // A step of its own, because create_directory is subject to the umask and would not reliably
    // give exactly this mode.
    std::filesystem::permissions(folder, mode);
    return folder;
}

// Each row breaks one condition: the folder must be closed to the group and to others, be a real
// folder and not a link or a file, and belong to the user. The single execute bit in
// OpenToTheGroup is enough to be refused, as it lets the group enter.
const SquattedFolderRow kSquattedFolders[] = {
    {"OpenToEveryone", [](const test::TempDir& shared) { return FolderWithMode(shared, std::filesystem::perms::all); },
     "other users may enter it"},
    {"OpenToTheGroup",
     [](const test::TempDir& shared) {
         return FolderWithMode(shared, std::filesystem::perms::owner_all | std::filesystem::perms::group_exec);
     },
     "other users may enter it"},
    {"LinkToAPrivateFolder",
     [](const test::TempDir& shared) {
         // The target has the rights and the owner that would be accepted, so it is the link alone
         // that brings the refusal.
         const std::filesystem::path target = FolderWithMode(shared, std::filesystem::perms::owner_all);
         std::filesystem::create_directory_symlink(target, shared.Path() / "link");
         return shared.Path() / "link";
     },
     "not a folder"},
    {"AFile", [](const test::TempDir& shared) { return shared.Write("pellmara-1000", "x"); }, "not a folder"},
    {"OfAnotherUser",
     [](const test::TempDir& shared) {
         const std::filesystem::path folder = FolderWithMode(shared, std::filesystem::perms::owner_all);
         // Only root can give a folder away; for anyone else, a folder root owns is another user's.
         const std::filesystem::path other = getuid() == 0 ? folder : std::filesystem::path("/root");
         if (getuid() == 0 && chown(folder.c_str(), 65534, 65534) != 0) {
             // Notes the failure and goes on, because the ASSERT macros return without a value and
             // cannot be used in a function that returns a path.
             ADD_FAILURE() << "cannot give the folder away";
         }
         return other;
     },
     "belongs to user id"},
};

INSTANTIATE_TEST_SUITE_P(Rows, SquattedLockFolder, testing::ValuesIn(kSquattedFolders),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoreTest, ACalendarWaitingForANewSignInGetsNoProviderAndIsAnnouncedOnceWhileItWaits) {
    AppController& core = Start(kTwoCalendars);
    // A reference to the entry in the settings, so that the test can set and clear the flag
    // between two loads without an edit.
    CalendarEntry& work = *core.Settings().Calendars()[1];
    work.signinneeded = true;
    windowCalls_.clear();

    // Two loads in a row, and the expected list holds each line once: the second load finds
    // nothing new to tell.
    core.LoadPlugins();
    core.LoadPlugins();
    EXPECT_EQ(providers_.alive, 0);
    EXPECT_EQ(windowCalls_, (std::vector<std::string>{"Tray Work: Sign-in needed", "SignInNeeded Work"}));

    work.signinneeded = false; // signed in again
    windowCalls_.clear();
    core.LoadPlugins();
    EXPECT_EQ(providers_.alive, 1);
    // The new provider answers its first request, which repaints the grid, and the tray loses its
    // sign-in line, leaving "Tray" alone.
    EXPECT_EQ(windowCalls_, (std::vector<std::string>{"EventsChanged", "Tray"}));
}

struct TrayLineRow {
    const char* name;
    std::string status;
    std::string tip; // the tray's lines after a synced pass at 8:00 and then this status

    friend void PrintTo(const TrayLineRow& row, std::ostream* out) { *out << row.name; }
};

class TrayLineTest : public CoreTest, public testing::WithParamInterface<TrayLineRow> {};

// A pass that succeeds gives the time; a failing one adds a line for its calendar until the next success.
TEST_P(TrayLineTest, TheTrayNamesTheLastSyncAndEachCalendarInTrouble) {
    AppController& core = Start(kTwoCalendars);
    // Gives the tip a last success at 08:00. The clock then moves to 08:15, so the text shows
    // which of the two times is used.
    core.ReceiveStatus("work@example.com", std::string(kSyncedStatus));
    clock_->Set(EncodeDateTime(2015, 2, 10, 8, 15, 0));
    windowCalls_.clear();

    core.ReceiveStatus("work@example.com", GetParam().status);
    EXPECT_EQ(windowCalls_, std::vector<std::string>{GetParam().tip});

    core.ReceiveStatus("work@example.com", std::string(kSyncedStatus));
    // The success removes the trouble line and moves the time on to 08:15. In the StillSynced row
    // the tip already reads so, and the last line is right whether or not it was sent again.
    EXPECT_EQ(windowCalls_.back(), "Tray Last sync: 02/10/2015 08:15:00 AM");
}

// What follows the status word, a code and perhaps a reason, is passed on as it is. With nothing
// after the space, the text ends at "error" and has no space behind it.
const TrayLineRow kTrayLines[] = {
    {"Offline", "offline", "Tray Last sync: 02/10/2015 08:00:00 AM | Work: offline or network error"},
    {"RateLimited", "server-error 403 rateLimitExceeded",
     "Tray Last sync: 02/10/2015 08:00:00 AM | Work: Google error 403 rateLimitExceeded"},
    {"NoReason", "server-error 500", "Tray Last sync: 02/10/2015 08:00:00 AM | Work: Google error 500"},
    {"NoCode", "server-error ", "Tray Last sync: 02/10/2015 08:00:00 AM | Work: Google error"},
    {"SourceAnswered", "source-error 404", "Tray Last sync: 02/10/2015 08:00:00 AM | Work: calendar source error 404"},
    {"SourceUnreadable", "source-error ", "Tray Last sync: 02/10/2015 08:00:00 AM | Work: calendar source error"},
    {"StillSynced", "synced", "Tray Last sync: 02/10/2015 08:15:00 AM"},
};

INSTANTIATE_TEST_SUITE_P(Rows, TrayLineTest, testing::ValuesIn(kTrayLines),
                         [](const auto& info) { return std::string(info.param.name); });

// The tip is built from texts of the language: a switch in the settings rewrites every line, and a calendar removed
// there leaves it.
TEST_F(CoreTest, TheTrayTipFollowsALanguageSwitchAndTheRemainingCalendars) {
    // Holds the three texts this tip is made of. The date keeps its English form after the switch,
    // since the language does not change the formats.
    Home().Write("data/locale/locale_ru-ru.json", R"({"id":"ru-ru","translate":{
        "signInNeeded":"Нужен вход","syncLastSuccess":"Последняя синхронизация: %s","syncOffline":"нет связи"}})");
    AppController& core = Start(R"({"controlsettings":{"StartWithOS":false},"calendars":[
        {"type":"google","calendarid":"work@example.com","calendarname":"Work","refreshcode":"1//a"},
        {"type":"google","calendarid":"home@example.com","calendarname":"Home","refreshcode":"1//b"},
        {"type":"google","calendarid":"club@example.com","calendarname":"Club","refreshcode":"1//c"}]})");
    core.ReceiveStatus("work@example.com", std::string(kSyncedStatus));
    // Work has succeeded before it fails, so the tip has a last sync to name beside the trouble
    // lines.
    core.ReceiveStatus("work@example.com", std::string(kOfflineStatus));
    core.ReceiveStatus("home@example.com", std::string(kSignInNeededStatus));
    core.ReceiveStatus("club@example.com", std::string(kOfflineStatus));
    ASSERT_EQ(windowCalls_.back(),
              "Tray Last sync: 02/10/2015 08:00:00 AM | Work: offline or network error | Home: Sign-in needed | "
              "Club: offline or network error");
    core.Settings().Common().SetLanguage("ru-ru");
    // Takes Club out while it still has a line in the tip, which has to go with its calendar
    // although no new status comes.
    core.Settings().Calendars().pop_back();
    windowCalls_.clear();

    core.SettingsApplied();

    EXPECT_EQ(windowCalls_.back(), "Tray Последняя синхронизация: 02/10/2015 08:00:00 AM | Work: нет связи | "
                                   "Home: Нужен вход");
}

// OK in the options window carries the working copy into the settings; what the core knows of the calendars that
// stayed survives it: their trouble lines, their last sync, and a sign-in announced once.
TEST_F(CoreTest, AnOkOfTheOptionsKeepsTheStateOfTheCalendarsThatStayed) {
    AppController& core = Start(R"({"controlsettings":{"StartWithOS":false},"calendars":[
        {"type":"google","calendarid":"work@example.com","calendarname":"Work","refreshcode":"1//a"},
        {"type":"google","calendarid":"home@example.com","calendarname":"Home","refreshcode":"1//b"},
        {"type":"google","calendarid":"club@example.com","calendarname":"Club","refreshcode":"1//c"},
        {"type":"google","calendarid":"gone@example.com","calendarname":"Gone","refreshcode":"1//d"}]})");
    core.ReceiveStatus("club@example.com", std::string(kSyncedStatus));
    core.ReceiveStatus("work@example.com", std::string(kOfflineStatus));
    core.ReceiveStatus("home@example.com", std::string(kSignInNeededStatus));
    core.ReceiveStatus("gone@example.com", std::string(kOfflineStatus));
    CalendarEdit edit(core.Settings().Calendars());
    // Removes Gone in the working copy while its offline line is still in the tip; nothing changes
    // in the settings until Apply.
    edit.Entries().pop_back();
    // Changes Club, so that Apply also carries over an entry that differs. Its last sync has to be
    // kept in spite of the change.
    edit.Entries()[2]->mutereminders = true;
    windowCalls_.clear();

    edit.Apply(core.Settings().Calendars());
    core.SettingsApplied();

    EXPECT_EQ(std::count(windowCalls_.begin(), windowCalls_.end(), "SignInNeeded Home"), 0) << "told once already";
    EXPECT_EQ(windowCalls_.back(), "Tray Last sync: 02/10/2015 08:00:00 AM | Work: offline or network error | "
                                   "Home: Sign-in needed");
    const CalendarEntries& calendars = core.Settings().Calendars();
    ASSERT_EQ(calendars.size(), 3u);
    EXPECT_EQ(core.SyncStateText(*calendars[0]), "offline or network error");
    EXPECT_EQ(core.SyncStateText(*calendars[1]), "Sign-in needed");
    // A sync of the current day is shown by its time alone; once the clock is on another day, the
    // date is put in front.
    EXPECT_EQ(core.SyncStateText(*calendars[2]), "synced 08:00:00 AM");
    clock_->Set(EncodeDateTime(2015, 2, 11, 7, 0, 0));
    EXPECT_EQ(core.SyncStateText(*calendars[2]), "synced 02/10/2015 08:00:00 AM") << "a sync of another day";

    // A calendar added in the window has no state yet.
    CalendarEdit adding(core.Settings().Calendars());
    auto added = std::make_unique<CalendarEntry>();
    added->calendarid = "new@example.com";
    added->type = CalendarType::Google;
    adding.Entries().push_back(std::move(added));
    adding.Apply(core.Settings().Calendars());
    core.SettingsApplied();
    // The new entry comes last, at index 3, and its text is empty and not an error, as it has
    // neither failed nor synced yet.
    EXPECT_EQ(core.SyncStateText(*core.Settings().Calendars()[3]), "");
    EXPECT_EQ(core.SyncStateText(*core.Settings().Calendars()[0]), "offline or network error");
}

TEST_F(CoreTest, AnUnknownStatusChangesNothingInTheTray) {
    AppController& core = Start(kTwoCalendars);
    windowCalls_.clear();
    // A text that is no known status does not even send the unchanged tip again.
    core.ReceiveStatus("work@example.com", "anything");
    EXPECT_TRUE(windowCalls_.empty());
}

// Every pass fails; only the first one past a day of failing tells the user, and a success starts the day anew.
TEST_F(CoreTest, ACalendarFailingForMoreThanADayIsToldOnce) {
    AppController& core = Start(kTwoCalendars);
    // Moves the clock, reports one failed pass and counts the warnings it brought. The list is
    // emptied on each call, so the result is for that pass alone and earlier warnings do not count
    // again.
    const auto failAt = [&](TDateTime when) {
        clock_->Set(when);
        windowCalls_.clear();
        core.ReceiveStatus("work@example.com", "offline");
        return std::count_if(windowCalls_.begin(), windowCalls_.end(),
                             [](const std::string& call) { return call.starts_with("Warning "); });
    };
    const TDateTime start = EncodeDateTime(2015, 2, 10, 8, 0, 0);
    // Failing begins at 08:00 on 10 February. 24 hours later there is still no warning, 25 hours
    // later there is one, and the passes at 26 and 72 hours stay quiet because the user has been
    // told.
    EXPECT_EQ(failAt(start), 0);
    EXPECT_EQ(failAt(start + 1.0), 0) << "exactly a day is not more than a day";
    EXPECT_EQ(failAt(start + 1.0 + 1.0 / 24), 1);
    EXPECT_EQ(windowCalls_.front(), "Warning Calendar not updated: Work has not been updated for more than a day");
    EXPECT_EQ(failAt(start + 1.0 + 2.0 / 24), 0);
    EXPECT_EQ(failAt(start + 3.0), 0);

    // Comes with the clock still on the third day. The failure on day 4 is exactly a day later and
    // stays quiet, while the one at day 5.5 is past a day and warns again, so a success also
    // clears the mark that the user was told.
    core.ReceiveStatus("work@example.com", std::string(kSyncedStatus));
    EXPECT_EQ(failAt(start + 4.0), 0);
    EXPECT_EQ(failAt(start + 5.5), 1);
}

// Without the provider's own host the core cannot tell two entries of one id apart, so it changes neither.
TEST_F(CoreTest, AStatusOrTokenForAnIdOfSeveralEntriesChangesNone) {
    AppController& core = Start(R"({"calendars":[
        {"type":"google","calendarid":"work@example.com","calendarname":"Work","refreshcode":"1//a"},
        {"type":"google","calendarid":"work@example.com","calendarname":"Work too","refreshcode":"1//b"}]})");

    // Called on the core with the id as the one clue, which fits both entries. A guess could ask
    // for a sign-in at the wrong calendar, or put a new token over one that belongs to the other.
    core.ReceiveStatus("work@example.com", std::string(kSignInNeededStatus));
    core.ReceiveRefreshToken("work@example.com", "1//new");

    // Looks at both entries, so a change to either the first or the last match would be found.
    for (const auto& calendar : core.Settings().Calendars()) {
        EXPECT_FALSE(calendar->signinneeded) << calendar->calendarname;
        EXPECT_NE(calendar->refreshcode, "1//new") << calendar->calendarname;
    }
}

} // namespace
} // namespace pellmara
