/*
 * These tests drive the add-calendar wizard through its own widgets, found by object name, and
 * read back its messages, button states and the entries it leaves in the calendar list. Sign-ins
 * and iCalendar checks do not run for real in most of them: the fixture records each request, and
 * the test calls its callback by hand, which fixes the moment an answer arrives. Settings are
 * written and loaded before a wizard is built, then the wizard is started and, where focus or
 * closing matters, shown. The last test runs the complete sign-in over HTTP against the fake
 * Google.
 */
#include "fakes/google/fakegoogle.h"
#include "platform/httpclient.h"
#include "platform/qt/qtmainloop.h"
#include "providers/google/ui/signinstarter.h"
#include "settings/ui/addcalendarwizard.h"
#include "settings/ui/settings_ui_fixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <ostream>

namespace pellmara {
namespace {

using test::Find;
using test::SignedIn;

// Tests address these calendars by list row, so the order matters: row 0 is "me@x", row 1
// "Family", row 2 "Holidays". Row 1 has a title unlike its id, which lets a test tell the two
// apart in entries and messages.
const std::vector<GoogleCalendarChoice> kAccountCalendars = {
    {"me@x", "me@x", true}, {"family@group", "Family", false}, {"holidays@group", "Holidays", false}};

// Fixture for the Google path. A test calls Open() first, since every helper that touches the
// wizard dereferences the pointer Open() fills.
class AddCalendarTest : public test::SettingsUiTest {
protected:
    // The settings file must be written before Load(), and the wizard built after it, because it
    // takes the loaded texts. With withBuildClient false the page has no client of the build, so
    // signing in first needs an imported client file.
    void Open(bool withBuildClient = true) {
        WriteSettings(R"({"controlsettings":{"StartWithOS":false},"calendars":[]})");
        Load();
        wizard_ = std::make_unique<AddCalendarWizard>(Localization(), Pages(withBuildClient), calendars_);
        wizard_->StartAdding();
        wizard_->show();
    }
    // The key goes where the keyboard is, as the user's does.
    static void Press(Qt::Key key) {
        // Without a focused widget there is nothing to send the key to. The assertion leaves only
        // this helper, not the calling test, which carries on to its next check.
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), key);
    }
    // The next step has the focus and is the button Enter presses.
    static void ExpectStep(QPushButton& button) {
        // Compares addresses, so the focus must be on this very button and not merely on one like
        // it.
        EXPECT_EQ(QApplication::focusWidget(), &button) << button.objectName().toStdString() << " has no focus";
        EXPECT_TRUE(button.isDefault()) << button.objectName().toStdString() << " is not the default";
    }
    AddCalendarWizard& Wizard() { return *wizard_; }
    // Null unless the wizard's kind page is the Google one. Callers use the result unchecked, so
    // they press Next with Google chosen first.
    GoogleCalendarPage* GooglePage() { return dynamic_cast<GoogleCalendarPage*>(wizard_->KindPage()); }
    template <typename Widget> Widget& Control(const char* name) { return Find<Widget>(*wizard_, name); }
    void Click(const char* button) { Control<QPushButton>(button).click(); }
    bool Enabled(const char* button) { return Control<QPushButton>(button).isEnabled(); }
    QListWidget& CalendarList() { return Control<QListWidget>("lstCalendars"); }
    // The list is filled by a successful sign-in, so a row can be ticked only after Done() has
    // delivered the calendars.
    void Tick(int row, bool ticked) { CalendarList().item(row)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked); }
    // Starts on the kind page with Google chosen, and answers the sign-in it has just begun. It
    // ends on the Google page with the three calendars listed and the first one ticked, so Ready
    // can be pressed straight away.
    void SignInAs(const std::string& account) {
        Click("btnNext");
        Click("btnOpenURL");
        SignIns().Last().Done(SignedIn(account, kAccountCalendars));
    }
    std::string Message() { return Control<QLabel>("lblSignInMessage").text().toStdString(); }

    // Handed to the wizard, which adds its entries here when Ready succeeds; tests also put
    // entries in beforehand to provoke a duplicate. Declared before wizard_, so it is destroyed
    // after the wizard that works on it.
    CalendarEntries calendars_;

private:
    std::unique_ptr<AddCalendarWizard> wizard_;
};

