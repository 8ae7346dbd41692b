#include "providers/caldav/ui/caldavcalendarpage.h"
#include "settings/settings_fixture.h"
#include "settings/settingsstore.h"
#include "settings/translations.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace pellmara {
namespace {

// A lookup the test answers itself.
struct Lookup {
    std::string ServerUrl;
    DavCredentials Credentials;
    std::function<void(const CalDavDiscovery&)> Done;
};

class CalDavPageTest : public SettingsTest {
protected:
    void SetUp() override {
        const std::string name = "locale_en-us.json";
        Home().Write("data/locale/" + name, ReadFile(std::filesystem::path(PELLMARA_SEED_DATA_DIR) / "locale" / name));
        settings_ = std::make_unique<SettingsStore>(Locations());
        localization_ = std::make_unique<Translations>(*settings_);
    }

    std::unique_ptr<CalDavCalendarPage> Page(const CalendarEntry* renewing = nullptr) {
        return std::make_unique<CalDavCalendarPage>(
            *localization_,
            [this](const std::string& serverUrl, const DavCredentials& credentials, ReceiverToken,
                   std::function<void(const CalDavDiscovery&)> done) {
                lookups_.push_back({serverUrl, credentials, std::move(done)});
            },
            renewing);
    }

    template <typename Widget> static Widget& Find(const QWidget& page, const char* name) {
        auto* widget = page.findChild<Widget*>(name);
        if (widget == nullptr) {
            throw std::logic_error(std::string("no widget ") + name);
        }
        return *widget;
    }

    static void Type(const QWidget& page, const std::string& server, const std::string& user,
                     const std::string& password) {
        Find<QLineEdit>(page, "edServer").setText(QString::fromStdString(server));
        Find<QLineEdit>(page, "edUser").setText(QString::fromStdString(user));
        Find<QLineEdit>(page, "edPassword").setText(QString::fromStdString(password));
        Find<QPushButton>(page, "btnFindCalendars").click();
    }

    static CalDavDiscovery Found() {
        CalDavDiscovery discovery;
        discovery.Calendars = {{"https://cal.example.org/dav/anna/personal/", "Personal", "#0082C9"},
                               {"https://cal.example.org/dav/anna/work/", "Work", ""}};
        return discovery;
    }

    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<Translations> localization_;
    std::vector<Lookup> lookups_;
};

TEST_F(CalDavPageTest, TickedCalendarsBecomeEntriesUnderTheServersNamesUnlessRenamed) {
    const auto page = Page();
    Type(*page, " cal.example.org/dav ", "anna", "app pass");
    ASSERT_EQ(lookups_.size(), 1u);
    EXPECT_EQ(lookups_[0].ServerUrl, "https://cal.example.org/dav");
    EXPECT_EQ(lookups_[0].Credentials.User, "anna");
    EXPECT_EQ(lookups_[0].Credentials.Password, "app pass");
    EXPECT_FALSE(page->CanFinish());

    lookups_[0].Done(Found());
    auto& list = Find<QListWidget>(*page, "lstCalendars");
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(0)->checkState(), Qt::Checked);
    EXPECT_TRUE(page->CanFinish());
    list.item(1)->setCheckState(Qt::Checked);
    list.setCurrentRow(1);
    Find<QLineEdit>(*page, "edCalendarDisplayName").setText("Office");
    emit Find<QLineEdit>(*page, "edCalendarDisplayName").textEdited("Office");

    const std::vector<CalendarEntry> entries = page->NewEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].type, CalendarType::CalDav);
    EXPECT_EQ(entries[0].calendarname, "Personal");
    EXPECT_EQ(entries[0].source, "https://cal.example.org/dav/anna/personal/");
    EXPECT_EQ(entries[0].account, "anna");
    EXPECT_EQ(entries[0].refreshcode, "app pass");
    EXPECT_EQ(entries[0].color, "#0082C9") << "the server's calendar-color";
    EXPECT_EQ(entries[1].calendarname, "Office");
    EXPECT_EQ(entries[1].color, "") << "none from the server: the skin's";
    EXPECT_NE(entries[0].calendarid, entries[1].calendarid);
    EXPECT_TRUE(entries[0].calendarid.starts_with("caldav-"));

    // Calendars found with another password are not the ones to add.
    Find<QLineEdit>(*page, "edPassword").setText("other");
    EXPECT_FALSE(page->CanFinish());
}

