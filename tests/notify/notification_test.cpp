/*
 * Drives reminder popups from the texts they hold to their life on screen and the picture they
 * draw. The fixture's manager asks a callback for its place and gets kCorner; Show then adds a
 * popup at the back of Popups(), and tests work it through its window, buttons and menus. Closing
 * hides the window at once, but the entry leaves Popups() only when the event loop runs, so tests
 * that count popups after a click process events first. Time is steered by replacing the manager's
 * Now and StartTimer hooks, and outcomes are read from the callbacks it calls. The table-driven
 * tests check the formatting and drawing functions without a manager.
 */
#include "fakes/recording_log.h"
#include "fakes/tablerows.h"
#include "notify/format_scope.h"
#include "notify/reminderpopups.h"
#include "settings/settings_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>

namespace pellmara {
namespace {

// The answer of the fixture's placing callback whatever the popup's size, so stacking distances
// can be measured from one fixed point.
const QPoint kCorner(1500, 960);

// Fills in only the two texts; a test that needs a location or a meeting link sets it on the
// result.
EventDetails Titled(std::string title, std::string description = {}) {
    EventDetails event;
    event.Title = std::move(title);
    event.Description = std::move(description);
    return event;
}

// One case per row. The name becomes the suffix of the generated test, so it has to be unique
// within the table and made of letters and digits.
struct DateRow {
    const char* name;
    FormatSettings settings;
    TDateTime start;
    const char* expected;
};

class PopupDateTest : public ::testing::TestWithParam<DateRow> {};

TEST_P(PopupDateTest, WritesDayMonthNameYearAndTime) {
    // The settings are passed in, so this result does not lean on a ScopedFormatSettings as the
    // fixture's tests do.
    EXPECT_EQ(PopupDateText(GetParam().start, GetParam().settings), GetParam().expected);
}

// The same two times run in both formats: 21:07 stays 21:07 in Russian and becomes 09:07 PM in
// English, with the leading zero kept. Midnight is the edge case of the 12-hour clock, written
// 12:00 AM and not 00:00 AM.
INSTANTIATE_TEST_SUITE_P(Rows, PopupDateTest,
                         ::testing::Values(DateRow{"RussianMorning", FormatSettings::Russian(),
                                                   EncodeDateTime(2021, 3, 5, 9, 7, 0), "5 марта 2021 09:07"},
                                           DateRow{"RussianEvening", FormatSettings::Russian(),
                                                   EncodeDateTime(2021, 3, 5, 21, 7, 0), "5 марта 2021 21:07"},
                                           DateRow{"EnglishMorning", FormatSettings::EnglishUnitedStates(),
                                                   EncodeDateTime(2021, 3, 5, 9, 7, 0), "5 March 2021 09:07 AM"},
                                           DateRow{"EnglishEvening", FormatSettings::EnglishUnitedStates(),
                                                   EncodeDateTime(2021, 3, 5, 21, 7, 0), "5 March 2021 09:07 PM"},
                                           DateRow{"EnglishMidnight", FormatSettings::EnglishUnitedStates(),
                                                   EncodeDateTime(2021, 12, 25, 0, 0, 0), "25 December 2021 12:00 AM"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TextsRow {
    const char* name;
    const char* title;
    const char* description; // as the provider gives it
    const char* shown;       // as the popup writes it
};

class PopupTextsTest : public ::testing::TestWithParam<TextsRow> {};

TEST(PopupDate, MonthNamesFollowTheChosenLanguage) {
    const TDateTime start = EncodeDateTime(2021, 3, 5, 9, 7, 0);
    EXPECT_EQ(PopupDateText(start, WithMonthNamesOf(FormatSettings::Russian(), "ru-ru")), "5 марта 2021 09:07");
    // Only the month name is exchanged: the time keeps the Russian 24-hour form, without an AM.
    EXPECT_EQ(PopupDateText(start, WithMonthNamesOf(FormatSettings::Russian(), "en-us")), "5 March 2021 09:07");
    // An unknown language leaves the month names of the given settings as they were.
    EXPECT_EQ(PopupDateText(start, WithMonthNamesOf(FormatSettings::Russian(), "xx-unknown")),
              PopupDateText(start, FormatSettings::Russian()));
}

TEST_P(PopupTextsTest, TakesSummaryAndDescriptionAsText) {
    EventDetails event = Titled(GetParam().title, GetParam().description);
    // Set apart from the description, so the checks show that the link is carried over unchanged
    // and does not slip into the shown text.
    event.MeetingLink = "https://meet.google.com/abc-defg-hij";
    const PopupTexts texts = PopupTextsOf(event);
    EXPECT_EQ(texts.Summary, GetParam().title);
    EXPECT_EQ(texts.Description, GetParam().shown);
    EXPECT_EQ(texts.MeetingLink, event.MeetingLink);
}

// In the HTML row the bold tag goes but its 4 stays, the image leaves nothing behind, the
// paragraph break becomes an empty line and the entity becomes a plain ampersand.
INSTANTIATE_TEST_SUITE_P(
    Rows, PopupTextsTest,
    ::testing::Values(TextsRow{"Both", "Team meeting", "Room 4", "Room 4"},
                      TextsRow{"NoDescription", "Team meeting", "", ""}, TextsRow{"NoSummary", "", "Room 4", "Room 4"},
                      TextsRow{"Cyrillic", "Планёрка", "Зал", "Зал"},
                      TextsRow{"HtmlDescription", "Review",
                               R"(<p>Room <b>4</b><img src="https://example.org/t.png"></p><p>2nd &amp; 3rd</p>)",
                               "Room 4\n\n2nd & 3rd"}),
    [](const auto& info) { return std::string(info.param.name); });

// The default skin, the popups of a manager placed at kCorner, English formats and texts.
class NotificationTest : public SettingsTest {
protected:
    // Counts windows on screen rather than entries: a snoozed popup, or one closed but not yet
    // released, is still in Popups() while hidden.
    static int Visible(const ReminderPopups& manager) {
        int count = 0;
        for (const auto& popup : manager.Popups()) {
            count += popup->Window().isVisible() ? 1 : 0;
        }
        return count;
    }
    // The click goes to the window itself, at a point in its own coordinates, and not to one of
    // its buttons.
    static void Click(PopupWindowKind& popup) {
        QTest::mouseClick(&popup.Window(), Qt::LeftButton, {}, QPoint(150, 50));
    }

    // The order of these members matters. They are built from top to bottom and destroyed in
    // reverse, so the English formats are in force before the rest exists and are restored last,
    // and the skin, the translations and placedSize_ outlive the manager that uses them.
    test::ScopedFormatSettings english_{FormatSettings::EnglishUnitedStates()};
    SettingsStore settings_{Locations()};
    Translations localization_{settings_};
    Skin skin_{PELLMARA_DEFAULT_SKIN};
    // The size the manager last handed to the placing callback, kept so that a test can compare it
    // with the skin's picture.
    QSize placedSize_;
    ReminderPopups manager_{skin_, localization_, [this](QSize size) {
                                placedSize_ = size;
                                return kCorner;
                            }};
};

TEST_F(NotificationTest, StartsWithTwentySecondsAndRefusesNegativeTimes) {
    EXPECT_EQ(manager_.DisplayTime(), 20000);
    // 1999990000 milliseconds is about 23 days, still within a 32-bit int. Tests use it to keep a
    // popup from running out while they look at it.
    manager_.SetDisplayTime(ReminderPopups::kProgramDisplayTime);
    EXPECT_EQ(manager_.DisplayTime(), 1999990000);
    // A refused value must leave the earlier one in force, which the next check confirms.
    EXPECT_THROW(manager_.SetDisplayTime(-1), std::invalid_argument);
    EXPECT_EQ(manager_.DisplayTime(), 1999990000);
}

TEST_F(NotificationTest, ShowsOnePopupWithTheEventTextsBesideThePanel) {
    manager_.SetDisplayTime(ReminderPopups::kProgramDisplayTime);
    const TDateTime start = EncodeDateTime(2020, 1, 14, 10, 0, 0);
    manager_.Show(start, Titled("Team meeting", "Room 4.12"));

    ASSERT_EQ(manager_.Popups().size(), 1u);
    const PopupWindowKind& popup = *manager_.Popups()[0];
    EXPECT_EQ(popup.Summary, "Team meeting");
    EXPECT_EQ(popup.Description, "Room 4.12");
    EXPECT_EQ(popup.Start, start);
    EXPECT_EQ(popup.DisplayTime, 1999990000);
    EXPECT_EQ(placedSize_, skin_.Notification.Image.size());
    EXPECT_EQ(popup.Bounds(), QRect(kCorner, skin_.Notification.Image.size()));
    EXPECT_TRUE(popup.Window().isVisible());
    EXPECT_TRUE(popup.Window().Timer.isActive());
    EXPECT_EQ(popup.Window().Timer.interval(), 1999990000);
    EXPECT_EQ(popup.Window().TargetAlpha(), 255);
}

TEST_F(NotificationTest, AlarmsOfOneTickStackUpwardsNewestNearestThePanelAndCloseUpWhenOneGoes) {
    manager_.SetDisplayTime(ReminderPopups::kProgramDisplayTime);
    for (const char* summary : {"First", "Second", "Third"}) {
        manager_.Show(EncodeDateTime(2020, 1, 14, 10, 0, 0), Titled(summary));
    }
    ASSERT_EQ(manager_.Popups().size(), 3u);
    // These references stay good through the click below because the release is queued. Once
    // events are processed the closed popup is gone and its reference must not be used; the other
    // two are held by pointer and do not move when the list shrinks.
    PopupWindowKind& first = *manager_.Popups()[0];
    PopupWindowKind& second = *manager_.Popups()[1];
    PopupWindowKind& third = *manager_.Popups()[2];
    // The distance between the top edges of neighbours. With three popups the newest lies 0 steps
    // from the corner, the second 1 step and the first 2 steps above it.
    const int step = first.Size().height() + ReminderPopups::kStackGap;
    EXPECT_EQ(third.Bounds().topLeft(), kCorner) << "the newest sits by the panel";
    EXPECT_EQ(second.Bounds().topLeft(), kCorner - QPoint(0, step));
    EXPECT_EQ(first.Bounds().topLeft(), kCorner - QPoint(0, 2 * step));
    EXPECT_EQ(Visible(manager_), 3);

    QTest::mouseClick(&third.CloseButton(), Qt::LeftButton);
    EXPECT_FALSE(third.Window().isVisible()) << "the close button hides the popup at once";
    EXPECT_EQ(second.Bounds().topLeft(), kCorner) << "the others move up to the panel";
    EXPECT_EQ(first.Bounds().topLeft(), kCorner - QPoint(0, step));
    QCoreApplication::processEvents();
    ASSERT_EQ(manager_.Popups().size(), 2u) << "the closed popup is released after the click was handled";

    Click(second); // anywhere else on it
    QCoreApplication::processEvents();
    ASSERT_EQ(manager_.Popups().size(), 1u);
    EXPECT_EQ(manager_.Popups()[0]->Summary, "First");
}

TEST_F(NotificationTest, ATopPanelStacksDownwards) {
    manager_.StackUpward = false;
    manager_.Show(EncodeDateTime(2020, 1, 14, 10, 0, 0), Titled("First"));
    manager_.Show(EncodeDateTime(2020, 1, 14, 10, 0, 0), Titled("Second"));
    const PopupWindowKind& first = *manager_.Popups()[0];
    // Screen y grows downwards, so the step is added here where the upward stack subtracts it.
    EXPECT_EQ(first.Bounds().topLeft(), kCorner + QPoint(0, first.Size().height() + ReminderPopups::kStackGap));
}

// Separators are left out, so a position in this list can differ from the position in
// menu.actions().
std::vector<std::string> MenuCaptions(const QMenu& menu) {
    std::vector<std::string> captions;
    for (const QAction* action : menu.actions()) {
        if (!action->isSeparator()) {
            captions.push_back(action->text().toStdString());
        }
    }
    return captions;
}

TEST_F(NotificationTest, ASnoozedPopupReturnsAsTheNewestAfterItsTime) {
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> timers;
    // Keeps the action instead of starting a timer. The test ends the snooze by calling the stored
    // action, so no real time has to pass.
    manager_.StartTimer = [&](QObject&, std::chrono::milliseconds time, std::function<void()> action) {
        timers.emplace_back(time, std::move(action));
    };
    int sounds = 0;
    manager_.OnReminderShown = [&sounds] { ++sounds; };
    manager_.SetDisplayTime(ReminderPopups::kProgramDisplayTime);
    manager_.Show(EncodeDateTime(2020, 1, 14, 10, 0, 0), Titled("Snoozed"));
    manager_.Show(EncodeDateTime(2020, 1, 14, 10, 0, 0), Titled("Other"));
    EXPECT_EQ(sounds, 2) << "each popup comes with its sound";
    PopupWindowKind& snoozed = *manager_.Popups()[0];

    QMenu* times = &snoozed.SnoozeMenu();
    // Index 2 is the third entry, after 5 and 10 minutes, hence the 15 minutes expected below.
    times->actions()[2]->trigger();
    EXPECT_FALSE(snoozed.Window().isVisible());
    // The display time must not run on while the popup is hidden, or it could expire before its
    // return.
    EXPECT_FALSE(snoozed.Window().Timer.isActive());
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0].first, std::chrono::minutes(15));
    // Gives a queued release the chance to run; a popup that was merely closed would be gone after
    // this.
    QCoreApplication::processEvents();
    ASSERT_EQ(manager_.Popups().size(), 2u) << "a snoozed popup is kept";

    EXPECT_EQ(sounds, 2) << "snoozing is silent";
    // Ends the snooze by hand. The list goes from Snoozed, Other to Other, Snoozed, so the
    // returning popup takes the corner and the other one moves a step up.
    timers[0].second();
    EXPECT_EQ(sounds, 3) << "its return is not";
    ASSERT_EQ(manager_.Popups().back().get(), &snoozed);
    EXPECT_TRUE(snoozed.Window().isVisible());
    EXPECT_TRUE(snoozed.Window().Timer.isActive());
    EXPECT_EQ(snoozed.Bounds().topLeft(), kCorner) << "back by the panel";
    EXPECT_EQ(manager_.Popups()[0]->Bounds().topLeft(),
              kCorner - QPoint(0, snoozed.Size().height() + ReminderPopups::kStackGap));
}

struct SnoozeMenuRow {
    const char* name;
    const char* language;
    TDateTime now; // the occurrence starts at 10:00
    std::vector<std::string> captions;
};

// The fixture already brings in the gtest base class, so the parameter comes through
// WithParamInterface; TestWithParam would add that base a second time.
class SnoozeMenuTest : public NotificationTest, public ::testing::WithParamInterface<SnoozeMenuRow> {};

TEST_P(SnoozeMenuTest, OffersTheTimesInTheLanguageAndTheStartUntilItHasCome) {
    // A language other than en-us gets its locale file copied into the test's home directory
    // before it is chosen; the English rows run on the translations as the fixture made them.
    if (std::string(GetParam().language) != "en-us") {
        Home().Write("data/locale/locale_" + std::string(GetParam().language) + ".json",
                     ReadFile(std::filesystem::path(PELLMARA_SEED_LOCALE_DIR) /
                              ("locale_" + std::string(GetParam().language) + ".json")));
        localization_.SetLanguage(GetParam().language);
    }
    TDateTime now = GetParam().now;
    // The hook reads the local variable by reference, so assigning to now later in the test moves
    // the manager's clock.
    manager_.Now = [&now] { return now; };
    manager_.Show(EncodeDateTime(2020, 1, 14, 10, 0, 0), Titled("Team meeting"));
    QMenu& times = manager_.Popups()[0]->SnoozeMenu();
    EXPECT_EQ(MenuCaptions(times), GetParam().captions);

    // The menu is made anew each time it opens: once the start has come, it is no longer offered.
    now = EncodeDateTime(2020, 1, 14, 10, 0, 0);
    // Emitting the signal by hand has the menu refilled without opening it on screen.
    emit times.aboutToShow();
    EXPECT_EQ(MenuCaptions(times).size(), std::size(kSnoozeTimes));
}

// The rows close in on the boundary: at 9:59:59 the start is still offered, at 10:00:00 it no
// longer is, and the fixed times stay in every row.
const SnoozeMenuRow kSnoozeMenuRows[] = {
    {"EnglishBeforeTheStart",
     "en-us",
     EncodeDateTime(2020, 1, 14, 9, 50, 0),
     {"5 minutes", "10 minutes", "15 minutes", "1 hour", "At start"}},
    {"EnglishAtTheStart",
     "en-us",
     EncodeDateTime(2020, 1, 14, 10, 0, 0),
     {"5 minutes", "10 minutes", "15 minutes", "1 hour"}},
    {"RussianBeforeTheStart",
     "ru-ru",
     EncodeDateTime(2020, 1, 14, 9, 59, 59),
     {"5 минут", "10 минут", "15 минут", "1 час", "К началу события"}},
    {"RussianAfterTheStart",
     "ru-ru",
     EncodeDateTime(2020, 1, 14, 10, 5, 0),
     {"5 минут", "10 минут", "15 минут", "1 час"}},
};
INSTANTIATE_TEST_SUITE_P(Rows, SnoozeMenuTest, ::testing::ValuesIn(kSnoozeMenuRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NotificationTest, TheSnoozeButtonOpensItsMenuUnderIt) {
    // Inside the screen, where nothing moves the menu to keep it whole.
    const QPoint place(100, 100);
    ReminderPopups manager(skin_, localization_, [place](QSize) { return place; });
    manager.Show(EncodeDateTime(2020, 1, 14, 10, 0, 0), Titled("Team meeting"));
    PopupWindowKind& popup = *manager.Popups()[0];
    QTest::mouseClick(&popup.SnoozeButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup.SnoozeMenu().isVisible(); }, 5000));
    // The button's geometry is relative to the popup, so the popup's place is added to get screen
    // coordinates. QRect's bottom is top + height - 1: a button at y 70 with height 20 would put
    // the menu at 89 below the popup's top.
    EXPECT_EQ(popup.SnoozeMenu().pos(), place + popup.SnoozeButton().geometry().bottomLeft());
    popup.SnoozeMenu().hide();
}

// Switched to, a popup takes Tab round Snooze, Open and Close, Enter presses the focused one and Escape closes it.
TEST_F(NotificationTest, TheKeyboardReachesEveryButtonAndEscapeCloses) {
    std::vector<std::string> dismissed;
    manager_.OnDismissReminder = [&](const std::string& id) { dismissed.push_back(id); };
    manager_.Show(EncodeDateTime(2020, 1, 14, 10, 0, 0), Titled("Team meeting"), ReminderPopups::kProgramDisplayTime,
                  "r1");
    PopupWindowKind& popup = *manager_.Popups()[0];
    popup.Window().activateWindow();
    // Without an active window there is no focus widget, and the loop below would have nothing to
    // send its keys to.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&popup.Window()));
    std::vector<QWidget*> order;
    // Four steps for three buttons: the last one shows that Tab wraps from Close back to Snooze.
    // The fourth Tab then leaves the focus on Open, so the keys below are sent to the Snooze
    // button by name.
    for (int step = 0; step < 4; ++step) {
        order.push_back(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(order, (std::vector<QWidget*>{&popup.SnoozeButton(), &popup.OpenButton(), &popup.CloseButton(),
                                            &popup.SnoozeButton()}));
    QTest::keyClick(&popup.SnoozeButton(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup.SnoozeMenu().isVisible(); }, 5000)) << "Enter pressed Snooze";
    popup.SnoozeMenu().hide();
    EXPECT_TRUE(popup.Window().isVisible());
    QTest::keyClick(&popup.SnoozeButton(), Qt::Key_Escape);
    EXPECT_FALSE(popup.Window().isVisible());
    // Exactly one id: opening and hiding the snooze menu did not count as a dismissal, Escape did.
    EXPECT_EQ(dismissed, std::vector<std::string>{"r1"});
}

// To a screen reader a popup is an alert named by the event's title, described by its time and description, holding
// its three buttons by name (a hidden Join button is invisible to it too).
TEST_F(NotificationTest, APopupIsAnAlertWithItsTitleTimeAndButtons) {
    manager_.Show(EncodeDateTime(2020, 1, 14, 10, 0, 0), Titled("Team meeting", "Room 4.12"));
    QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(&manager_.Popups()[0]->Window());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->role(), QAccessible::AlertMessage);
    EXPECT_EQ(alert->text(QAccessible::Name).toStdString(), "Team meeting");
    EXPECT_EQ(alert->text(QAccessible::Description).toStdString(), "14 January 2020 10:00 AM\nRoom 4.12");
    std::vector<std::string> buttons;
    for (int i = 0; i < alert->childCount(); ++i) {
        if (alert->child(i)->role() == QAccessible::Button && !alert->child(i)->state().invisible) {
            buttons.push_back(alert->child(i)->text(QAccessible::Name).toStdString());
        }
    }
    // This is the order of the child widgets, which differs from the order in which Tab visits
    // them.
    EXPECT_EQ(buttons, (std::vector<std::string>{"Close", "Open", "Snooze"}));
}

TEST_F(NotificationTest, SnoozingUntilTheStartBringsThePopupBackAtTheStart) {
    std::vector<std::chrono::milliseconds> times;
    // Notes only the delay and drops the action, so the popup stays hidden for the rest of the
    // test.
    manager_.StartTimer = [&](QObject&, std::chrono::milliseconds time, std::function<void()>) {
        times.push_back(time);
    };
    TDateTime now = EncodeDateTime(2020, 1, 14, 9, 50, 30);
    manager_.Now = [&now] { return now; };
    manager_.Show(EncodeDateTime(2020, 1, 14, 10, 0, 0), Titled("Team meeting"));
    QMenu& menu = manager_.Popups()[0]->SnoozeMenu();
    // Looked up by object name, which does not depend on the caption's language or on its place in
    // the menu.
    QAction* atStart = menu.findChild<QAction*>("snoozeAtStart");
    ASSERT_NE(atStart, nullptr);

    // The delay has to be worked out when the entry is chosen: 10:00 less 9:52 is 8 minutes, while
    // the time at which the popup was shown would give 9 and a half.
    now = EncodeDateTime(2020, 1, 14, 9, 52, 0); // the menu stayed open a while
    atStart->trigger();
    ASSERT_EQ(times.size(), 1u);
    EXPECT_EQ(times[0], std::chrono::minutes(8));
    EXPECT_FALSE(manager_.Popups()[0]->Window().isVisible());
}

TEST_F(NotificationTest, OpenAsksForTheDetailsWithTheCalendarAndEventAndClosesThePopup) {
    std::vector<std::string> opened;
    manager_.OnOpenEvent = [&](const std::string& calendarName, const EventDetails& event) {
        opened.push_back(calendarName + " " + event.Title + " " + event.Location);
    };
    EventDetails text = Titled("Team meeting");
    text.Location = "Room 4";
    // No display time of its own, r1 as the reminder's id, no listed events, and Work as the
    // calendar name that OnOpenEvent must hand back.
    manager_.Show(EncodeDateTime(2020, 1, 14, 10, 0, 0), text, std::nullopt, "r1", {}, "Work");
    PopupWindowKind& popup = *manager_.Popups()[0];
    EXPECT_EQ(popup.OpenButton().text().toStdString(), "Open");
    QTest::mouseClick(&popup.OpenButton(), Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<std::string>{"Work Team meeting Room 4"}) << "the whole event, for its details";
    EXPECT_FALSE(popup.Window().isVisible());
}

TEST_F(NotificationTest, JoinOpensTheMeetingOfAnEventThatHasOneAndClosesThePopup) {
    EventDetails review = Titled("Review", "<p>Call: https://zoom.us/j/987654321</p>");
    review.MeetingLink = "https://zoom.us/j/987654321";
    std::vector<std::string> joined;
    manager_.OnJoinMeeting = [&](const std::string& link) { joined.push_back(link); };
    manager_.Show(EncodeDateTime(2020, 1, 14, 10, 0, 0), Titled("Lunch"));
    // Without a meeting link the button still exists but is hidden, so JoinButton() can be called
    // on either popup.
    EXPECT_FALSE(manager_.Popups()[0]->JoinButton().isVisible());
    manager_.Show(EncodeDateTime(2020, 1, 14, 10, 0, 0), review);
    PopupWindowKind& popup = *manager_.Popups()[1];
    ASSERT_TRUE(popup.JoinButton().isVisible());
    EXPECT_EQ(popup.JoinButton().text().toStdString(), "Join");
    // Beside the other buttons, inside the popup.
    EXPECT_LT(popup.JoinButton().geometry().right(), popup.SnoozeButton().geometry().left());
    EXPECT_GE(popup.JoinButton().geometry().left(), 0);
    QTest::mouseClick(&popup.JoinButton(), Qt::LeftButton);
    EXPECT_EQ(joined, std::vector<std::string>{"https://zoom.us/j/987654321"});
    EXPECT_FALSE(popup.Window().isVisible());
}

// A digest's Open offers the events it lists, under the button; each opens its own, and the digest stays for the
// others.
TEST_F(NotificationTest, ADigestOpensEachEventItLists) {
    const QPoint place(100, 100);
    ReminderPopups manager(skin_, localization_, [place](QSize) { return place; });
    std::vector<std::string> opened;
    // Writes to the same list as the entries' own actions, so if Open also reported the digest
    // itself, its title would turn up among the opened events.
    manager.OnOpenEvent = [&](const std::string&, const EventDetails& event) { opened.push_back(event.Title); };
    std::vector<ListedEvent> listed;
    for (const char* title : {"Stand-up", "Review", "Lunch", "Retro"}) {
        listed.push_back({title, [&opened, title] { opened.emplace_back(title); }});
    }
    manager.Show(EncodeDateTime(2020, 1, 14, 10, 0, 0), Titled("4 missed reminders", "Stand-up, Review, Lunch, Retro"),
                 std::nullopt, {}, std::move(listed));
    PopupWindowKind& popup = *manager.Popups()[0];
    QTest::mouseClick(&popup.OpenButton(), Qt::LeftButton);
    QMenu& menu = popup.ListedMenu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, 5000));
    EXPECT_EQ(menu.pos(), place + popup.OpenButton().geometry().bottomLeft());
    std::vector<std::string> captions;
    for (QAction* action : menu.actions()) {
        captions.push_back(action->text().toStdString());
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"Stand-up", "Review", "Lunch", "Retro"}));
    menu.actions()[1]->trigger();
    menu.actions()[3]->trigger();
    menu.hide();
    EXPECT_EQ(opened, (std::vector<std::string>{"Review", "Retro"})) << "the digest's own text is no event";
    EXPECT_TRUE(popup.Window().isVisible());
}