TEST_F(AddCalendarTest, KindPageOffersGoogleAndICalendar) {
    Open();
    EXPECT_EQ(Wizard().Page(), 0);
    EXPECT_EQ(Wizard().windowTitle().toStdString(), "Add New Calendar");
    EXPECT_TRUE(Control<QRadioButton>("googleCalendar").isChecked());
    EXPECT_TRUE(Control<QRadioButton>("localCalendar").isEnabled());
    EXPECT_FALSE(Control<QRadioButton>("calDavCalendar").isEnabled());
    EXPECT_FALSE(Enabled("btnBack"));
    // isVisibleTo() asks whether the button itself is hidden within the wizard, whatever the state
    // of the window on the screen.
    EXPECT_FALSE(Control<QPushButton>("btnReady").isVisibleTo(&Wizard()));
}

// The checks the iCalendar page starts, answered by the test.
struct PendingChecks {
    // Filled together with answers: sources[i] is what was asked, and answers[i] is the callback
    // that finishes that same check.
    std::vector<std::string> sources;
    std::vector<std::function<void(const IcsCheck&)>> answers;
};

// Fixture for the iCalendar path, with a wizard_ of its own that hides the private one of the base
// class. The base pointer stays null here, so tests use Page() and ReadyEnabled(), not Control(),
// Click() or Wizard().
class AddICalendarTest : public AddCalendarTest {
protected:
    // Builds the wizard with faked iCalendar services and goes on to the iCalendar page. The
    // language is spliced into the settings between two raw strings that carry its quotes, so
    // "ru-ru" gives "Language":"ru-ru".
    void OpenICalendarPage(const std::string& language = "en-us") {
        WriteSettings(R"({"controlsettings":{"StartWithOS":false,"Language":")" + language + R"("},"calendars":[]})");
        Load();
        IcsPageServices services;
        // Keeps the callback instead of calling it, so the page stays in its checking state until
        // the test answers, and that state can be examined.
        services.StartCheck = [this](const std::string& source, ReceiverToken,
                                     std::function<void(const IcsCheck&)> done) {
            checks_.sources.push_back(source);
            checks_.answers.push_back(std::move(done));
        };
        // The path need not exist, as the faked check never opens it.
        services.ChooseFile = [](QWidget&, const Translations&) { return std::string("/home/me/Holidays.ics"); };
        wizard_ = std::make_unique<AddCalendarWizard>(Localization(), Pages(GoogleServices(), services), calendars_);
        wizard_->StartAdding();
        wizard_->show();
        // Google is chosen when the wizard opens, so the kind must be switched before Next is
        // pressed.
        Find<QRadioButton>(*wizard_, "localCalendar").setChecked(true);
        Find<QPushButton>(*wizard_, "btnNext").click();
    }
    template <typename Widget> Widget& Page(const char* name) { return Find<Widget>(*wizard_, name); }
    bool ReadyEnabled() { return Page<QPushButton>("btnReady").isEnabled(); }

    // Declared before wizard_, so it outlives the wizard whose StartCheck service writes into it.
    PendingChecks checks_;
    std::unique_ptr<AddCalendarWizard> wizard_;
};

