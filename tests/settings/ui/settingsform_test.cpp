/*
 * Drives the options window through its real widgets and checks what ends up in them, in the
 * settings store and in settings.json. Open writes the JSON, loads the store, builds the dialog
 * with recording callbacks and shows it; a test then edits controls found by object name and
 * leaves by OK or another way. The main rule checked is that an edit stays pending in the window
 * until OK, and that a cancelled or failed attempt leaves the store as it was. Table-driven suites
 * cover ways of closing, languages, reminder choices and calendar rows.
 */
#include "fakes/tablerows.h"
#include "settings/ui/addcalendarwizard.h"
#include "settings/ui/calendarcolorbutton.h"
#include "settings/ui/calendarrowdelegate.h"
#include "settings/ui/settings_ui_fixture.h"
#include "settings/ui/settingsdialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <ostream>

namespace pellmara {
namespace {

namespace fs = std::filesystem;
using test::Find;

// These values differ from the ones the close test picks, so a kept edit and a dropped one can be
// told apart.
constexpr const char* kTwoCalendars =
    R"({"controlsettings":{"FirstDay":0,"StartWithOS":false,"Language":"en-us","Transparency":60},)"
    R"("calendars":[{"type":"google","calendarid":"work@x","calendarname":"Work","refreshcode":"r1"},)"
    R"({"type":"google","calendarid":"home@x","calendarname":"Home","refreshcode":"r2"}]})";

class SettingsFormTest : public test::SettingsUiTest {
protected:
    // The file must be written before Load, which builds the store from it. The callbacks are set
    // before ShowSettings, because the window asks for the sync states to fill its rows.
    void Open(const char* settingsJson = kTwoCalendars) {
        WriteSettings(settingsJson);
        Load();
        form_ = std::make_unique<SettingsDialog>(Settings(), Localization(), Pages());
        form_->OnApply = [this](int result) { applied_.push_back(result); };
        form_->SyncState = [this](const CalendarEntry& calendar) {
            // Looked up by the record's address, so a calendar without an entry here, or a copy of
            // a record, gets an empty text.
            const auto state = syncStates_.find(&calendar);
            return state == syncStates_.end() ? std::string() : state->second;
        };
        // Answers without opening a box. Title and text are noted with a bar between them, and
        // answer_ is read at each question, so a test can change its reply between two clicks.
        form_->Confirm = [this](const QString& title, const QString& text) {
            questions_.push_back((title + "|" + text).toStdString());
            return answer_;
        };
        form_->ShowSettings();
    }
    SettingsDialog& Form() { return *form_; }
    template <typename Widget> Widget& Control(const char* name) { return Find<Widget>(*form_, name); }
    void Click(const char* button) { Control<QPushButton>(button).click(); }
    std::vector<std::string> CalendarRows() {
        std::vector<std::string> rows;
        auto& list = Control<QListWidget>("vtCalendarList");
        for (int row = 0; row < list.count(); ++row) {
            rows.push_back(list.item(row)->text().toStdString());
        }
        return rows;
    }
    std::vector<std::string> CalendarDetails() {
        std::vector<std::string> rows;
        auto& list = Control<QListWidget>("vtCalendarList");
        for (int row = 0; row < list.count(); ++row) {
            rows.push_back(list.item(row)->data(CalendarRowDelegate::kDetailsRole).toString().toStdString());
        }
        return rows;
    }
    // Parsed from settings.json and not taken from the store, so it shows what was really saved,
    // in the saved order.
    std::vector<std::string> StoredCalendarIds() {
        std::vector<std::string> ids;
        const Json stored = Json::parse(ReadSettings());
        for (const auto& calendar : stored["calendars"]) {
            ids.push_back(calendar["calendarid"]);
        }
        return ids;
    }
    void SelectCalendar(int row) { Control<QListWidget>("vtCalendarList").setCurrentRow(row); }
    // A folder where settings.json belongs: writing the file fails, whoever runs the test.
    void BreakSettingsFile() {
        // The file has to go first, since create_directories cannot make a folder where a regular
        // file stands.
        fs::remove(Data() / "settings.json");
        fs::create_directories(Data() / "settings.json");
    }