struct FailureRow {
    const char* name;
    CalDavFailure failure;
    const char* shown;
};

void PrintTo(const FailureRow& row, std::ostream* out) {
    *out << row.name;
}

class CalDavPageFailureTest : public CalDavPageTest, public testing::WithParamInterface<FailureRow> {};

TEST_P(CalDavPageFailureTest, NamesTheStepAndTheServersStatus) {
    const auto page = Page();
    Type(*page, "https://cal.example.org", "anna", "s3cret-pass");
    CalDavDiscovery discovery;
    discovery.Failure = GetParam().failure;
    lookups_.at(0).Done(discovery);
    const std::string shown = Find<QLabel>(*page, "lblFindResult").text().toStdString();
    EXPECT_EQ(shown, GetParam().shown);
    EXPECT_FALSE(page->CanFinish());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, CalDavPageFailureTest,
    testing::Values(
        FailureRow{"WrongPassword",
                   {CalDavStep::Principal, CalDavProblem::WrongPassword, 401, {}, {}},
                   "Finding your account: the server refused the user name or password (HTTP 401). If your provider "
                   "uses two-step sign-in, create an app password for Pellmara."},
        FailureRow{"NotCalDav",
                   {CalDavStep::Principal, CalDavProblem::NotCalDav, 404, {}, {}},
                   "Finding your account: the server does not answer as a CalDAV server (HTTP 404). Check the "
                   "address."},
        FailureRow{"NoCalendars",
                   {CalDavStep::CalendarList, CalDavProblem::NoCalendars, 207, {}, {}},
                   "Listing the calendars: the account holds no calendar with events."},
        FailureRow{"Tls",
                   {CalDavStep::Principal, CalDavProblem::Tls, 0, {}, {}},
                   "Finding your account: the secure connection failed, the server's certificate is not trusted."},
        FailureRow{"ServerError",
                   {CalDavStep::CalendarHome, CalDavProblem::Server, 503, "120", {}},
                   "Finding the calendar folder: the server answered with an error (HTTP 503). Try again later."}));

TEST_F(CalDavPageTest, AnAddressThatIsNotHttpsIsRefusedBeforeAnyLookup) {
    const auto page = Page();
    Type(*page, "http://cal.example.org", "anna", "pass");
    EXPECT_TRUE(lookups_.empty());
    EXPECT_EQ(Find<QLabel>(*page, "lblFindResult").text().toStdString(),
              "Enter the server address as https://… or as a host name.");
}

TEST_F(CalDavPageTest, SigningInAgainTakesTheNewPasswordForTheSameServerAndUser) {
    CalendarEntry entry;
    entry.type = CalendarType::CalDav;
    entry.source = "https://cal.example.org/dav/anna/work/";
    entry.account = "anna";
    entry.refreshcode = "old";
    entry.signinneeded = true;
    const auto page = Page(&entry);
    EXPECT_EQ(Find<QLineEdit>(*page, "edServer").text().toStdString(), entry.source);
    EXPECT_TRUE(Find<QLineEdit>(*page, "edServer").isReadOnly());
    Find<QLineEdit>(*page, "edPassword").setText("new");
    Find<QPushButton>(*page, "btnFindCalendars").click();
    ASSERT_EQ(lookups_.size(), 1u);
    lookups_[0].Done(Found());
    ASSERT_TRUE(page->CanFinish());
    page->RenewEntry(entry);
    EXPECT_EQ(entry.refreshcode, "new");
    EXPECT_FALSE(entry.signinneeded);
}

} // namespace
} // namespace pellmara