TEST_F(AddICalendarTest, ACheckedSourceOffersItsNameAndBecomesAnEntry) {
    OpenICalendarPage();
    ASSERT_NE(dynamic_cast<IcsCalendarPage*>(wizard_->KindPage()), nullptr);
    EXPECT_FALSE(ReadyEnabled());

    Page<QLineEdit>("edSource").setText("webcal://example.org/team.ics");
    Page<QPushButton>("btnCheck").click();
    EXPECT_FALSE(Page<QPushButton>("btnCheck").isEnabled()) << "one check at a time";
    EXPECT_EQ(Page<QLabel>("lblCheckResult").text().toStdString(), "Checking...");
    ASSERT_EQ(checks_.sources, std::vector<std::string>{"webcal://example.org/team.ics"});
    // The number of events goes into the result line, "Team" into the name box, and the last
    // value, "turquoise", ends up as the entry's colour.
    checks_.answers[0]({IcsCheck::Fault::None, 42, "Team", "example.org", "", "turquoise"});
    EXPECT_EQ(Page<QLabel>("lblCheckResult").text().toStdString(), "42 events found");
    EXPECT_EQ(Page<QLineEdit>("edCalendarDisplayName").text().toStdString(), "Team");
    EXPECT_TRUE(ReadyEnabled());

    // Another source must be checked anew.
    Page<QLineEdit>("edSource").setText("webcal://example.org/other.ics");
    EXPECT_FALSE(ReadyEnabled());
    // Going back to the checked address makes the earlier answer count again. No second answer is
    // given, and clicking a disabled Ready would do nothing, so the entry below proves it.
    Page<QLineEdit>("edSource").setText("webcal://example.org/team.ics");
    Page<QLineEdit>("edCalendarDisplayName").setText("My team");
    Page<QPushButton>("btnReady").click();
    ASSERT_EQ(calendars_.size(), 1u);
    const CalendarEntry& entry = *calendars_[0];
    EXPECT_EQ(entry.type, CalendarType::ICalendar);
    EXPECT_EQ(entry.source, "webcal://example.org/team.ics");
    EXPECT_EQ(entry.calendarname, "My team");
    // rfind with position 0 tests for a prefix. Only "ical-" is fixed; the rest of the id is left
    // open.
    EXPECT_EQ(entry.calendarid.rfind("ical-", 0), 0u) << entry.calendarid;
    EXPECT_EQ(entry.updateinterval, 15);
    EXPECT_EQ(entry.color, "#40E0D0") << "the file's COLOR, a CSS name";
}

// One source typed into the page. A row has either a refusal, and then offeredName is not looked
// at, or an empty refusal and the name expected after the check.
struct IcsSourceRow {
    const char* name;
    std::string language;
    std::string source;
    // Refused before any check, with this message; empty when the source is checked.
    std::string refusal;
    // The name offered after a check finding no name in the calendar: a file's own name, none for an address.
    std::string offeredName;
};

class IcsSourceTest : public AddICalendarTest, public ::testing::WithParamInterface<IcsSourceRow> {};

// Each row takes one of two paths: refused on the spot with a message in the chosen language, or
// passed on to a check that finds two events and no calendar name.
TEST_P(IcsSourceTest, AddressesOfAnyCaseAreCheckedAndOtherSchemesRefused) {
    const IcsSourceRow& row = GetParam();
    OpenICalendarPage(row.language);
    Page<QLineEdit>("edSource").setText(QString::fromStdString(row.source));
    Page<QPushButton>("btnCheck").click();
    if (!row.refusal.empty()) {
        EXPECT_TRUE(checks_.sources.empty()) << "nothing is read";
        EXPECT_EQ(Page<QLabel>("lblCheckResult").text().toStdString(), row.refusal);
        EXPECT_FALSE(ReadyEnabled());
        // No check was started, so there is no answers[0] to call.
        return;
    }
    ASSERT_EQ(checks_.sources, std::vector<std::string>{row.source});
    // The colour is left out and takes its default. With an empty calendar name the page must find
    // one itself: "/home/me/team.ics" offers "team", a web address offers nothing.
    checks_.answers[0]({IcsCheck::Fault::None, 2, "", "", ""});
    EXPECT_EQ(Page<QLineEdit>("edCalendarDisplayName").text().toStdString(), row.offeredName);
    EXPECT_TRUE(ReadyEnabled());
}

const IcsSourceRow kIcsSources[] = {
    {"Http", "en-us", "http://example.org/team.ics",
     "Cannot use this address: only https:// and webcal:// addresses are supported", ""},
    {"HttpRussian", "ru-ru", "http://example.org/team.ics",
     "Этот адрес не подходит: поддерживаются только адреса https:// и webcal://", ""},
    {"HttpUpperCase", "en-us", "HTTP://example.org/team.ics",
     "Cannot use this address: only https:// and webcal:// addresses are supported", ""},
    {"Ftp", "en-us", "ftp://example.org/team.ics",
     "Cannot use this address: only https:// and webcal:// addresses are supported", ""},
    {"HttpsUpperCase", "en-us", "HTTPS://example.org/team.ics", "", ""},
    {"WebcalMixedCase", "en-us", "WebCal://example.org/team.ics", "", ""},
    {"File", "en-us", "/home/me/team.ics", "", "team"},
};

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, IcsSourceTest, ::testing::ValuesIn(kIcsSources),
                         [](const auto& info) { return std::string(info.param.name); });