    std::vector<int> applied_;
    std::map<const CalendarEntry*, std::string> syncStates_; // what the core would tell, by the settings' records
    std::vector<std::string> questions_;
    bool answer_ = true;
    // Declared last and so destroyed first: its callbacks use the members above, and it was built
    // on the store and translations that the base class holds.
    std::unique_ptr<SettingsDialog> form_;
};

// close is a plain function pointer, so the lambdas in the table cannot capture and get the dialog
// as an argument. committed tells whether the edits must survive, and result is the number OnApply
// must report.
struct CloseCase {
    const char* name;
    void (*close)(SettingsDialog& form);
    bool committed;
    int result;
};

// Shown by name in failure messages.
std::ostream& operator<<(std::ostream& out, const CloseCase& row) {
    return out << row.name;
}

class SettingsFormCloseTest : public SettingsFormTest, public ::testing::WithParamInterface<CloseCase> {};

// Makes the same edits for each way out, then compares the store, the autostart entry and the file
// with the new or the old values. With OK the first day goes from 0 to 1, opacity from 60 to 37,
// and deleting row 0 leaves only home@x; otherwise 0, 60 and both calendars remain.
TEST_P(SettingsFormCloseTest, OkCommitsAndEveryOtherWayOutDropsTheEdit) {
    Open();
    Control<QComboBox>("cbFirstDay").setCurrentIndex(1);
    Control<QComboBox>("cbLanguage").setCurrentIndex(1); // ru-ru
    Control<QSlider>("opacitySlider").setValue(37);
    Control<QCheckBox>("chbStartWithOS").setChecked(true);
    SelectCalendar(0);
    Click("btnDelete");
    EXPECT_EQ(Settings().Common().FirstDay(), 0) << "the edit is pending until OK";

    GetParam().close(Form());

    const GeneralOptions& common = Settings().Common();
    EXPECT_FALSE(Form().isVisible());
    EXPECT_FALSE(common.InTransaction());
    // Comparing the whole vector also catches a close that reports twice or not at all.
    EXPECT_EQ(applied_, std::vector<int>{GetParam().result});
    EXPECT_EQ(common.FirstDay(), GetParam().committed ? 1 : 0);
    EXPECT_EQ(common.Language(), GetParam().committed ? "ru-ru" : "en-us");
    EXPECT_EQ(common.Opacity(), GetParam().committed ? 37 : 60);
    EXPECT_EQ(common.StartWithOS(), GetParam().committed);
    EXPECT_EQ(fs::exists(AutostartEntry()), GetParam().committed) << "the autostart entry follows the edit";
    ASSERT_EQ(Settings().Calendars().size(), GetParam().committed ? 1u : 2u) << "the deletion follows the edit";
    const auto expectedIds =
        GetParam().committed ? std::vector<std::string>{"home@x"} : std::vector<std::string>{"work@x", "home@x"};
    EXPECT_EQ(StoredCalendarIds(), expectedIds);
    EXPECT_EQ(Json::parse(ReadSettings())["controlsettings"]["Transparency"], GetParam().committed ? 37 : 60);
}

// Only the OK button commits and reports 1; the Cancel button, the close box and the rejection
// that Escape leads to report 2.
INSTANTIATE_TEST_SUITE_P(
    Ways, SettingsFormCloseTest,
    ::testing::Values(CloseCase{"Ok", [](SettingsDialog& form) { Find<QPushButton>(form, "btnOk").click(); }, true, 1},
                      CloseCase{"Cancel", [](SettingsDialog& form) { Find<QPushButton>(form, "btnCancel").click(); },
                                false, 2},
                      CloseCase{"CloseBox", [](SettingsDialog& form) { form.close(); }, false, 2},
                      CloseCase{"Escape", [](SettingsDialog& form) { form.reject(); }, false, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The %s takes the language code through asprintf. Calendar 1 holds 90 minutes, which is outside
// the usual choices, and calendar 2 holds no reminder at all.
constexpr const char* kMixedCalendars =
    R"({"controlsettings":{"FirstDay":0,"StartWithOS":false,"Language":"%s","Transparency":60},)"
    R"("calendars":[{"type":"google","calendarid":"work@x","calendarname":"Work","refreshcode":"r1"},)"
    R"({"type":"ical","calendarid":"ical-1","calendarname":"Holidays","source":"/h.ics","defaultreminder":90},)"
    R"({"type":"ical","calendarid":"ical-2","calendarname":"School","source":"/s.ics"}]})";

std::vector<std::string> ComboItems(const QComboBox& box) {
    std::vector<std::string> items;
    for (int index = 0; index < box.count(); ++index) {
        items.push_back(box.itemText(index).toStdString());
    }
    return items;
}

struct ReminderChoicesRow {
    const char* name;
    const char* language;
    std::vector<std::string> google;
    std::vector<std::string> holidays; // its file holds 90 minutes, which the list lacks
    std::vector<std::string> school;
};

class ReminderChoicesTest : public SettingsFormTest, public ::testing::WithParamInterface<ReminderChoicesRow> {};

TEST_P(ReminderChoicesTest, EachCalendarOffersItsChoicesInTheLanguage) {
    // The byte array made by toUtf8 lives until the end of this statement, so the pointer stays
    // valid while Open writes the file.
    Open(QString::asprintf(kMixedCalendars, GetParam().language).toUtf8().constData());
    auto& choice = Control<QComboBox>("cbDefaultReminder");
    SelectCalendar(0);
    EXPECT_FALSE(choice.isEnabled()) << "a Google calendar keeps its own defaults";
    EXPECT_EQ(ComboItems(choice), GetParam().google);
    SelectCalendar(1);
    EXPECT_TRUE(choice.isEnabled());
    EXPECT_EQ(ComboItems(choice), GetParam().holidays);
    EXPECT_EQ(choice.currentData().toInt(), 90);
    // The entry added for the 90 minutes of Holidays must be gone again here, so the list is made
    // for each calendar and does not grow with the selections.
    SelectCalendar(2);
    EXPECT_EQ(ComboItems(choice), GetParam().school);
    EXPECT_EQ(choice.currentIndex(), 0) << "no choice yet";
}

const ReminderChoicesRow kReminderChoicesRows[] = {
    {"English",
     "en-us",
     {"As set in Google Calendar"},
     {"None", "At the start", "5 minutes before", "10 minutes before", "15 minutes before", "30 minutes before",
      "1 hour before", "90 minutes before"},
     {"None", "At the start", "5 minutes before", "10 minutes before", "15 minutes before", "30 minutes before",
      "1 hour before"}},
    {"Russian",
     "ru-ru",
     {"Как задано в Google Календаре"},
     {"Нет", "В момент начала", "За 5 минут", "За 10 минут", "За 15 минут", "За 30 минут", "За 1 час", "За 90 минут"},
     {"Нет", "В момент начала", "За 5 минут", "За 10 минут", "За 15 минут", "За 30 минут", "За 1 час"}},
};
INSTANTIATE_TEST_SUITE_P(Rows, ReminderChoicesTest, ::testing::ValuesIn(kReminderChoicesRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Edits the calendars in turn and comes back to the first one edited, which shows that a choice
// stays with its calendar and does not carry over to the next selection. After OK, Holidays has
// lost its 90 minutes, School has gained 10 and Work has only its mute flag.
TEST_F(SettingsFormTest, ReminderChoicesGoToTheirCalendarsOnOkOnly) {
    Open(QString::asprintf(kMixedCalendars, "en-us").toUtf8().constData());
    auto& choice = Control<QComboBox>("cbDefaultReminder");
    auto& mute = Control<QCheckBox>("chbMuteReminders");
    SelectCalendar(2);
    // Found by its minutes, so the test depends neither on the order of the list nor on the
    // translated text.
    choice.setCurrentIndex(choice.findData(10));
    SelectCalendar(1);
    choice.setCurrentIndex(0); // none
    mute.setChecked(true);
    SelectCalendar(0);
    EXPECT_FALSE(mute.isChecked()) << "each calendar shows its own";
    mute.setChecked(true);
    SelectCalendar(2);
    EXPECT_EQ(choice.currentData().toInt(), 10) << "the choice stays with its calendar";
    EXPECT_EQ(Settings().Calendars()[2]->defaultreminder, std::nullopt) << "pending until OK";

    Click("btnOk");
    const Json stored = Json::parse(ReadSettings())["calendars"];
    EXPECT_EQ(stored[0]["mutereminders"], true);
    // What is not set is left out of the file: no reminder means no defaultreminder key, and a
    // calendar that is not muted has no mutereminders key.
    EXPECT_FALSE(stored[0].contains("defaultreminder"));
    EXPECT_EQ(stored[1]["mutereminders"], true);
    EXPECT_FALSE(stored[1].contains("defaultreminder")) << "none chosen in place of 90 minutes";
    EXPECT_EQ(stored[2]["defaultreminder"], 10);
    EXPECT_FALSE(stored[2].contains("mutereminders"));
    EXPECT_EQ(applied_, std::vector<int>{SettingsDialog::kResultOk}) << "the providers are made anew with them";
}

// Three clicks: Holidays has no colour, so the chooser is offered an invalid QColor and answers
// #33b679; School is offered none either, and its choice is cancelled; Holidays is then offered
// its pending #33b679 and answers #d50000. Only that last answer is saved.
TEST_F(SettingsFormTest, AChosenColourGoesToItsCalendarOnOkAndACancelledChoiceChangesNothing) {
    Open(QString::asprintf(kMixedCalendars, "en-us").toUtf8().constData());
    auto& button = Control<CalendarColorButton>("btnCalendarColor");
    std::vector<QColor> offered;
    QColor answer("#33b679");
    button.ChooseColor = [&](QWidget*, const QColor& current) {
        offered.push_back(current);
        return answer;
    };
    SelectCalendar(1);
    button.click();
    SelectCalendar(2);
    // An invalid QColor means a cancelled choice, the same value that QColorDialog::getColor
    // returns for it.
    answer = QColor(); // cancelled
    button.click();
    SelectCalendar(1);
    answer = QColor("#d50000");
    button.click();
    EXPECT_EQ(offered, (std::vector<QColor>{QColor(), QColor(), QColor("#33b679")}))
        << "the chooser starts from the calendar's colour";
    EXPECT_TRUE(Settings().Calendars()[1]->color.empty()) << "pending until OK";
    const auto rowColor = [&](int row) {
        return Control<QListWidget>("vtCalendarList").item(row)->data(CalendarRowDelegate::kColorRole).toString();
    };
    // The colour comes back in upper case: #d50000 is #D50000 in the row and in the file.
    EXPECT_EQ(rowColor(1), "#D50000") << "the row's dot follows the choice";
    EXPECT_EQ(rowColor(2), "");

    Click("btnOk");
    const Json stored = Json::parse(ReadSettings())["calendars"];
    EXPECT_FALSE(stored[0].contains("color"));
    EXPECT_EQ(stored[1]["color"], "#D50000");
    EXPECT_FALSE(stored[2].contains("color"));
}

// The first click is refused and must leave both rows; the next two are confirmed and empty the
// list. Row 1 is the last row, so after its deletion the selection moves to row 0 and the third
// click needs no new selection.
TEST_F(SettingsFormTest, DeleteAsksByNameAndNoKeepsTheCalendar) {
    Open();
    SelectCalendar(1);
    answer_ = false;
    Click("btnDelete");
    EXPECT_EQ(CalendarRows(), (std::vector<std::string>{"Work", "Home"}));
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0], "Delete Calendar|Do you really want to delete the calendar\n\"Home\"?");

    answer_ = true;
    Click("btnDelete");
    EXPECT_EQ(CalendarRows(), std::vector<std::string>{"Work"});
    EXPECT_EQ(Control<QListWidget>("vtCalendarList").currentRow(), 0) << "the row before takes the focus";
    Click("btnDelete");
    EXPECT_TRUE(CalendarRows().empty());
    EXPECT_FALSE(Control<QPushButton>("btnDelete").isEnabled()) << "nothing left to delete";
}

// The comparison is exact, and the Russian question ends without a question mark, unlike the
// English one. No calendar is selected by the test, so the click relies on the window having
// selected the first row itself.
TEST_F(SettingsFormTest, RussianDeleteQuestionKeepsItsWording) {
    Open(
        R"({"controlsettings":{"Language":"ru-ru","StartWithOS":false},"calendars":[{"calendarid":"a","calendarname":"Работа"}]})");
    Click("btnDelete");
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0], "Удаление календаря|Вы действительно хотите удалить календарь\n\"Работа\"");
    EXPECT_EQ(Form().windowTitle().toStdString(), "Настройки");
}

// selected is the expected index in the language box; -1 is how QComboBox reports that nothing is
// selected.
struct LanguageCase {
    const char* name;
    const char* code;
    int selected;
};

// Shown by name in failure messages.
std::ostream& operator<<(std::ostream& out, const LanguageCase& row) {
    return out << row.name;
}

class SettingsFormLanguageTest : public SettingsFormTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(SettingsFormLanguageTest, SelectsTheLanguageOfTheSettings) {
    Open((std::string(R"({"controlsettings":{"StartWithOS":false,"Language":")") + GetParam().code +
          R"("},"calendars":[]})")
             .c_str());
    const auto& languages = Control<QComboBox>("cbLanguage");
    // One entry for each of the two locale files the fixture copies. The Russian one carries its
    // Russian name whatever language is set.
    ASSERT_EQ(languages.count(), 2);
    EXPECT_EQ(languages.itemText(1).toStdString(), "Русский");
    EXPECT_EQ(languages.currentIndex(), GetParam().selected);
}

// The code has to match exactly: RU-RU is not taken for ru-ru, and de-de has no locale file, so
// both leave the box without a selection and do not fall back to English.
INSTANTIATE_TEST_SUITE_P(Codes, SettingsFormLanguageTest,
                         ::testing::Values(LanguageCase{"English", "en-us", 0}, LanguageCase{"Russian", "ru-ru", 1},
                                           LanguageCase{"OtherLetterCase", "RU-RU", -1},
                                           LanguageCase{"NoLocaleFile", "de-de", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// QSlider clamps a value to its range, so 5 becomes 20; the percent field and the saved opacity
// follow the clamped value.
TEST_F(SettingsFormTest, OpacitySliderShowsPercentAndStopsAtTwenty) {
    Open();
    auto& slider = Control<QSlider>("opacitySlider");
    EXPECT_EQ(Control<QLineEdit>("opacityPercent").text().toStdString(), "60%");
    EXPECT_EQ(slider.minimum(), 20);
    slider.setValue(37);
    EXPECT_EQ(Control<QLineEdit>("opacityPercent").text().toStdString(), "37%");
    slider.setValue(5);
    EXPECT_EQ(Control<QLineEdit>("opacityPercent").text().toStdString(), "20%");
    Click("btnOk");
    EXPECT_EQ(Settings().Common().Opacity(), 20);
}

// The options that the button resets all start away from their defaults, so one it missed would
// show. Autostart starts off and must stay off, in the box, in the store and as an absent
// autostart entry.
TEST_F(SettingsFormTest, DefaultSetsMondayAndFullOpacityButNotAutostart) {
    Open(R"({"controlsettings":{"FirstDay":1,"StartWithOS":false,"Transparency":40,"ReminderSound":false,)"
         R"("DesktopNotifications":true,"ShowWeekNumbers":true},"calendars":[]})");
    EXPECT_FALSE(Control<QCheckBox>("chbReminderSound").isChecked());
    EXPECT_TRUE(Control<QCheckBox>("chbDesktopNotifications").isChecked());
    EXPECT_TRUE(Control<QCheckBox>("chbShowWeekNumbers").isChecked());
    Click("btnDefault");
    EXPECT_EQ(Control<QComboBox>("cbFirstDay").currentIndex(), 0);
    EXPECT_EQ(Control<QSlider>("opacitySlider").value(), 100);
    EXPECT_TRUE(Control<QCheckBox>("chbReminderSound").isChecked()) << "the sound is on by default";
    EXPECT_FALSE(Control<QCheckBox>("chbDesktopNotifications").isChecked()) << "the own popups are the default";
    EXPECT_FALSE(Control<QCheckBox>("chbShowWeekNumbers").isChecked()) << "no week numbers by default";
    EXPECT_FALSE(Control<QCheckBox>("chbStartWithOS").isChecked());
    Click("btnOk");
    EXPECT_EQ(Settings().Common().FirstDay(), 0);
    EXPECT_EQ(Settings().Common().Opacity(), 100);
    EXPECT_FALSE(Settings().Common().StartWithOS());
    EXPECT_FALSE(fs::exists(AutostartEntry()));
    EXPECT_TRUE(Settings().Common().ReminderSound());
    EXPECT_FALSE(Settings().Common().DesktopNotifications());
    EXPECT_FALSE(Settings().Common().ShowWeekNumbers());
}

// The first save fails and the second succeeds with the same edits. In between, the window still
// holds the deletion and the opacity of 45, while the store keeps 60 and both calendars, so a
// failed OK loses nothing on either side.
TEST_F(SettingsFormTest, FailingSaveKeepsTheWindowOpenWithEverything) {
    Open();
    Control<QSlider>("opacitySlider").setValue(45);
    SelectCalendar(0);
    Click("btnDelete");
    BreakSettingsFile();
    Click("btnOk");

    EXPECT_TRUE(Form().isVisible());
    EXPECT_TRUE(applied_.empty()) << "nothing to re-apply";
    const auto& error = Control<QLabel>("lblSaveError");
    EXPECT_TRUE(error.isVisibleTo(&Form()));
    EXPECT_TRUE(error.text().startsWith("The settings could not be saved in ")) << error.text().toStdString();
    // The fixed beginning checked above is 35 characters long, so a text of more than 40 has to go
    // on after it.
    EXPECT_GT(error.text().size(), 40) << "the file system's reason follows";
    EXPECT_EQ(CalendarRows(), std::vector<std::string>{"Home"}) << "the edit is still there";
    EXPECT_EQ(Settings().Calendars().size(), 2u) << "the store is as it was";
    EXPECT_EQ(Settings().Common().Opacity(), 60);

    // Removes the empty folder, so the second OK can write the file from the edits still pending
    // in the window.
    fs::remove(Data() / "settings.json");
    Click("btnOk");
    EXPECT_FALSE(Form().isVisible());
    EXPECT_EQ(applied_, std::vector<int>{SettingsDialog::kResultOk});
    EXPECT_EQ(StoredCalendarIds(), std::vector<std::string>{"home@x"});
    EXPECT_EQ(Settings().Common().Opacity(), 45);
}

// Showing the window again during an edit must not read the store, or the slider would fall back
// to 60. After OK the same call does begin a new edit, which is why the options are in a
// transaction at the end.
TEST_F(SettingsFormTest, SecondShowRaisesTheOpenWindowWithoutANewEdit) {
    Open();
    Control<QSlider>("opacitySlider").setValue(80);
    Form().ShowSettings();
    EXPECT_EQ(Control<QSlider>("opacitySlider").value(), 80);
    Click("btnOk");
    EXPECT_EQ(Settings().Common().Opacity(), 80);

    Form().ShowSettings(); // a new showing starts from the committed values
    EXPECT_EQ(Control<QSlider>("opacitySlider").value(), 80);
    EXPECT_TRUE(Settings().Common().InTransaction());
}

TEST_F(SettingsFormTest, OnlyHiddenSkinsRowAndPagesFollowTheList) {
    Open();
    auto& pages = Control<QListWidget>("vtSettings");
    ASSERT_EQ(pages.count(), 3);
    // The third row is hidden but still present, so it counts in the list and keeps its index.
    EXPECT_TRUE(pages.item(2)->isHidden());
    EXPECT_EQ(pages.item(1)->text().toStdString(), "Calendars");
    pages.setCurrentRow(1);
    EXPECT_EQ(Control<QStackedWidget>("optionPages").currentWidget()->objectName().toStdString(), "tbsCalendars");
}

// Ctrl+Tab and Ctrl+Shift+Tab turn the pages from inside one, passing the hidden Skins page; Enter is OK.
TEST_F(SettingsFormTest, CtrlTabTurnsTheReachablePagesAndEnterIsOk) {
    Open();
    // Keyboard focus needs an active window, so the test stops here if activation does not happen
    // in time.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
    Control<QCheckBox>("chbStartWithOS").setFocus();
    const auto page = [&] {
        return Control<QStackedWidget>("optionPages").currentWidget()->objectName().toStdString();
    };
    // Starting on the first page, Tab goes to Calendars; the next Tab passes the hidden page and
    // wraps to the first; Backtab wraps the other way, back to Calendars.
    const std::vector<std::pair<Qt::Key, const char*>> steps = {
        {Qt::Key_Tab, "tbsCalendars"}, {Qt::Key_Tab, "tbsCommon"}, {Qt::Key_Backtab, "tbsCalendars"}};
    for (const auto& [key, expected] : steps) {
        // Qt reports Shift+Tab as Key_Backtab with the Shift modifier still set, so the simulated
        // stroke carries both.
        const Qt::KeyboardModifiers modifiers =
            key == Qt::Key_Backtab ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier;
        // The focus widget is asked for anew in each round, because turning the page can move the
        // focus to another control.
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        EXPECT_EQ(page(), expected);
    }
    Control<QSlider>("opacitySlider").setValue(80);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(Form().isVisible());
    EXPECT_EQ(Settings().Common().Opacity(), 80);
}

// The record is changed in the store behind the open window, so the window is cancelled and shown
// again to pick up the flag. The renewed sign-in then clears the mark in the row, and OK brings
// the new token into the store.
TEST_F(SettingsFormTest, CalendarNeedingSignInIsMarkedAndSignsInAgainInPlace) {
    Open();
    // The provider found the token revoked while the program ran.
    Settings().Calendars()[1]->signinneeded = true;
    Settings().Calendars()[1]->account = "me@x";
    Click("btnCancel");
    Form().ShowSettings();
    EXPECT_EQ(CalendarRows(), (std::vector<std::string>{"Work", "Home (sign-in needed)"}));
    SelectCalendar(0);
    EXPECT_FALSE(Control<QPushButton>("btnSignInAgain").isEnabled());
    SelectCalendar(1);
    ASSERT_TRUE(Control<QPushButton>("btnSignInAgain").isEnabled());
    Click("btnSignInAgain");

    AddCalendarWizard* wizard = Form().AddCalendarForm();
    ASSERT_NE(wizard, nullptr);
    // Pages count from 0, so the wizard has opened past the choice of the kind, straight on the
    // sign-in.
    EXPECT_EQ(wizard->Page(), 1);
    Find<QPushButton>(*wizard, "btnOpenURL").click();
    // The answer lists home@x, the id of the calendar being renewed. It must be given while the
    // wizard still holds its session, since ending the session clears Done.
    SignIns().Last().Done(test::SignedIn("me@x", {{"home@x", "Home", false}}));
    Find<QPushButton>(*wizard, "btnReady").click();

    EXPECT_EQ(CalendarRows(), (std::vector<std::string>{"Work", "Home"}));
    Click("btnOk");
    const CalendarEntry& renewed = *Settings().Calendars()[1];
    EXPECT_EQ(renewed.refreshcode, "1//refresh-me@x");
    EXPECT_EQ(renewed.calendarname, "Home") << "the user's name for it stays";
    EXPECT_FALSE(renewed.signinneeded);
}

// The core knows its calendars by their records in the settings: OK keeps those of the calendars that stay, and a
// refresh token the provider renewed while the window was open is not overwritten by the window's older copy.
TEST_F(SettingsFormTest, OkKeepsTheRecordsOfTheCalendarsAndATokenRenewedMeanwhile) {
    Open();
    // Addresses noted before the edit and compared after OK: a new record with equal contents
    // would not pass.
    const CalendarEntry* work = Settings().Calendars()[0].get();
    const CalendarEntry* home = Settings().Calendars()[1].get();
    // The window was filled while the token was still r1, so writing its whole copy back on OK
    // would undo this change.
    Settings().Calendars()[0]->refreshcode = "1//rotated"; // the provider's new token, saved by the core
    SelectCalendar(1);
    Control<QCheckBox>("chbMuteReminders").setChecked(true);
    Click("btnOk");

    ASSERT_EQ(Settings().Calendars().size(), 2u);
    EXPECT_EQ(Settings().Calendars()[0].get(), work);
    EXPECT_EQ(Settings().Calendars()[1].get(), home);
    EXPECT_EQ(work->refreshcode, "1//rotated");
    EXPECT_TRUE(home->mutereminders);
    // A second store on the same locations reads the file afresh, which tells the saved state from
    // the one in memory.
    const SettingsStore reloaded(Locations());
    EXPECT_EQ(reloaded.Calendars()[0]->refreshcode, "1//rotated") << "the file holds the renewed token";
    EXPECT_TRUE(reloaded.Calendars()[1]->mutereminders);
}

struct CalendarRowCase {
    const char* name;
    std::string language;
    std::string entry;   // one calendar of settings.json
    std::string state;   // what the core tells of it
    std::string title;   // the row's first line
    std::string details; // and its second
};

class CalendarRowTest : public SettingsFormTest, public ::testing::WithParamInterface<CalendarRowCase> {};

TEST_P(CalendarRowTest, EachCalendarShowsItsKindAccountIntervalAndSync) {
    const CalendarRowCase& row = GetParam();
    const std::string settings = R"({"controlsettings":{"StartWithOS":false,"Language":")" + row.language +
                                 R"("},"calendars":[)" + row.entry + "]}";
    // Open is not used here, because the sync state is keyed by the address of the store's record:
    // that exists only after Load, and the entry must be in the map before the rows are made.
    WriteSettings(settings);
    Load();
    syncStates_[Settings().Calendars()[0].get()] = row.state;
    form_ = std::make_unique<SettingsDialog>(Settings(), Localization(), Pages());
    // at throws for an unknown address, so asking with anything but the store's own record fails
    // the test.
    form_->SyncState = [this](const CalendarEntry& calendar) { return syncStates_.at(&calendar); };
    form_->ShowCalendars();
    EXPECT_EQ(CalendarRows(), std::vector<std::string>{row.title});
    EXPECT_EQ(CalendarDetails(), std::vector<std::string>{row.details});
}

