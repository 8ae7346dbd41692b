/*
 * Checks the event details window from JSON text to the widgets on screen: fields, caption,
 * translation, alarm panels, links, keyboard use and accessibility. Most tests parse an event into
 * EventDetails, put it in a window through the fixture's Open and read the child widgets by object
 * name. Others go through EventDetailsWindows, which owns the windows it shows, passes them its
 * URL opener and releases them after they close. The expected texts rely on the fixture's English
 * (United States) formats and on a process time zone of +01:00 in January.
 */
#include "fakes/tablerows.h"
#include "model/jsonevent.h"
#include "notify/eventdetailswindows.h"
#include "notify/format_scope.h"
#include "notify/url_recorder.h"
#include "settings/settings_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace pellmara {
namespace {

// An event as the Google provider reads it.
const std::string kTeamMeeting = R"({
    "kind": "calendar#event", "id": "abc123", "status": "confirmed",
    "htmlLink": "https://www.google.com/calendar/event?eid=YWJjMTIz",
    "summary": "Team meeting", "location": "Room 4.12",
    "description": "Agenda:\n1. Release\n2. Holidays",
    "start": {"dateTime": "2020-01-14T10:00:00+01:00"}, "end": {"dateTime": "2020-01-14T11:30:00+01:00"},
    "iCalUID": "abc123@google.com", "transparency": "opaque",
    "reminders": {"useDefault": false, "overrides": [{"method": "popup", "minutes": 10}]}
})";

// What the provider gives the windows of an event read from its text.
EventDetails Details(const std::string& eventText) {
    return DetailsOf(JsonEvent(eventText));
}