// Typing the address and Enter checks it; once checked, Enter adds it, the keyboard staying in the box all along.
TEST_F(AddICalendarTest, EnterChecksTheTypedAddressThenAddsIt) {
    OpenICalendarPage();
    wizard_->activateWindow();
    // Keyboard focus exists only in an active window; without this wait the focus checks would
    // depend on the window system's timing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(wizard_.get()));
    auto& source = Page<QLineEdit>("edSource");
    source.setFocus();
    QTest::keyClicks(&source, "webcal://example.org/team.ics");
    EXPECT_TRUE(Page<QPushButton>("btnCheck").isDefault());
    // The key goes to the text box, yet the dialog's default button acts on it. That is why the
    // default has to move from Check to Ready once the answer is in.
    QTest::keyClick(&source, Qt::Key_Return);
    ASSERT_EQ(checks_.sources, std::vector<std::string>{"webcal://example.org/team.ics"});
    checks_.answers[0]({IcsCheck::Fault::None, 42, "Team", "example.org", "", ""});
    EXPECT_TRUE(Page<QPushButton>("btnReady").isDefault());
    EXPECT_EQ(QApplication::focusWidget(), &source) << "a step coming in does not take the box from the user";
    QTest::keyClick(&source, Qt::Key_Return);
    EXPECT_EQ(calendars_.size(), 1u);
    EXPECT_FALSE(wizard_->isVisible());
}

// Choosing a file starts its check without a press of Check, and a failed check leaves Check
// usable for another try.
TEST_F(AddICalendarTest, AFailedCheckTellsWhyAndAChosenFileIsCheckedAtOnce) {
    OpenICalendarPage();
    Page<QPushButton>("btnChooseFile").click();
    ASSERT_EQ(checks_.sources, std::vector<std::string>{"/home/me/Holidays.ics"});
    // Only the file's name reaches the message; the detail "no BEGIN:VCALENDAR" is not shown to
    // the user.
    checks_.answers[0]({IcsCheck::Fault::NotICalendar, 0, "", "Holidays.ics", "no BEGIN:VCALENDAR"});
    EXPECT_EQ(Page<QLabel>("lblCheckResult").text().toStdString(), "Holidays.ics holds no calendar.");
    EXPECT_FALSE(ReadyEnabled());
    Page<QPushButton>("btnCheck").click();
    // The second check has its own callback, so the index moves on to 1.
    checks_.answers[1]({IcsCheck::Fault::None, 3, "", "Holidays.ics", ""});
    // A file without a name of its own is named after the file.
    EXPECT_EQ(Page<QLineEdit>("edCalendarDisplayName").text().toStdString(), "Holidays");
    EXPECT_TRUE(ReadyEnabled());
    // Back and Next again start the page afresh.
    Page<QPushButton>("btnBack").click();
    Page<QPushButton>("btnNext").click();
    EXPECT_TRUE(Page<QLineEdit>("edSource").text().isEmpty());
    EXPECT_FALSE(ReadyEnabled());
}

// Follows Ready through every condition: off before the sign-in, on with the first calendar
// ticked, off when that is unticked, on with another, and off again after Back and Next.
TEST_F(AddCalendarTest, ReadyOnlyWithASignInAndATickedCalendar) {
    Open();
    Click("btnNext");
    EXPECT_EQ(Wizard().Page(), 1);
    EXPECT_FALSE(Enabled("btnReady"));
    EXPECT_FALSE(Control<QLineEdit>("edGoogleResponse").isEnabled()) << "no sign-in waits for a code yet";

    Click("btnOpenURL");
    EXPECT_EQ(opened_.size(), 1u) << "the consent page went to the browser";
    EXPECT_TRUE(GooglePage()->IsBusy());
    EXPECT_FALSE(Enabled("btnOpenURL"));
    EXPECT_TRUE(Control<QPushButton>("btnCancelSignIn").isVisibleTo(&Wizard()));
    EXPECT_EQ(SignIns().Last().Client.ClientId, test::BuildTestClient().ClientId);

    SignIns().Last().Done(SignedIn("me@x", kAccountCalendars));
    EXPECT_FALSE(GooglePage()->IsBusy());
    // Abandoned is also set after a success, so by itself it does not mean that the user
    // cancelled.
    EXPECT_TRUE(SignIns().Last().Abandoned) << "a finished session is released";
    EXPECT_EQ(CalendarList().count(), 3);
    EXPECT_EQ(CalendarList().item(0)->checkState(), Qt::Checked) << "the first is ticked";
    EXPECT_EQ(Message(), "Signed in as me@x.");
    EXPECT_TRUE(Enabled("btnReady"));
    Tick(0, false);
    EXPECT_FALSE(Enabled("btnReady"));
    Tick(2, true);
    EXPECT_TRUE(Enabled("btnReady"));

    Click("btnBack");
    Click("btnNext");
    EXPECT_FALSE(Enabled("btnReady")) << "the Google page starts afresh";
    EXPECT_EQ(CalendarList().count(), 0);
}

