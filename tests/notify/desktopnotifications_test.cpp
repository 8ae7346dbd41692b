/*
 * Drives DesktopNotifications over a private D-Bus against a fake notification server and checks
 * the calls, the answers to its actions and the fallback without a server. The fixture gives the
 * program and the server separate connections to one bus. Messages travel asynchronously, so a
 * test triggers something, then runs the event loop until the expected state appears. The server
 * is started by the test itself, since its capabilities decide which actions and what body text
 * are sent.
 */
#include "fakes/qt/private_bus.h"
#include "fakes/tablerows.h"
#include "notify/desktopnotifications.h"
#include "notify/fake_notification_server.h"
#include "notify/format_scope.h"
#include "settings/settings_fixture.h"

#include <QDBusConnectionInterface>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace pellmara {
namespace {

using test::FakeNotificationServer;
using test::NotifyCall;
using test::PrivateBus;

// The title carries markup and the description an ampersand, so the rows can tell escaped text
// from text sent as it is.
EventDetails TeamMeeting() {
    EventDetails event;
    event.Title = "Team <b>meeting</b>";
    event.Description = "Room 4 & 5";
    event.Location = "Room 4";
    return event;
}

const EventDetails kEvent = TeamMeeting();

// The calendar's name and the event a handler was given.
std::string Named(const std::string& calendarName, const EventDetails& event) {
    return calendarName + " " + event.Title + " in " + event.Location;
}
const TDateTime kStart = EncodeDateTime(2020, 1, 14, 10, 0, 0);

class DesktopNotificationsTest : public SettingsTest {
protected:
    // Starts a server with these capabilities; without a call the bus has no notification server.
    void StartServer(const QStringList& capabilities) {
        // The object is registered before the service name is claimed, so a client that finds the
        // name also finds the object behind it.
        server_ = std::make_unique<FakeNotificationServer>(capabilities);
        serverBus_.registerObject(DesktopNotifications::kPath, server_.get(),
                                  QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
        ASSERT_TRUE(serverBus_.registerService(DesktopNotifications::kService));
    }
    FakeNotificationServer& Server() { return *server_; }
    // Runs the event loop while it polls, for at most 10 seconds; a plain sleep would leave the
    // D-Bus messages unhandled.
    bool WaitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 10000); }
    // Shows the event and waits until the server has it and the answer is back.
    void ShowAndWait() {
        // Both counters are read before Show, so the wait works after earlier notifications too.
        // The call reaching the server is not enough: the program learns the notification's id
        // from the answer, and an action sent before that could not be matched to it.
        const std::size_t before = server_->Calls.size();
        const int shown = shown_;
        notifications_->Show(kStart, kEvent, "Work");
        ASSERT_TRUE(WaitFor([&] { return server_->Calls.size() == before + 1 && shown_ == shown + 1; }));
    }

    // Members are built in this order and each depends on earlier ones: translations need the
    // settings, and both connections need the bus.
    test::ScopedFormatSettings english_{FormatSettings::EnglishUnitedStates()};
    SettingsStore settings_{Locations()};
    Translations localization_{settings_};
    PrivateBus bus_;
    QDBusConnection serverBus_ = bus_.Connect("fake-notification-server");
    std::unique_ptr<FakeNotificationServer> server_;
    std::unique_ptr<DesktopNotifications> notifications_ =
        std::make_unique<DesktopNotifications>(localization_, bus_.Connect("pellmara"));
    // The comma expression installs the OnShown handler and then yields 0 as the counter's first
    // value. It must stay below notifications_, which has to exist by then.
    int shown_ = (
        notifications_->OnShown = [this] { ++shown_; }, 0);
};

struct CapabilityRow {
    const char* name;
    QStringList capabilities;
    QStringList actions;
    QString body;
};

class NotifyCallTest : public DesktopNotificationsTest, public ::testing::WithParamInterface<CapabilityRow> {};

TEST_P(NotifyCallTest, SendsTitleDateDescriptionAndTheActionsTheServerOffers) {
    StartServer(GetParam().capabilities);
    ShowAndWait();
    const NotifyCall& call = Server().Calls.back();
    EXPECT_EQ(call.appName, "Pellmara");
    // In the notification protocol, a replaces id of 0 asks for a new notification instead of
    // updating an earlier one.
    EXPECT_EQ(call.replacesId, 0u);
    EXPECT_EQ(call.summary, "Team <b>meeting</b>") << "the summary is plain text by the protocol";
    EXPECT_EQ(call.body, GetParam().body);
    EXPECT_EQ(call.actions, GetParam().actions);
    EXPECT_EQ(call.expireTimeout, 0) << "a reminder stays until the user answers it";
    EXPECT_EQ(call.hints.value("suppress-sound").toBool(), true) << "the program plays its own";
    EXPECT_EQ(call.hints.value("desktop-entry").toString(), "org.pellmara.Pellmara");
}

