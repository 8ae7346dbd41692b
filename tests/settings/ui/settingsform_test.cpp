#include "fakes/tablerows.h"
#include "settings/ui/addcalendarwizard.h"
#include "settings/ui/settings_ui_fixture.h"
#include "settings/ui/settingsdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <gtest/gtest.h>
#include <ostream>

namespace pellmara {
namespace {

namespace fs = std::filesystem;
using test::Find;

constexpr const char* kTwoCalendars =
    R"({"controlsettings":{"FirstDay":0,"StartWithOS":false,"Language":"en-us","Transparency":60},)"
    R"("calendars":[{"type":"google","calendarid":"work@x","calendarname":"Work","refreshcode":"r1"},)"
    R"({"type":"google","calendarid":"home@x","calendarname":"Home","refreshcode":"r2"}]})";

class SettingsFormTest : public test::SettingsUiTest {
protected:
    void Open(const char* settingsJson = kTwoCalendars) {
        WriteSettings(settingsJson);
        Load();
        form_ = std::make_unique<SettingsDialog>(Settings(), Localization(), Pages());
        form_->OnApply = [this](int result) { applied_.push_back(result); };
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
        fs::remove(Data() / "settings.json");
        fs::create_directories(Data() / "settings.json");
    }

    std::vector<int> applied_;
    std::vector<std::string> questions_;
    bool answer_ = true;

private:
    std::unique_ptr<SettingsDialog> form_;
};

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

INSTANTIATE_TEST_SUITE_P(
    Ways, SettingsFormCloseTest,
    ::testing::Values(CloseCase{"Ok", [](SettingsDialog& form) { Find<QPushButton>(form, "btnOk").click(); }, true, 1},
                      CloseCase{"Cancel", [](SettingsDialog& form) { Find<QPushButton>(form, "btnCancel").click(); },
                                false, 2},
                      CloseCase{"CloseBox", [](SettingsDialog& form) { form.close(); }, false, 2},
                      CloseCase{"Escape", [](SettingsDialog& form) { form.reject(); }, false, 2}),
    [](const auto& info) { return std::string(info.param.name); });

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
    Open(QString::asprintf(kMixedCalendars, GetParam().language).toUtf8().constData());
    auto& choice = Control<QComboBox>("cbDefaultReminder");
    SelectCalendar(0);
    EXPECT_FALSE(choice.isEnabled()) << "a Google calendar keeps its own defaults";
    EXPECT_EQ(ComboItems(choice), GetParam().google);
    SelectCalendar(1);
    EXPECT_TRUE(choice.isEnabled());
    EXPECT_EQ(ComboItems(choice), GetParam().holidays);
    EXPECT_EQ(choice.currentData().toInt(), 90);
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

TEST_F(SettingsFormTest, ReminderChoicesGoToTheirCalendarsOnOkOnly) {
    Open(QString::asprintf(kMixedCalendars, "en-us").toUtf8().constData());
    auto& choice = Control<QComboBox>("cbDefaultReminder");
    auto& mute = Control<QCheckBox>("chbMuteReminders");
    SelectCalendar(2);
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
    EXPECT_FALSE(stored[0].contains("defaultreminder"));
    EXPECT_EQ(stored[1]["mutereminders"], true);
    EXPECT_FALSE(stored[1].contains("defaultreminder")) << "none chosen in place of 90 minutes";
    EXPECT_EQ(stored[2]["defaultreminder"], 10);
    EXPECT_FALSE(stored[2].contains("mutereminders"));
    EXPECT_EQ(applied_, std::vector<int>{SettingsDialog::kResultOk}) << "the providers are made anew with them";
}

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

TEST_F(SettingsFormTest, RussianDeleteQuestionKeepsItsWording) {
    Open(
        R"({"controlsettings":{"Language":"ru-ru","StartWithOS":false},"calendars":[{"calendarid":"a","calendarname":"Работа"}]})");
    Click("btnDelete");
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0], "Удаление календаря|Вы действительно хотите удалить календарь\n\"Работа\"");
    EXPECT_EQ(Form().windowTitle().toStdString(), "Настройки");
}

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
    ASSERT_EQ(languages.count(), 2);
    EXPECT_EQ(languages.itemText(1).toStdString(), "Русский");
    EXPECT_EQ(languages.currentIndex(), GetParam().selected);
}

