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
    Open(R"({"controlsettings":{"FirstDay":1,"StartWithOS":false,"Transparency":40},"calendars":[]})");
    Click("btnDefault");
    EXPECT_EQ(Control<QComboBox>("cbFirstDay").currentIndex(), 0);
    EXPECT_EQ(Control<QSlider>("opacitySlider").value(), 100);
    EXPECT_FALSE(Control<QCheckBox>("chbStartWithOS").isChecked());
    Click("btnOk");
    EXPECT_EQ(Settings().Common().FirstDay(), 0);
    EXPECT_EQ(Settings().Common().Opacity(), 100);
    EXPECT_FALSE(Settings().Common().StartWithOS());
    EXPECT_FALSE(fs::exists(AutostartEntry()));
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
    EXPECT_TRUE(error.text().startsWith("The settings could not be saved: ")) << error.text().toStdString();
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