// From the keyboard alone: Next, "Sign in with Google…", then Ready, each in turn with the focus and the default, so
// Enter and Space go on; nothing throws the work away.
TEST_F(AddCalendarTest, TheKeyboardGoesFromStepToStep) {
    Open();
    Wizard().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Wizard()));
    ExpectStep(Control<QPushButton>("btnNext"));
    // Sent to the radio button, not to Next: Enter must reach the default button from wherever the
    // keyboard is on the page.
    QTest::keyClick(&Control<QRadioButton>("googleCalendar"), Qt::Key_Return);
    ASSERT_EQ(Wizard().Page(), 1) << "Enter on a kind goes on";
    ExpectStep(Control<QPushButton>("btnOpenURL"));

    Press(Qt::Key_Space);
    ASSERT_EQ(SignIns().Count(), 1u);
    EXPECT_FALSE(Control<QPushButton>("btnOpenURL").isDefault()) << "nothing to press while the browser is asked";
    // Goes to whatever has the focus now. Had Cancel inherited it from the disabled sign-in
    // button, a second press of Space would end the sign-in.
    Press(Qt::Key_Space);
    EXPECT_TRUE(GooglePage()->IsBusy()) << "Space did not cancel the sign-in";
    EXPECT_TRUE(Wizard().isVisible());

    SignIns().Last().Done(SignedIn("me@x", kAccountCalendars));
    ExpectStep(Control<QPushButton>("btnReady"));
    // Ticking in the list keeps the keyboard there.
    CalendarList().setFocus();
    Tick(0, false);
    // With nothing ticked Ready is disabled, and it must give up the default as well; ticking row
    // 1 brings the default back without moving the focus.
    EXPECT_FALSE(Control<QPushButton>("btnReady").isDefault());
    Tick(1, true);
    EXPECT_EQ(QApplication::focusWidget(), &CalendarList());
    EXPECT_TRUE(Control<QPushButton>("btnReady").isDefault());
    Press(Qt::Key_Return);
    EXPECT_FALSE(Wizard().isVisible());
    ASSERT_EQ(calendars_.size(), 1u);
    // Row 0 was unticked and row 1 ticked, so the single entry must be the second calendar.
    EXPECT_EQ(calendars_[0]->calendarid, "family@group");
}

TEST_F(AddCalendarTest, EveryTickedCalendarBecomesAnEntry) {
    Open();
    SignInAs("me@x");
    Tick(1, true);
    // The second row gets a name of the user's; the first keeps an empty one.
    CalendarList().setCurrentRow(0);
    // One text box serves all rows and shows the name of the current row, so the row must be
    // selected before its name is edited. A name has to survive the move to another row, as "Our
    // family" does below.
    Control<QLineEdit>("edCalendarDisplayName").clear();
    CalendarList().setCurrentRow(1);
    auto& name = Control<QLineEdit>("edCalendarDisplayName");
    EXPECT_EQ(name.text().toStdString(), "Family");
    name.selectAll();
    name.setText(QString());
    name.insert("Our family");
    CalendarList().setCurrentRow(0);
    name.selectAll();
    name.del();
    Click("btnReady");

    EXPECT_EQ(Wizard().result(), QDialog::Accepted);
    ASSERT_EQ(calendars_.size(), 2u);
    const CalendarEntry& first = *calendars_[0];
    EXPECT_EQ(first.calendarid, "me@x");
    EXPECT_EQ(first.calendarname, "me@x") << "an empty name takes the calendar's title";
    EXPECT_EQ(first.type, CalendarType::Google);
    EXPECT_EQ(first.updateinterval, 15);
    EXPECT_EQ(first.tokentype, "Bearer");
    EXPECT_EQ(first.refreshcode, "1//refresh-me@x");
    EXPECT_EQ(first.account, "me@x");
    EXPECT_TRUE(first.clientid.empty()) << "the build's client is not stored";
    EXPECT_TRUE(first.clientsecret.empty());
    EXPECT_EQ(calendars_[1]->calendarid, "family@group");
    EXPECT_EQ(calendars_[1]->calendarname, "Our family");
}