INSTANTIATE_TEST_SUITE_P(Codes, SettingsFormLanguageTest,
                         ::testing::Values(LanguageCase{"English", "en-us", 0}, LanguageCase{"Russian", "ru-ru", 1},
                                           LanguageCase{"OtherLetterCase", "RU-RU", -1},
                                           LanguageCase{"NoLocaleFile", "de-de", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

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

TEST_F(SettingsFormTest, DefaultSetsMondayAndFullOpacityButNotAutostart) {
    Open(R"({"controlsettings":{"FirstDay":1,"StartWithOS":false,"Transparency":40,"ReminderSound":false,)"
         R"("DesktopNotifications":true},"calendars":[]})");
    EXPECT_FALSE(Control<QCheckBox>("chbReminderSound").isChecked());
    EXPECT_TRUE(Control<QCheckBox>("chbDesktopNotifications").isChecked());
    Click("btnDefault");
    EXPECT_EQ(Control<QComboBox>("cbFirstDay").currentIndex(), 0);
    EXPECT_EQ(Control<QSlider>("opacitySlider").value(), 100);
    EXPECT_TRUE(Control<QCheckBox>("chbReminderSound").isChecked()) << "the sound is on by default";
    EXPECT_FALSE(Control<QCheckBox>("chbDesktopNotifications").isChecked()) << "the own popups are the default";
    EXPECT_FALSE(Control<QCheckBox>("chbStartWithOS").isChecked());
    Click("btnOk");
    EXPECT_EQ(Settings().Common().FirstDay(), 0);
    EXPECT_EQ(Settings().Common().Opacity(), 100);
    EXPECT_FALSE(Settings().Common().StartWithOS());
    EXPECT_FALSE(fs::exists(AutostartEntry()));
    EXPECT_TRUE(Settings().Common().ReminderSound());
    EXPECT_FALSE(Settings().Common().DesktopNotifications());
}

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
    EXPECT_GT(error.text().size(), 40) << "the file system's reason follows";
    EXPECT_EQ(CalendarRows(), std::vector<std::string>{"Home"}) << "the edit is still there";
    EXPECT_EQ(Settings().Calendars().size(), 2u) << "the store is as it was";
    EXPECT_EQ(Settings().Common().Opacity(), 60);

    fs::remove(Data() / "settings.json");
    Click("btnOk");
    EXPECT_FALSE(Form().isVisible());
    EXPECT_EQ(applied_, std::vector<int>{SettingsDialog::kResultOk});
    EXPECT_EQ(StoredCalendarIds(), std::vector<std::string>{"home@x"});
    EXPECT_EQ(Settings().Common().Opacity(), 45);
}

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
    EXPECT_TRUE(pages.item(2)->isHidden());
    EXPECT_EQ(pages.item(1)->text().toStdString(), "Calendars");
    pages.setCurrentRow(1);
    EXPECT_EQ(Control<QStackedWidget>("optionPages").currentWidget()->objectName().toStdString(), "tbsCalendars");
}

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
    EXPECT_EQ(wizard->Page(), 1);
    Find<QPushButton>(*wizard, "btnOpenURL").click();
    SignIns().Last().Done(test::SignedIn("me@x", {{"home@x", "Home", false}}));
    Find<QPushButton>(*wizard, "btnReady").click();

    EXPECT_EQ(CalendarRows(), (std::vector<std::string>{"Work", "Home"}));
    Click("btnOk");
    const CalendarEntry& renewed = *Settings().Calendars()[1];
    EXPECT_EQ(renewed.refreshcode, "1//refresh-me@x");
    EXPECT_EQ(renewed.calendarname, "Home") << "the user's name for it stays";
    EXPECT_FALSE(renewed.signinneeded);
}

} // namespace
} // namespace pellmara