TEST_F(NotificationTest, ThePopupIsOpaqueAndItsTransparentCornersTakeNoClicks) {
    const QImage& picture = skin_.Notification.Image;
    // If the skin's picture had no transparent corner, the check of the mask below would say
    // nothing about the popup.
    ASSERT_EQ(qAlpha(picture.pixel(0, 0)), 0) << "rounded corners";
    EXPECT_EQ(qAlpha(picture.pixel(picture.width() / 2, picture.height() / 2)), 255);
    manager_.Show(EncodeDateTime(2020, 1, 14, 10, 0, 0), Titled("Team meeting"));
    const QRegion shape = manager_.Popups()[0]->Window().mask();
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
    EXPECT_TRUE(shape.contains(QPoint(picture.width() / 2, picture.height() / 2)));
}

TEST_F(NotificationTest, ThePopupIsReleasedWhenItsDisplayTimeRunsOut) {
    manager_.SetDisplayTime(30);
    manager_.Show(EncodeDateTime(2020, 1, 14, 10, 0, 0), Titled("Team meeting"));
    ASSERT_EQ(manager_.Popups().size(), 1u);
    // Good only until the wait below, which ends with the popup destroyed.
    const PopupWindow* window = &manager_.Popups()[0]->Window();
    EXPECT_TRUE(window->isVisible());

    EXPECT_TRUE(QTest::qWaitFor([this] { return manager_.Popups().empty(); }, 10000));
}