TEST_F(AddCalendarTest, CalendarOfTheSameAccountIsRefusedOnce) {
    Open();
    // Same id, type and account as the first calendar of the coming sign-in, which is ticked by
    // default, so pressing Ready collides with it.
    calendars_.push_back(std::make_unique<CalendarEntry>(
        CalendarEntry{.calendarname = "Mine", .calendarid = "me@x", .type = CalendarType::Google, .account = "me@x"}));
    SignInAs("me@x");
    Click("btnReady");
    EXPECT_TRUE(Wizard().isVisible()) << "the user can untick it";
    EXPECT_EQ(Message(), "The calendar \"me@x\" of this account is already in your list.");
    EXPECT_EQ(calendars_.size(), 1u);

    Click("btnBack");
    SignInAs("other@y"); // the same calendar id seen from another account is another entry
    Click("btnReady");
    EXPECT_EQ(calendars_.size(), 2u);
}

// A file of an older version names no account: its calendar is the same one when the client is.
TEST_F(AddCalendarTest, ACalendarOfAnOlderFileIsRefusedByItsIdAndClient) {
    Open();
    calendars_.push_back(std::make_unique<CalendarEntry>());
    // The new entry would not store the build's client either, so the client id is empty on both
    // sides and the two count as the same calendar. The message can take "Family" only from the
    // signed-in account's list.
    calendars_[0]->calendarid = "family@group"; // no name, no account
    calendars_[0]->type = CalendarType::Google;
    SignInAs("me@x");
    Tick(0, false);
    Tick(1, true);
    Click("btnReady");
    EXPECT_EQ(Message(), "The calendar \"Family\" of this account is already in your list.");
    EXPECT_EQ(calendars_.size(), 1u);
}

// One way a sign-in can fail and what the page must then show.
struct FailureCase {
    const char* name;
    SignInFailure failure;
    // Quoted in brackets by the messages that mention it; when it is empty, a refused exchange
    // reads "no answer from the server" instead.
    const char* serverError;
    const char* message;
    // True where the session goes on after the failure and can still be completed: the page stays
    // busy and the sign-in button disabled.
    bool stillWaiting;
};

// Shown by name in failure messages.
std::ostream& operator<<(std::ostream& out, const FailureCase& row) {
    return out << row.name;
}

class SignInFailureTest : public AddCalendarTest, public ::testing::WithParamInterface<FailureCase> {};

// A failure arrives through the same Done callback as a success, with only the failure and the
// server's words set.
TEST_P(SignInFailureTest, ShowsAReadableMessageAndKeepsThePage) {
    Open();
    Click("btnNext");
    Click("btnOpenURL");
    SignInResult failed;
    failed.Failure = GetParam().failure;
    failed.ServerError = GetParam().serverError;
    SignIns().Last().Done(failed);
    EXPECT_EQ(Message(), GetParam().message);
    EXPECT_EQ(GooglePage()->IsBusy(), GetParam().stillWaiting);
    EXPECT_FALSE(Enabled("btnReady"));
    EXPECT_EQ(Enabled("btnOpenURL"), !GetParam().stillWaiting) << "the user can try again";
}