// Holds the settings and translations a window needs and offers helpers to open one and look
// inside it. Windows take the translations by reference, so a test must not let a window outlive
// the fixture.
class EventFormTest : public SettingsTest {
protected:
    // findChild searches the whole widget tree and matches name and type together, so a widget
    // that was renamed or given another class is reported under the name that was asked for.
    template <typename T> static T* Find(const QWidget& window, const char* name) {
        T* child = window.findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    static std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

    // The window gets its event but is not shown. Fields can be read at once; tests that depend on
    // visibility, focus or a change of language call show() themselves.
    std::unique_ptr<EventDetailsWindow> Open(const EventDetails& event) {
        auto window = std::make_unique<EventDetailsWindow>(*localization_);
        window->SetEvent("Work", event);
        return window;
    }
    std::unique_ptr<EventDetailsWindow> Open(const std::string& eventText) { return Open(Details(eventText)); }

    // The translations are built from the settings object, so the settings must come first here
    // and are destroyed last.
    test::ScopedFormatSettings english_{FormatSettings::EnglishUnitedStates()};
    std::unique_ptr<SettingsStore> settings_ = std::make_unique<SettingsStore>(Locations());
    std::unique_ptr<Translations> localization_ = std::make_unique<Translations>(*settings_);
};

TEST_F(EventFormTest, TeamMeetingFillsTheFieldsAndTheCaption) {
    const auto window = Open(kTeamMeeting);
    window->show();

    // The date in brackets is the start date in the short format of the fixture's settings, month
    // first.
    EXPECT_EQ(window->windowTitle().toStdString(), "Event [01/14/2020] Team meeting");
    EXPECT_EQ(Text(Find<QLineEdit>(*window, "edEventSummary")), "Team meeting");
    EXPECT_EQ(Text(Find<QLineEdit>(*window, "edEventLocation")), "Room 4.12");
    EXPECT_EQ(Text(Find<QLineEdit>(*window, "edEventStart")), "01/14/2020");
    // The event says 10:00 at +01:00 and the window shows local time, so this reads 10:00 only
    // where the process runs at that offset in January.
    EXPECT_EQ(Find<QComboBox>(*window, "cbStartTime")->currentText().toStdString(), "10:00:00 AM");
    EXPECT_EQ(Text(Find<QLineEdit>(*window, "edEventEnd")), "01/14/2020");
    EXPECT_EQ(Find<QComboBox>(*window, "cbEndTime")->currentText().toStdString(), "11:30:00 AM");
    EXPECT_EQ(Find<QTextBrowser>(*window, "memEventDescription")->toPlainText().toStdString(),
              "Agenda:\n1. Release\n2. Holidays");
    EXPECT_EQ(Find<QLabel>(*window, "lblCalendarID")->text().toStdString(), "Work");
    EXPECT_TRUE(Find<QCheckBox>(*window, "chbEventBusy")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(*window, "chbEventAllDay")->isChecked());
    EXPECT_EQ(window->EventUrl(), QUrl("https://www.google.com/calendar/event?eid=YWJjMTIz"));
    // The fields only display, so the focus belongs on the Close button, whose object name is
    // btnCancel.
    EXPECT_EQ(window->focusWidget(), Find<QPushButton>(*window, "btnCancel")) << "the one thing to do";
}

TEST_F(EventFormTest, TheProvidersDetailsShowTheSameEvent) {
    // The provider answers GetEvent from the events it holds.
    JsonEventList held;
    // The list takes ownership of the event and finds it by the "id" member of its JSON, here
    // abc123.
    held.Add(std::make_unique<JsonEvent>(kTeamMeeting));
    const std::optional<EventDetails> details = held.GetEventDetails("abc123");
    ASSERT_TRUE(details);
    const auto window = Open(*details);
    EXPECT_EQ(window->windowTitle().toStdString(), "Event [01/14/2020] Team meeting");
    EXPECT_EQ(Find<QComboBox>(*window, "cbEndTime")->currentText().toStdString(), "11:30:00 AM");
    EXPECT_EQ(Text(Find<QLineEdit>(*window, "edEventLocation")), "Room 4.12");
    EXPECT_TRUE(Find<QCheckBox>(*window, "chbEventBusy")->isChecked());
    // The window was never shown, so isVisible() would be false for every child. isHidden() tells
    // whether the panel itself was hidden.
    EXPECT_FALSE(Find<QFrame>(*window, "pnlAlarm1")->isHidden());
    EXPECT_EQ(Find<QLabel>(*window, "lblAlarm1")->text().toStdString(), "10 minutes before the start");
    EXPECT_EQ(window->EventUrl(), QUrl("https://www.google.com/calendar/event?eid=YWJjMTIz"));
}

TEST_F(EventFormTest, ShowingTranslatesTheCaptionsFromTheEventFormTexts) {
    // These texts are the built-in English ones. Some captions end in a colon and a space, which
    // the later comparisons must keep.
    const auto window = Open(kTeamMeeting);
    window->show();
    EXPECT_EQ(Find<QLabel>(*window, "lblEventSummary")->text().toStdString(), "Summary: ");
    EXPECT_EQ(Find<QLabel>(*window, "lblEventLocation")->text().toStdString(), "Location: ");
    EXPECT_EQ(Find<QLabel>(*window, "lblEventStart")->text().toStdString(), "Start time");
    EXPECT_EQ(Find<QLabel>(*window, "lblEventEnd")->text().toStdString(), "End time");
    EXPECT_EQ(Find<QCheckBox>(*window, "chbEventAllDay")->text().toStdString(), "All day event");
    EXPECT_EQ(Find<QCheckBox>(*window, "chbEventBusy")->text().toStdString(), "Mark time as busy");
    EXPECT_EQ(Find<QPushButton>(*window, "btnCancel")->text().toStdString(), "Close");
    EXPECT_EQ(Find<QLabel>(*window, "lblEventURL")->text().toStdString(), "URL:");
    const auto* pages = Find<QTabWidget>(*window, "pgcEvent");
    ASSERT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->tabText(0).toStdString(), "Event");
    EXPECT_EQ(pages->tabText(1).toStdString(), "Alarm");