TEST_F(NotificationTest, PopupsStillShownOrPendingGoWithTheManager) {
    // A manager of the test's own, so that it can be destroyed while one popup is still shown and
    // the release of another is still queued.
    auto manager = std::make_unique<ReminderPopups>(skin_, localization_, [](QSize) { return kCorner; });
    manager->SetDisplayTime(ReminderPopups::kProgramDisplayTime);
    manager->Show(EncodeDateTime(2020, 1, 14, 10, 0, 0), Titled("Shown"));
    manager->Show(EncodeDateTime(2020, 1, 14, 10, 0, 0), Titled("Clicked"));
    Click(*manager->Popups()[1]);
    manager.reset();
    // The release queued by the click must not reach the destroyed manager.
    QCoreApplication::processEvents();
}

// Whether the picture differs from the background anywhere in the rows top..top+height.
bool BandChanged(const QImage& picture, const QImage& background, int top, int height) {
    // The band is cut to the picture and its end row is left out: top 60 and height 50 in a
    // picture 100 rows high compares rows 60 to 99. A band without rows counts as unchanged. The
    // background must be at least as large as the picture.
    for (int y = std::max(top, 0); y < std::min(top + height, picture.height()); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) != background.pixel(x, y)) {
                return true;
            }
        }
    }
    return false;
}