INSTANTIATE_TEST_SUITE_P(
    Failures, SignInFailureTest,
    ::testing::Values(
        FailureCase{"ConsentDenied", SignInFailure::ConsentDenied, "access_denied",
                    "Google did not grant access (access_denied).", false},
        FailureCase{"ExchangeFailed", SignInFailure::ExchangeFailed, "invalid_grant",
                    "Google did not accept the sign-in (invalid_grant).", false},
        FailureCase{"ExchangeWithoutAnswer", SignInFailure::ExchangeFailed, "",
                    "Google did not accept the sign-in (no answer from the server).", false},
        FailureCase{"ListFailed", SignInFailure::ListFailed, "403", "The list of calendars could not be fetched (403).",
                    false},
        FailureCase{"TimedOut", SignInFailure::TimedOut, "", "The sign-in took too long. Please try again.", false},
        FailureCase{"StateMismatch", SignInFailure::StateMismatch, "",
                    "The browser answered for another sign-in. Please sign in again.", true},
        FailureCase{"BrowserNotOpened", SignInFailure::BrowserNotOpened, "",
                    "The browser could not be opened. Open this address in a browser, then paste the code that "
                    "Google shows:",
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AddCalendarTest, WithoutBrowserTheAddressIsShownAndTheCodeCanBePasted) {
    Open();
    Click("btnNext");
    Click("btnOpenURL");
    SignInResult noBrowser;
    noBrowser.Failure = SignInFailure::BrowserNotOpened;
    // This failure does not end the session, so the code pasted below goes to the same sign-in.
    SignIns().Last().Done(noBrowser);
    EXPECT_EQ(Control<QLineEdit>("edConsentUrl").text().toStdString(), opened_.at(0));
    Control<QLineEdit>("edGoogleResponse").setText("  4/0code \n");
    Click("btnGoogleAuth");
    // The page hands over the text untouched, with its spaces and line break.
    EXPECT_EQ(SignIns().Last().Codes, std::vector<std::string>{"  4/0code \n"}) << "the session trims it";
}

TEST_F(AddCalendarTest, CancelSignInAbandonsTheSessionAndClosingTheWizardToo) {
    Open();
    Click("btnNext");
    Click("btnOpenURL");
    Click("btnCancelSignIn");
    EXPECT_TRUE(SignIns().Last().Abandoned);
    EXPECT_FALSE(GooglePage()->IsBusy());
    EXPECT_TRUE(Enabled("btnOpenURL"));

    // A second sign-in is begun so that the wizard is closed while one is still running.
    Click("btnOpenURL");
    Click("btnCancel");
    EXPECT_TRUE(SignIns().Last().Abandoned);
    EXPECT_TRUE(calendars_.empty());
}

// Without a client of the build the user has to import one, and the entries then carry its id and
// secret, unlike those made with the build's client, where both stay empty.
TEST_F(AddCalendarTest, OwnClientIsUsedAndStoredWithTheEntries) {
    Open(false);
    Click("btnNext");
    EXPECT_TRUE(Control<QWidget>("gpGoogleClient").isVisibleTo(&Wizard())) << "open when the build has no client";
    EXPECT_FALSE(Enabled("btnOpenURL")) << "no client to sign in with";
    // The path must be set and the file written before the import button is clicked. This one has
    // its client under "web" and is refused; the next has it under "installed" and is accepted.
    chosenClientFile_ = (Home().Path() / "web.json").string();
    Home().Write("web.json", R"({"web":{"client_id":"w","client_secret":"s"}})");
    Click("btnImportClient");
    EXPECT_EQ(Message(), "web.json is not the client file of a Google desktop application.");
    EXPECT_FALSE(Enabled("btnOpenURL"));

    chosenClientFile_ = (Home().Path() / "client_secret.json").string();
    Home().Write("client_secret.json", R"({"installed":{"client_id":"mine.apps","client_secret":"my-secret"}})");
    Click("btnImportClient");
    ASSERT_TRUE(Enabled("btnOpenURL"));
    Click("btnOpenURL");
    EXPECT_EQ(SignIns().Last().Client.ClientId, "mine.apps");
    EXPECT_EQ(SignIns().Last().Client.ClientSecret, "my-secret");
    SignIns().Last().Done(SignedIn("me@x", kAccountCalendars));
    Click("btnReady");
    ASSERT_EQ(calendars_.size(), 1u);
    EXPECT_EQ(calendars_[0]->clientid, "mine.apps");
    EXPECT_EQ(calendars_[0]->clientsecret, "my-secret");
}

TEST_F(AddCalendarTest, SignInAgainRefusesAnAccountWithoutTheCalendar) {
    WriteSettings(R"({"controlsettings":{"StartWithOS":false},"calendars":[]})");
    Load();
    // Declared before the wizard that renews it, so it is still there when the wizard is
    // destroyed. It is not in calendars_, which stays empty here.
    CalendarEntry entry{
        .calendarname = "Family", .calendarid = "family@group", .type = CalendarType::Google, .refreshcode = "old"};
    entry.signinneeded = true;
    AddCalendarWizard wizard(Localization(), Pages(), calendars_);
    wizard.StartRenewing(entry);
    EXPECT_EQ(wizard.windowTitle().toStdString(), "Sign In Again");
    // This wizard is never shown, so plain isVisible() would be false for any button;
    // isVisibleTo() still tells whether Back was hidden on purpose.
    EXPECT_FALSE(Find<QPushButton>(wizard, "btnBack").isVisibleTo(&wizard));
    Find<QPushButton>(wizard, "btnOpenURL").click();
    // The account's only calendar is "other@y". As "family@group" is not among its calendars,
    // Ready stays off and the entry keeps its old refresh code.
    SignIns().Last().Done(SignedIn("other@y", {{"other@y", "other@y", true}}));
    EXPECT_FALSE(Find<QPushButton>(wizard, "btnReady").isEnabled());
    EXPECT_EQ(Find<QLabel>(wizard, "lblSignInMessage").text().toStdString(),
              "This account has no calendar \"family@group\". Sign in with the account that holds it.");
    EXPECT_EQ(entry.refreshcode, "old");
}

// The whole sign-in through the real session, the fake Google and a browser that follows the redirect.
TEST_F(AddCalendarTest, SignsInAgainstTheFakeGoogle) {
    test::FakeGoogle& google = test::FakeGoogle::Shared();
    WriteSettings(R"({"controlsettings":{"StartWithOS":false},"calendars":[]})");
    Load();
    // Declared before the services and the wizard, so the loop that the sign-in starter uses
    // outlives both.
    QtMainLoop loop;
    GooglePageServices services;
    services.StartSignIn = GoogleSignInStarter(loop);
    services.BuildClient = [] { return OAuthClient{test::kFakeClientId, test::kFakeClientSecret, {}, {}}; };
    // Plays the browser: asks for the consent page, then follows the redirect by hand to bring the
    // code back to the waiting session. It reports success only for a 302 followed by a 200, and
    // the second request is not sent without the 302.
    services.OpenUrl = [](const std::string& url) {
        HttpRequest consent;
        consent.url = url;
        const HttpResponse redirect = HttpClient().Send(consent);
        HttpRequest back;
        back.url = redirect.Header("Location").value_or("");
        return redirect.status == 302 && HttpClient().Send(back).status == 200;
    };
    AddCalendarWizard wizard(Localization(), Pages(services), calendars_);
    wizard.StartAdding();
    Find<QPushButton>(wizard, "btnNext").click();
    Find<QPushButton>(wizard, "btnOpenURL").click();
    // The result is delivered through the Qt event loop, which does not run by itself in a test,
    // so events are processed here until the page is no longer busy. With 3000 rounds of at least
    // 10 ms, it gives up after 30 seconds or a little more.
    for (int i = 0; i < 3000 && dynamic_cast<GoogleCalendarPage*>(wizard.KindPage())->IsBusy(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    // If the sign-in failed or ran out of time, the page's own message is printed as the reason.
    ASSERT_TRUE(Find<QPushButton>(wizard, "btnReady").isEnabled())
        << Find<QLabel>(wizard, "lblSignInMessage").text().toStdString();
    Find<QPushButton>(wizard, "btnReady").click();
    ASSERT_EQ(calendars_.size(), 1u);
    EXPECT_EQ(calendars_[0]->calendarid, "user@example.com");
    EXPECT_EQ(calendars_[0]->account, "user@example.com");
    EXPECT_TRUE(calendars_[0]->refreshcode.starts_with("1//fake-refresh-"));
    // Confirms that the sign-in really went through the fake server.
    const auto requests = google.TakeRequests();
    EXPECT_FALSE(requests.empty());
}

} // namespace
} // namespace pellmara