// The second line joins kind, account, interval and sync text, leaving out what is empty. A
// missing interval counts as 15 minutes, a file is shown by its name without the folder, and a web
// address is not shown at all. The Russian rows cover three plural forms: 21 takes the singular, 3
// the form for few and 15 the form for many.
const CalendarRowCase kCalendarRows[] = {
    {"Google", "en-us",
     R"({"type":"google","calendarid":"work@x","calendarname":"Work","account":"me@x","updateinterval":15})",
     "synced 08:00:00 AM", "Work", "Google · me@x · every 15 minutes · synced 08:00:00 AM"},
    {"GoogleOfAnOlderFile", "en-us", R"({"type":"google","calendarid":"work@x","calendarname":"Work"})", "", "Work",
     "Google · every 15 minutes"},
    {"Unnamed", "en-us", R"({"type":"google","calendarid":"team@group","account":"me@x","updateinterval":1})",
     "offline or network error", "team@group", "Google · me@x · every 1 minute · offline or network error"},
    {"File", "en-us",
     R"({"type":"ical","calendarid":"ical-1","calendarname":"Holidays","source":"/home/me/holidays.ics"})", "",
     "Holidays", "iCalendar file · holidays.ics · every 15 minutes"},
    {"WebAddressIsNotShown", "en-us",
     R"({"type":"ical","calendarid":"ical-2","calendarname":"Team","source":"https://example.org/private-key/t.ics"})",
     "", "Team", "Web calendar · every 15 minutes"},
    {"CalDav", "en-us",
     R"({"type":"caldav","calendarid":"caldav-1","calendarname":"Club","account":"anna","updateinterval":30})", "",
     "Club", "CalDAV · anna · every 30 minutes"},
    {"RussianOne", "ru-ru",
     R"({"type":"google","calendarid":"work@x","calendarname":"Работа","account":"me@x","updateinterval":21})",
     "нет связи", "Работа", "Google · me@x · каждую 21 минуту · нет связи"},
    {"RussianFew", "ru-ru",
     R"({"type":"ical","calendarid":"ical-1","calendarname":"Праздники","source":"/home/me/h.ics","updateinterval":3})",
     "", "Праздники", "Файл iCalendar · h.ics · каждые 3 минуты"},
    {"RussianMany", "ru-ru", R"({"type":"caldav","calendarid":"caldav-1","calendarname":"Клуб","updateinterval":15})",
     "", "Клуб", "CalDAV · каждые 15 минут"},
};