// Actions are a flat list of key and label pairs, so eight strings make four actions. Without the
// actions capability the list is empty, and only body-markup turns & into &amp;.
const CapabilityRow kCapabilityRows[] = {
    {"WithActions",
     {"actions", "body"},
     {"default", "Open", "snooze", "Snooze for 5 minutes", "open", "Open", "dismiss", "Dismiss"},
     "14 January 2020 10:00 AM\nRoom 4 & 5"},
    {"WithoutActions", {"body"}, {}, "14 January 2020 10:00 AM\nRoom 4 & 5"},
    {"MarkupIsEscaped",
     {"actions", "body", "body-markup"},
     {"default", "Open", "snooze", "Snooze for 5 minutes", "open", "Open", "dismiss", "Dismiss"},
     "14 January 2020 10:00 AM\nRoom 4 &amp; 5"},
};
INSTANTIATE_TEST_SUITE_P(Rows, NotifyCallTest, ::testing::ValuesIn(kCapabilityRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopNotificationsTest, TheActionsReachTheProgram) {
    StartServer({"actions", "body"});
    std::vector<std::string> opened;
    notifications_->OnOpenEvent = [&](const std::string& calendarName, const EventDetails& event) {
        opened.push_back(Named(calendarName, event));
    };
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> timers;
    // Takes the place of the real timer: the test reads the requested delay and later runs the
    // action itself, without waiting five minutes.
    notifications_->StartTimer = [&](QObject&, std::chrono::milliseconds time, std::function<void()> action) {
        timers.emplace_back(time, std::move(action));
    };

    ShowAndWait(); // id 41
    emit Server().ActionInvoked(41, "open");
    ASSERT_TRUE(WaitFor([&] { return !opened.empty(); }));
    EXPECT_EQ(opened, std::vector<std::string>{Named("Work", kEvent)});
    ASSERT_TRUE(WaitFor([&] { return Server().Closed == std::vector<uint>{41}; })) << "closed once answered";

    ShowAndWait(); // id 42
    emit Server().ActionInvoked(42, "dismiss");
    ASSERT_TRUE(WaitFor([&] { return Server().Closed == std::vector<uint>{41, 42}; }));

    ShowAndWait(); // id 43
    emit Server().ActionInvoked(43, "snooze");
    ASSERT_TRUE(WaitFor([&] { return timers.size() == 1; }));
    EXPECT_EQ(timers[0].first, std::chrono::minutes(5));
    // Running the stored action shows the event again, as a fourth call whose notification gets id
    // 44.
    timers[0].second();
    ASSERT_TRUE(WaitFor([&] { return Server().Calls.size() == 4 && shown_ == 4; })) << "back after the snooze";
    EXPECT_EQ(Server().Calls.back().summary, "Team <b>meeting</b>");
    // The default action, a click on the notification itself, opens the event just as the open
    // button does.
    emit Server().ActionInvoked(44, "default");
    ASSERT_TRUE(WaitFor([&] { return opened.size() == 2; }));
    EXPECT_EQ(opened[1], Named("Work", kEvent)) << "the calendar is still named after the snooze";

    // An action for a notification that is not the program's, or one already answered, does nothing.
    emit Server().ActionInvoked(7, "open");
    emit Server().ActionInvoked(41, "open");
    // That nothing happens cannot be awaited as a condition, so the loop runs for a fixed time
    // before the counts are checked.
    QTest::qWait(50);
    EXPECT_EQ(opened.size(), 2u);
    // One entry for each of the ids 41 to 44; the repeated action on 41 adds no second close.
    EXPECT_EQ(Server().Closed.size(), 4u);
}

// StartServer is deliberately not called, so the notification service has no owner on the bus.
// Show must then hand back the start, event and calendar name, enough for a caller to present the
// reminder another way.
TEST_F(DesktopNotificationsTest, WithoutAServerTheReminderComesBackUndelivered) {
    std::vector<std::pair<TDateTime, std::string>> undelivered;
    notifications_->OnUndelivered = [&](TDateTime start, const EventDetails& event, const std::string& calendarName) {
        undelivered.emplace_back(start, Named(calendarName, event));
    };
    notifications_->Show(kStart, kEvent, "Work");
    ASSERT_TRUE(WaitFor([&] { return !undelivered.empty(); }));
    EXPECT_EQ(undelivered[0].first, kStart);
    EXPECT_EQ(undelivered[0].second, Named("Work", kEvent));
    EXPECT_EQ(shown_, 0);
}

} // namespace
} // namespace pellmara