    // A language switched while the window is hidden reaches it the next time it is shown; the caption stays.
    window->hide();
    // The locale names only a few texts on purpose: a caption without an entry, such as
    // lblEventLocation, must keep its English text. The Close button takes its text from the key
    // btnClose although the widget is called btnCancel, and tbsEventAlarm names the second tab.
    Home().Write("data/locale/locale_de-de.json", R"({"id": "de-de", "translate": {"event": "Termin",
        "EventForm": {"lblEventSummary": "Titel: ", "tbsEventAlarm": "Erinnerung", "btnClose": "Schließen",
                      "edEventUrl": "Im Browser öffnen"}}})");
    // Changing the language does not touch a hidden window; the new texts are applied by the
    // show() that follows.
    localization_->SetLanguage("de-de");
    window->show();
    EXPECT_EQ(Find<QLabel>(*window, "lblEventSummary")->text().toStdString(), "Titel: ");
    EXPECT_EQ(Find<QLabel>(*window, "lblEventLocation")->text().toStdString(), "Location: ");
    EXPECT_EQ(pages->tabText(1).toStdString(), "Erinnerung");
    EXPECT_EQ(Find<QPushButton>(*window, "btnCancel")->text().toStdString(), "Schließen");
    EXPECT_TRUE(Find<QLabel>(*window, "edEventUrl")->text().contains("Im Browser öffnen"));
    // The locale translates "event" as "Termin", but the caption was composed when the event was
    // set and showing the window does not compose it again.
    EXPECT_EQ(window->windowTitle().toStdString(), "Event [01/14/2020] Team meeting");
}

// The member text starts with its own comma, so an empty string leaves the member out and the JSON
// is still valid.
struct BusyRow {
    const char* name;
    const char* transparencyMember;
    bool busy;
};

class BusyBoxTest : public EventFormTest, public ::testing::WithParamInterface<BusyRow> {};

TEST_P(BusyBoxTest, FollowsTheTransparency) {
    // The pieces join to {"summary": "Lunch", "transparency": "transparent"} for the first row.
    const auto window = Open(std::string(R"({"summary": "Lunch")") + GetParam().transparencyMember + "}");
    EXPECT_EQ(Find<QCheckBox>(*window, "chbEventBusy")->isChecked(), GetParam().busy);
}