INSTANTIATE_TEST_SUITE_P(Rows, CalendarRowTest, ::testing::ValuesIn(kCalendarRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The id takes the place of the missing name, as it does in the row's title. Only the id is
// searched for, so the rest of the question may be worded freely.
TEST_F(SettingsFormTest, AnUnnamedCalendarIsAskedForByItsId) {
    Open(R"({"controlsettings":{"StartWithOS":false},"calendars":[{"type":"google","calendarid":"team@group"}]})");
    SelectCalendar(0);
    answer_ = false;
    Click("btnDelete");
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_NE(questions_[0].find("team@group"), std::string::npos) << questions_[0];
}

// A calendar added or signed in again in the window has no sync of its own yet.
TEST_F(SettingsFormTest, ACalendarSignedInAgainInTheWindowSyncsAfterOk) {
    Open();
    Settings().Calendars()[1]->signinneeded = true;
    Settings().Calendars()[1]->account = "me@x";
    // Only the first calendar gets a sync text, so the line of the second one ends after its
    // interval.
    syncStates_[Settings().Calendars()[0].get()] = "synced 08:00:00 AM";
    Click("btnCancel");
    Form().ShowSettings();
    EXPECT_EQ(CalendarDetails(), (std::vector<std::string>{"Google · every 15 minutes · synced 08:00:00 AM",
                                                           "Google · me@x · every 15 minutes"}));
    SelectCalendar(1);
    Click("btnSignInAgain");
    Find<QPushButton>(*Form().AddCalendarForm(), "btnOpenURL").click();
    SignIns().Last().Done(test::SignedIn("me@x", {{"home@x", "Home", false}}));
    Find<QPushButton>(*Form().AddCalendarForm(), "btnReady").click();
    // The new sign-in is held by the window until OK, so the row announces a later sync in place
    // of a state from the core.
    EXPECT_EQ(CalendarDetails()[1], "Google · me@x · every 15 minutes · Syncs after OK");
}

} // namespace
} // namespace pellmara