struct PictureRow {
    const char* name;
    PopupTexts texts;
    const char* date;
};

class PopupPictureTest : public ::testing::TestWithParam<PictureRow> {
protected:
    Skin skin_{PELLMARA_DEFAULT_SKIN};
};

TEST_P(PopupPictureTest, EachLineIsDrawnInItsOwnBandOverTheBackground) {
    const PopupStyle& notification = skin_.Notification;
    // Premultiplying can round the colours of half-transparent pixels, so the background is
    // compared in that form and not as it was loaded.
    const QImage background = notification.Image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage picture = BuildPopupPicture(notification, GetParam().texts, GetParam().date);
    ASSERT_EQ(picture.size(), background.size());

    // The bands of the default skin's lines do not overlap: title from 14, description from 40, date from 68.
    const SkinFont& title = notification.Title.Font;
    const SkinFont& description = notification.Description.Font;
    const SkinFont& time = notification.Time.Font;
    // Each check works both ways: a given text must change its band and an empty one must leave it
    // alone. For DescriptionOnly, rows 14 to 39 stay as they were, 40 to 67 change, and those from
    // 68 down stay.
    EXPECT_EQ(BandChanged(picture, background, title.Y, description.Y - title.Y), !GetParam().texts.Summary.empty());
    EXPECT_EQ(BandChanged(picture, background, description.Y, time.Y - description.Y),
              !GetParam().texts.Description.empty());
    EXPECT_EQ(BandChanged(picture, background, time.Y, picture.height() - time.Y), *GetParam().date != '\0');
    EXPECT_FALSE(BandChanged(picture, background, 0, title.Y)) << "nothing is drawn above the title";
}