// A missing transparency counts as busy, as it does in iCalendar, where OPAQUE is the default.
INSTANTIATE_TEST_SUITE_P(Rows, BusyBoxTest,
                         ::testing::Values(BusyRow{"Transparent", R"(, "transparency": "transparent")", false},
                                           BusyRow{"Opaque", R"(, "transparency": "opaque")", true},
                                           BusyRow{"NoValue", "", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Google's end of an all-day event is the day after its last; the window shows the last day, and dates only.
TEST_F(EventFormTest, AllDayEventShowsItsFirstAndLastDayTicksTheBoxAndNoTimes) {
    const std::string holiday =
        R"({"summary": "Holiday", "start": {"date": "2020-01-15"}, "end": {"date": "2020-01-18"}})";
    const auto window = Open(holiday);
    EXPECT_EQ(Text(Find<QLineEdit>(*window, "edEventStart")), "01/15/2020");
    // The end date 2020-01-18 is exclusive, so one day is taken off and the field shows the 17th.
    EXPECT_EQ(Text(Find<QLineEdit>(*window, "edEventEnd")), "01/17/2020");
    auto* startTime = Find<QComboBox>(*window, "cbStartTime");
    auto* endTime = Find<QComboBox>(*window, "cbEndTime");
    // The boxes must be empty, not show midnight, which would look like a real start time.
    EXPECT_EQ(startTime->currentText().toStdString(), "");
    EXPECT_EQ(endTime->currentText().toStdString(), "");
    EXPECT_TRUE(Find<QCheckBox>(*window, "chbEventAllDay")->isChecked());
    EXPECT_FALSE(startTime->isEnabled());
    EXPECT_FALSE(endTime->isEnabled());
}

// What GetEvent answers for one occurrence of a series: the series at that occurrence's start.
TEST_F(EventFormTest, AnOccurrenceOfASeriesShowsItsOwnDate) {
    // The series lasts one day and 15 minutes, so the occurrence at 2 March 09:00 must end on 3
    // March at 09:15. An end computed on the start date alone, or taken from the series itself,
    // would fail here.
    const JsonEvent series(std::string(R"({"summary": "Stand-up", "recurrence": ["RRULE:FREQ=DAILY"],
        "start": {"dateTime": "2020-01-14T09:00:00+01:00", "timeZone": "Europe/Berlin"},
        "end": {"dateTime": "2020-01-15T09:15:00+01:00", "timeZone": "Europe/Berlin"}})"));
    const auto window = Open(DetailsOf(series, EncodeDateTime(2020, 3, 2, 9, 0, 0)));
    EXPECT_EQ(window->windowTitle().toStdString(), "Event [03/02/2020] Stand-up");
    EXPECT_EQ(Text(Find<QLineEdit>(*window, "edEventStart")), "03/02/2020");
    EXPECT_EQ(Find<QComboBox>(*window, "cbStartTime")->currentText().toStdString(), "09:00:00 AM");
    EXPECT_EQ(Text(Find<QLineEdit>(*window, "edEventEnd")), "03/03/2020");
    EXPECT_EQ(Find<QComboBox>(*window, "cbEndTime")->currentText().toStdString(), "09:15:00 AM");
    EXPECT_FALSE(Find<QCheckBox>(*window, "chbEventAllDay")->isChecked());

    // For an all-day series the length is one day: the occurrence of 1 June 2020 ends,
    // exclusively, on 2 June, so both fields show 1 June.
    const JsonEvent birthday(std::string(R"({"summary": "Birthday", "recurrence": ["RRULE:FREQ=YEARLY"],
        "start": {"date": "2019-06-01"}, "end": {"date": "2019-06-02"}})"));
    const auto day = Open(DetailsOf(birthday, EncodeDate(2020, 6, 1)));
    EXPECT_EQ(Text(Find<QLineEdit>(*day, "edEventStart")), "06/01/2020");
    EXPECT_EQ(Text(Find<QLineEdit>(*day, "edEventEnd")), "06/01/2020");
    EXPECT_TRUE(Find<QCheckBox>(*day, "chbEventAllDay")->isChecked());
}

TEST_F(EventFormTest, EventWithoutTimesShowsEmptyDateFieldsAndACaptionWithoutDate) {
    // With neither start nor end the fields stay empty instead of showing a zero date, and the
    // caption leaves out the brackets along with the date.
    const auto window = Open(R"({"summary": "Someday"})");
    EXPECT_EQ(Text(Find<QLineEdit>(*window, "edEventStart")), "");
    EXPECT_EQ(Find<QComboBox>(*window, "cbStartTime")->currentText().toStdString(), "");
    EXPECT_EQ(Text(Find<QLineEdit>(*window, "edEventEnd")), "");
    EXPECT_EQ(Find<QComboBox>(*window, "cbEndTime")->currentText().toStdString(), "");
    EXPECT_EQ(window->windowTitle().toStdString(), "Event Someday");
}

// The minutes become popup overrides in this order, and the panels must list them in the same
// order.
struct AlarmRow {
    const char* name;
    std::vector<int> minutes;
};

class AlarmPageTest : public EventFormTest, public ::testing::WithParamInterface<AlarmRow> {};

TEST_P(AlarmPageTest, ShowsOnePanelPerReminderUpToFive) {
    // Joins the overrides with commas: {10, 1440} gives two objects with one comma between them,
    // and an empty row leaves an empty array, meaning no reminders at all.
    std::string overrides;
    for (const int minutes : GetParam().minutes) {
        overrides += (overrides.empty() ? "" : ",") + std::string(R"({"method": "popup", "minutes": )") +
                     std::to_string(minutes) + "}";
    }
    const auto window =
        Open(R"({"summary": "Call", "reminders": {"useDefault": false, "overrides": [)" + overrides + "]}}");
    window->show();
    // The window has a fixed number of panels. With seven reminders the first kAlarmPanelCount are
    // expected and the rest are not listed.
    const std::size_t shown = std::min<std::size_t>(GetParam().minutes.size(), kAlarmPanelCount);
    for (std::size_t k = 0; k < kAlarmPanelCount; ++k) {
        // Panel names count from 1 while the index counts from 0: k = 0 looks at pnlAlarm1 and
        // lblAlarm1.
        const std::string number = std::to_string(k + 1);
        const auto* panel = Find<QFrame>(*window, ("pnlAlarm" + number).c_str());
        const auto* label = Find<QLabel>(*window, ("lblAlarm" + number).c_str());
        EXPECT_EQ(!panel->isHidden(), k < shown) << "panel " << number;
        // The label of a hidden panel is not checked, and minutes[k] may not exist for it.
        if (k < shown) {
            EXPECT_EQ(label->text().toStdString(), std::to_string(GetParam().minutes[k]) + " minutes before the start");
        }
    }
}

// The expected texts are those of the visible panels from top to bottom, or the single text of the
// label that says there are no reminders.
struct DefaultAlarmRow {
    const char* name;
    const char* reminders; // the event's "reminders" member, or empty for none
    std::vector<std::string> expected;
};

class DefaultAlarmTest : public EventFormTest, public ::testing::WithParamInterface<DefaultAlarmRow> {};

// The provider adds the calendar's reminders (a popup and an email); the window lists them for an event that keeps
// them.
TEST_P(DefaultAlarmTest, EventsKeepingTheCalendarsRemindersListThem) {
    std::string text = R"({"summary": "Call")";
    // An empty string leaves the whole member out, which is a different case from a member that
    // says useDefault is false.
    if (*GetParam().reminders != '\0') {
        text += std::string(R"(, "reminders": )") + GetParam().reminders;
    }
    EventDetails event = Details(text + "}");
    // Set by hand because no provider runs here. The values are minutes before the start, and 1440
    // is one day.
    event.CalendarReminders = {30, 1440};
    EventDetailsWindows windows(*localization_);
    // The window belongs to the EventDetailsWindows object; the pointer is only good while that
    // object still holds it.
    EventDetailsWindow* window = &windows.Show("Work", event);
    std::vector<std::string> shown;
    for (std::size_t k = 0; k < kAlarmPanelCount; ++k) {
        const std::string number = std::to_string(k + 1);
        if (!Find<QFrame>(*window, ("pnlAlarm" + number).c_str())->isHidden()) {
            shown.push_back(Find<QLabel>(*window, ("lblAlarm" + number).c_str())->text().toStdString());
        }
    }
    // The label is added to the list only when no panel is visible, so one comparison covers both
    // kinds of result. A label shown next to visible panels would not be noticed here.
    if (shown.empty() && !Find<QLabel>(*window, "lblNoAlarm")->isHidden()) {
        shown.push_back(Find<QLabel>(*window, "lblNoAlarm")->text().toStdString());
    }
    EXPECT_EQ(shown, GetParam().expected);
    window->close();
}

// An event without a reminders member behaves like one with useDefault true. The suffix "(calendar
// default)" marks reminders that come from the calendar; an event with its own list shows neither
// that suffix nor the 30 and 1440. Negative minutes lie after the start, so -2 reads as 2 minutes
// after it, without the sign.
INSTANTIATE_TEST_SUITE_P(
    Rows, DefaultAlarmTest,
    ::testing::Values(DefaultAlarmRow{"UseDefault",
                                      R"({"useDefault": true})",
                                      {"30 minutes before the start (calendar default)",
                                       "1440 minutes before the start (calendar default)"}},
                      DefaultAlarmRow{"NoRemindersMember",
                                      "",
                                      {"30 minutes before the start (calendar default)",
                                       "1440 minutes before the start (calendar default)"}},
                      DefaultAlarmRow{"OwnReminders",
                                      R"({"useDefault": false, "overrides": [{"method": "popup", "minutes": 5}]})",
                                      {"5 minutes before the start"}},
                      DefaultAlarmRow{"AfterTheStart",
                                      R"({"useDefault": false, "overrides": [{"method": "popup", "minutes": -2}]})",
                                      {"2 minutes after the start"}},
                      DefaultAlarmRow{"NoneAtAll", R"({"useDefault": false, "overrides": []})", {"No reminders"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EventFormTest, EscapeClosesTheWindowAndNothingLooksEditable) {
    const auto window = Open(R"({"summary": "Call"})");
    // The signal is recorded as well as the visibility, since a window that was merely hidden
    // would also stop being visible.
    bool closed = false;
    QObject::connect(window.get(), &EventDetailsWindow::Closed, [&] { closed = true; });
    window->show();
    // A line edit without its frame looks like plain text, so nobody tries to type into it.
    EXPECT_FALSE(Find<QLineEdit>(*window, "edEventSummary")->hasFrame());
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(window->isVisible());
}

// Every field of the details window reads with its label; a time box, whose name is its time, is described so.
TEST_F(EventFormTest, EveryFieldIsLabelled) {
    const auto window = Open(kTeamMeeting);
    window->show();
    // Each entry names the widget, which of its accessible texts carries the label, and that
    // label. The captions drop surrounding spaces in the comparison, so "Summary: " is expected as
    // "Summary:".
    const std::vector<std::tuple<const char*, QAccessible::Text, std::string>> fields = {
        {"edEventSummary", QAccessible::Name, "Summary:"},
        {"edEventLocation", QAccessible::Name, "Location:"},
        {"edEventStart", QAccessible::Name, "Start time"},
        {"cbStartTime", QAccessible::Description, "Start time"},
        {"edEventEnd", QAccessible::Name, "End time"},
        {"cbEndTime", QAccessible::Description, "End time"},
        {"memEventDescription", QAccessible::Name, "Description"}};
    for (const auto& [field, text, label] : fields) {
        // Asking Qt for the interface gives what a screen reader would get; Qt owns the object, so
        // nothing is deleted here.
        QAccessibleInterface* control = QAccessible::queryAccessibleInterface(Find<QWidget>(*window, field));
        ASSERT_NE(control, nullptr) << field;
        EXPECT_EQ(control->text(text).trimmed().toStdString(), label) << field;
    }
}

// Ctrl+Tab turns the pages forward and Ctrl+Shift+Tab back, round at either end, with the focus on Close.
TEST_F(EventFormTest, CtrlTabTurnsThePagesFromWhereverTheFocusIs) {
    const auto window = Open(kTeamMeeting);
    window->show();
    window->activateWindow();
    // QApplication::focusWidget() answers for the active window only, so without this wait it
    // could still be null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QWidget* focus = QApplication::focusWidget();
    ASSERT_EQ(focus, Find<QPushButton>(*window, "btnCancel"));
    QTabWidget* pages = Find<QTabWidget>(*window, "pgcEvent");
    // There are two pages. From page 0, Ctrl+Tab goes to 1 and then wraps to 0; Ctrl+Shift+Tab
    // from 0 wraps backwards to 1.
    const std::vector<std::pair<Qt::KeyboardModifiers, int>> steps = {
        {Qt::ControlModifier, 1}, {Qt::ControlModifier, 0}, {Qt::ControlModifier | Qt::ShiftModifier, 1}};
    for (const auto& [modifiers, page] : steps) {
        // Qt reports Shift+Tab as Key_Backtab, so the backward step has to send that key together
        // with the modifiers. The keys go to the focused button, not to the tab widget, to show
        // that the shortcut works from there.
        QTest::keyClick(focus, modifiers.testFlag(Qt::ShiftModifier) ? Qt::Key_Backtab : Qt::Key_Tab, modifiers);
        EXPECT_EQ(pages->currentIndex(), page);
    }
    EXPECT_EQ(QApplication::focusWidget(), focus) << "the focus stays";
}

// Covers no reminders, fewer than there are panels, and more than there are. The last row starts
// at 0, which must still get a panel and reads "0 minutes before the start".
INSTANTIATE_TEST_SUITE_P(Rows, AlarmPageTest,
                         ::testing::Values(AlarmRow{"None", {}}, AlarmRow{"Two", {10, 1440}},
                                           AlarmRow{"Seven", {0, 5, 10, 15, 30, 60, 120}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EventFormTest, TheLinkOpensOnlyWebAddressesInTheBrowser) {
    test::UrlRecorder browser;
    // Handlers are registered for the unwanted schemes too. If the window did open such an
    // address, it would be recorded here instead of reaching the system.
    QDesktopServices::setUrlHandler("https", &browser, "Open");
    QDesktopServices::setUrlHandler("file", &browser, "Open");
    QDesktopServices::setUrlHandler("javascript", &browser, "Open");

    const auto web = Open(kTeamMeeting);
    auto* link = Find<QLabel>(*web, "edEventUrl");
    EXPECT_TRUE(link->isEnabled());
    // The signal carries "#event", yet the recorded address is the event's htmlLink: the target
    // comes from the event, not from the link text.
    emit link->linkActivated("#event");
    ASSERT_EQ(browser.Opened.size(), 1u);
    EXPECT_EQ(browser.Opened[0], QUrl("https://www.google.com/calendar/event?eid=YWJjMTIz"));

    // A local file, a script, text that is no address, and an empty value must all leave EventUrl
    // empty and the link disabled.
    for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "not a link", ""}) {
        const auto other = Open(std::string(R"({"summary": "x", "htmlLink": ")") + address + "\"}");
        auto* otherLink = Find<QLabel>(*other, "edEventUrl");
        EXPECT_FALSE(otherLink->isEnabled()) << address;
        EXPECT_TRUE(other->EventUrl().isEmpty()) << address;
        // Emitting the signal directly gets past the disabled state, so this also checks that the
        // handler opens nothing when there is no address.
        emit otherLink->linkActivated("#event");
    }
    EXPECT_EQ(browser.Opened.size(), 1u);

    // URL handlers are registered for the whole process, and the recorder is a local object, so
    // they must be removed before it goes out of scope.
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("file");
    QDesktopServices::unsetUrlHandler("javascript");
}

TEST_F(EventFormTest, JoinOpensTheMeetingWithTheGivenOpenerAndHidesWithoutOne) {
    EventDetailsWindows windows(*localization_);
    std::vector<std::string> opened;
    // Replaces the way addresses are opened for the windows of this owner, so nothing reaches the
    // desktop and the order of requests can be compared.
    windows.OpenUrl = [&](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    std::string withMeeting = kTeamMeeting;
    // Position 1 is just after the opening brace. The inserted member ends with a comma, which
    // keeps the JSON valid in front of "kind".
    withMeeting.insert(1, R"("hangoutLink": "https://meet.google.com/abc-defg-hij", )");
    EventDetailsWindow* window = &windows.Show("Work", Details(withMeeting));
    auto* join = Find<QPushButton>(*window, "btnJoinMeeting");
    ASSERT_TRUE(join->isVisible());
    EXPECT_EQ(join->text().toStdString(), "Join");
    QTest::mouseClick(join, Qt::LeftButton);
    // The event link goes through the same opener as the button, so both addresses end up in one
    // list, in the order they were used.
    emit Find<QLabel>(*window, "edEventUrl")->linkActivated("#event");
    EXPECT_EQ(opened, (std::vector<std::string>{"https://meet.google.com/abc-defg-hij",
                                                "https://www.google.com/calendar/event?eid=YWJjMTIz"}));

    // Without a hangoutLink there is nothing to join, so the button stays out of sight instead of
    // being shown disabled.
    EventDetailsWindow* plain = &windows.Show("Work", Details(kTeamMeeting));
    EXPECT_FALSE(Find<QPushButton>(*plain, "btnJoinMeeting")->isVisible());
    EXPECT_TRUE(plain->MeetingAddress().empty());
}

TEST_F(EventFormTest, AnHtmlDescriptionShowsItsTextAndLinksAndNothingElse) {
    EventDetailsWindows windows(*localization_);
    std::vector<std::string> opened;
    windows.OpenUrl = [&](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    // The text mixes what must survive, a link and the words, with what must go: an image, a
    // script and a style. In the href, &amp; is the HTML spelling of &, so the address itself is
    // a=1&b=2.
    EventDetailsWindow* window = &windows.Show(
        "Work",
        Details(
            R"({"summary": "Review", "description": "<p>Slides: <a href=\"https://example.org/deck?a=1&amp;b=2\">deck</a>)"
            R"(<img src=\"https://tracker.example/p.png\"></p><script>alert(1)</script><p style=\"color:red\">Bring <b>notes</b></p>"})"));
    auto* description = Find<QTextBrowser>(*window, "memEventDescription");
    // Each paragraph becomes one line, and the script leaves no text behind.
    EXPECT_EQ(description->toPlainText().toStdString(), "Slides: deck\nBring notes");
    // The plain text would not show a remaining colour, so the document's own HTML is searched as
    // well.
    const QString html = description->toHtml();
    EXPECT_FALSE(html.contains("img")) << html.toStdString();
    EXPECT_FALSE(html.contains("alert")) << html.toStdString();
    EXPECT_FALSE(html.contains("color:red")) << html.toStdString();
    EXPECT_FALSE(description->openLinks()) << "a link must not replace the description";
    // Emits what a click on the link would, to check that the address is handed to OpenUrl.
    emit description->anchorClicked(QUrl("https://example.org/deck?a=1&b=2"));
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/deck?a=1&b=2"});
}

// The owner keeps a list of its windows. Two requests for the same event are not merged, and
// closing one must leave the other open and still listed.
TEST_F(EventFormTest, TwoRequestsOpenTwoWindowsAndAClosedOneIsReleased) {
    EventDetailsWindows windows(*localization_);
    EventDetailsWindow* first = &windows.Show("Work", Details(kTeamMeeting));
    EventDetailsWindow* second = &windows.Show("Work", Details(kTeamMeeting));
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(first->CalendarName(), "Work");
    ASSERT_EQ(windows.Windows().size(), 2u);

    QTest::mouseClick(Find<QPushButton>(*first, "btnCancel"), Qt::LeftButton);
    EXPECT_FALSE(first->isVisible());
    // The click is handled inside the window's own code, so deleting it right there would destroy
    // an object still in use. The release waits for the event loop, which the next line runs.
    EXPECT_EQ(windows.Windows().size(), 2u) << "released only after the close has been handled";
    QCoreApplication::processEvents();
    ASSERT_EQ(windows.Windows().size(), 1u);
    EXPECT_EQ(windows.Windows()[0].get(), second);
    EXPECT_TRUE(second->isVisible());
}

// The order matters: close() leaves a release pending, reset() destroys the owner, and
// processEvents() then runs whatever is still queued. That work must not touch the owner that is
// gone. There is no expectation to check; the test passes by getting to its end without a crash.
TEST_F(EventFormTest, ClosingWindowsLeftOpenWhenTheOwnerGoesIsSafe) {
    auto windows = std::make_unique<EventDetailsWindows>(*localization_);
    EventDetailsWindow* window = &windows->Show("Work", Details(kTeamMeeting));
    window->close();
    windows.reset();
    QCoreApplication::processEvents();
}

} // namespace
} // namespace pellmara