INSTANTIATE_TEST_SUITE_P(Rows, PopupPictureTest,
                         ::testing::Values(PictureRow{"TitleOnly", {"Team meeting", ""}, ""},
                                           PictureRow{"DescriptionOnly", {"", "Room 4.12"}, ""},
                                           PictureRow{"DateOnly", {"", ""}, "14 January 2020 10:00 AM"},
                                           PictureRow{"All", {"Team meeting", "Room 4.12"}, "14 January 2020 10:00"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PopupPicture, ALongDescriptionStaysInsideItsBox) {
    const Skin skin(PELLMARA_DEFAULT_SKIN);
    const PopupStyle& notification = skin.Notification;
    const QImage background = notification.Image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // One run of wide letters with no space to wrap at, the hardest case for keeping to the box's
    // width.
    const std::string longText(400, 'W');
    const QImage picture = BuildPopupPicture(notification, {"", longText + "\nsecond line"}, "");
    const SkinFont& font = notification.Description.Font;
    // The full-height strip from the box's right edge to the picture's. With X 20, width 200 and a
    // picture 300 wide it would start at 220 and be 80 wide.
    const QImage rightOfBox =
        picture.copy(font.X + font.Width, 0, picture.width() - font.X - font.Width, picture.height());
    // A copied image starts again at 0,0, so its rectangle is moved back to where the strip was
    // cut.
    const QImage backgroundRight = background.copy(rightOfBox.rect().translated(font.X + font.Width, 0));
    EXPECT_EQ(rightOfBox, backgroundRight);
    // Guards the check above, which would also pass if no text had been drawn at all.
    EXPECT_TRUE(BandChanged(picture, background, font.Y, kDescriptionBoxHeight));
}

} // namespace
} // namespace pellmara
