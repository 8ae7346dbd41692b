// Discovery and sync against a real CalDAV server: Radicale on 127.0.0.1 over TLS with one htpasswd user, started
// once for the whole program and seeded over HTTP by the tests.
#include "core/providermessages.h"
#include "fakes/https_server.h"
#include "fakes/journal_host.h"
#include "fakes/manual_main_loop.h"
#include "fakes/temp_dir.h"
#include "platform/encoding.h"
#include "platform/httpclient.h"
#include "providers/caldav/caldavcache.h"
#include "providers/caldav/caldavdiscovery.h"
#include "providers/caldav/caldavprovider.h"
#include "providers/caldav/caldavstore.h"
#include "providers/caldav/caldavsync.h"
#include "providers/caldav/davaddress.h"
#include "settings/calendarentry.h"

#include <gtest/gtest.h>
#include <memory>

namespace pellmara::test {
namespace {

constexpr const char* kUser = "anna";
constexpr const char* kPassword = "app-password-7";
// The server is shared by the whole program, so the sync tests' calendars can be there when
// discovery runs. This common name is how Lines leaves them out.
constexpr const char* kSyncCalendarName = "Sync";

// The day is pasted behind "202001" and needs two digits: "15" gives 20200115T100000, ten o'clock
// in Berlin on 15 January 2020. The title goes in unescaped, so it must not hold characters that
// iCalendar text would escape.
std::string Calendar(const std::string& uid, const std::string& title, const std::string& day) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//tests//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
           "\r\nDTSTAMP:20200101T000000Z\r\nDTSTART;TZID=Europe/Berlin:202001" + day +
           "T100000\r\nDURATION:PT1H\r\nSUMMARY:" + title + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// The server, and the requests that seed it: the test's own HTTP, with the user's credentials.
class Radicale {
public:
    // These three calendars are what the discovery tests expect to find or to miss, so adding one
    // here changes their expected list.
    Radicale()
        : server_("radicale_server.py",
                  {"--folder", (folder_.Path() / "radicale").string(), "--user", kUser, "--password", kPassword}) {
        MakeCalendar("/anna/work/", "Work", "#3A87ADFF", "VEVENT");
        MakeCalendar("/anna/tasks/", "Tasks", "#795AABFF", "VTODO");
        // The empty colour leaves the property out of the request, which gives discovery a
        // calendar without a colour.
        MakeCalendar("/anna/empty/", "Empty", "", "VEVENT");
    }

    std::string Url(const std::string& path = "") const { return server_.BaseUrl() + path; }

    void MakeCalendar(const std::string& path, const std::string& name, const std::string& color,
                      const std::string& component) {
        // Name and colour are pasted into the XML as they are, so callers pass text without markup
        // characters. Only 201 is accepted, so the path must be one that does not exist yet.
        Send("MKCALENDAR", path,
             R"(<?xml version="1.0" encoding="utf-8"?><c:mkcalendar xmlns:d="DAV:" )"
             R"(xmlns:c="urn:ietf:params:xml:ns:caldav" xmlns:a="http://apple.com/ns/ical/"><d:set><d:prop>)"
             "<d:displayname>" +
                 name + "</d:displayname>" +
                 (color.empty() ? "" : "<a:calendar-color>" + color + "</a:calendar-color>") +
                 "<c:supported-calendar-component-set><c:comp name=\"" + component +
                 "\"/></c:supported-calendar-component-set></d:prop></d:set></c:mkcalendar>",
             201);
    }
    // The 0 asks Send to accept both answers a PUT can give here: 201 for a new event and 204 for
    // a replaced one.
    void Put(const std::string& path, const std::string& text) { Send("PUT", path, text, 0); }
    void Delete(const std::string& path) { Send("DELETE", path, "", 200); }

private:
    // The assertions need a function that returns void, and they leave only this function. A
    // failed request is recorded as a test failure, but the constructor or test that called it
    // goes on.
    void Send(const std::string& method, const std::string& path, const std::string& body, int expected) {
        HttpRequest request;
        request.method = method;
        request.url = Url(path);
        request.body = body;
        request.contentType = method == "PUT" ? "text/calendar; charset=utf-8" : "application/xml; charset=utf-8";
        // The credentials go along with the first request, without waiting for the server to ask
        // for them.
        request.headers = {"Authorization: Basic " + Base64Encode(std::string(kUser) + ":" + kPassword)};
        const HttpResponse response = HttpClient().Send(request);
        ASSERT_TRUE(response.transportOk) << response.resultText;
        if (expected != 0) {
            ASSERT_EQ(response.status, expected) << method << " " << path << ": " << response.body;
        } else {
            ASSERT_TRUE(response.status == 201 || response.status == 204) << method << " " << path;
        }
    }

    // Must stay above server_: members are built in this order, and the server's arguments use the
    // folder's path. Taken down in reverse, the server goes before its folder.
    TempDir folder_;
    FakeHttpsServer server_;
};

// One start for the whole program.
Radicale& Server() {
    // Built at the first call, so the server starts only when a test needs it, and the same one
    // serves the tests after that.
    static Radicale radicale;
    return radicale;
}

// The calendars found, but those the sync tests made for themselves.
std::vector<std::string> Lines(const CalDavDiscovery& discovery) {
    std::vector<std::string> lines;
    for (const CalDavCalendar& calendar : discovery.Calendars) {
        if (calendar.Name != kSyncCalendarName) {
            // Only the path of the address is kept, so the expected lines need not know the host
            // and port of this run.
            lines.push_back(calendar.Name + " " + calendar.Color + " " + DavPath(calendar.Url));
        }
    }
    return lines;
}

struct DiscoveryRow {
    const char* name;
    std::function<std::string()> typed; // what the user types as the server address
};

// GoogleTest finds this by the type's namespace and prints the row's name in its messages in place
// of the raw bytes of the struct.
void PrintTo(const DiscoveryRow& row, std::ostream* out) {
    *out << row.name;
}

class RadicaleDiscoveryTest : public testing::TestWithParam<DiscoveryRow> {};

// The tasks-only calendar is never offered.
TEST_P(RadicaleDiscoveryTest, FindsTheCalendarsOfEvents) {
    DavSession session({kUser, kPassword}, {});
    // The typed text goes through CalDavServerUrl first, since the bare host row has no scheme.
    const CalDavDiscovery discovery = DiscoverCalDav(session, CalDavServerUrl(GetParam().typed()));
    ASSERT_FALSE(discovery.Failure) << discovery.Failure->Detail;
    EXPECT_EQ(DavPath(discovery.PrincipalUrl), "/anna/");
    // The seeded colour #3A87ADFF comes back as #3A87AD, without its last two digits. Two spaces
    // follow "Empty" because its colour is empty.
    EXPECT_EQ(Lines(discovery), (std::vector<std::string>{"Empty  /anna/empty/", "Work #3A87AD /anna/work/"}));
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, RadicaleDiscoveryTest,
    testing::Values(DiscoveryRow{"BareHost", [] { return Server().Url().substr(std::string("https://").size()); }},
                    DiscoveryRow{"WellKnownPath", [] { return Server().Url("/.well-known/caldav"); }},
                    DiscoveryRow{"PrincipalUrl", [] { return Server().Url("/anna/"); }},
                    DiscoveryRow{"CalendarUrl", [] { return Server().Url("/anna/work/"); }}));

TEST(RadicaleFailureTest, AWrongPasswordFailsAtOnceNamingTheStep) {
    DavSession session({kUser, "wrong"}, {});
    const CalDavDiscovery discovery = DiscoverCalDav(session, Server().Url());
    ASSERT_TRUE(discovery.Failure);
    EXPECT_EQ(discovery.Failure->Problem, CalDavProblem::WrongPassword);
    EXPECT_EQ(discovery.Failure->Step, CalDavStep::Principal);
    EXPECT_EQ(discovery.Failure->Status, 401);
    EXPECT_EQ(session.Requests(), 2); // the well-known address's redirect, and the refused PROPFIND
    // The detail must not repeat the password. As the password here is "wrong", the message cannot
    // use that word for anything else either.
    EXPECT_EQ(discovery.Failure->Detail.find("wrong"), std::string::npos) << discovery.Failure->Detail;
}

TEST(RadicaleFailureTest, AServerThatIsNoCalDavServerIsToldSo) {
    const FakeHttpsServer web("echo_server.py");
    DavSession session({kUser, kPassword}, {});
    const CalDavDiscovery discovery = DiscoverCalDav(session, web.BaseUrl());
    ASSERT_TRUE(discovery.Failure);
    EXPECT_EQ(discovery.Failure->Problem, CalDavProblem::NotCalDav) << discovery.Failure->Detail;
    EXPECT_EQ(discovery.Failure->Step, CalDavStep::Principal);
    // A status other than 0 shows that the server did answer, which sets this case apart from a
    // failed connection.
    EXPECT_NE(discovery.Failure->Status, 0);
}

TEST(RadicaleFailureTest, AnUntrustedCertificateIsATlsFailure) {
    // The same script as in the test before, so the certificate is what makes the difference
    // between Tls and NotCalDav.
    const FakeHttpsServer untrusted("echo_server.py", {}, ServerCertificate::Untrusted);
    DavSession session({kUser, kPassword}, {});
    const CalDavDiscovery discovery = DiscoverCalDav(session, untrusted.BaseUrl());
    ASSERT_TRUE(discovery.Failure);
    EXPECT_EQ(discovery.Failure->Problem, CalDavProblem::Tls) << discovery.Failure->Detail;
}

// The titles of a collection's events, in the order the reader gives them.
std::vector<std::string> Titles(const CalDavCollection& collection) {
    // A fixed clock keeps the result independent of the day the tests run.
    const SettableClock clock(kManualLoopStart);
    const ProviderCache cache = BuildCalDavCache(collection, clock);
    std::vector<std::string> titles;
    for (const auto& event : *cache.Events) {
        titles.push_back(event->Summary);
    }
    // Sorted by title, so the expected lists are alphabetical and do not depend on the order of
    // the events in the cache.
    std::sort(titles.begin(), titles.end());
    return titles;
}

class RadicaleSyncTest : public testing::Test {
protected:
    // A calendar of its own for each test, so that tests do not see each other's changes.
    RadicaleSyncTest() {
        // The test's name becomes the path, so it must be unique among the tests of this fixture
        // and of those derived from it. A second run in the same process would ask for a path that
        // is already taken, and MakeCalendar would fail.
        path_ = "/anna/" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "/";
        Server().MakeCalendar(path_, kSyncCalendarName, "", "VEVENT");
        Server().Put(path_ + "a.ics", Calendar("a", "Alpha", "15"));
        Server().Put(path_ + "b.ics", Calendar("b", "Beta", "16"));
        Server().Put(path_ + "c.ics", Calendar("c", "Gamma", "17"));
    }

    // Its counters keep growing over the session's life, so the tests note them before a pass and
    // compare the difference.
    DavSession session_{{kUser, kPassword}, {}};
    std::string path_;
};

TEST_F(RadicaleSyncTest, ANewAChangedAndADeletedEventArriveWithOneSmallReport) {
    CalDavSync sync(session_, Server().Url(path_));
    CalDavCollection collection;
    // The first pass starts from an empty collection with no token, and has to fetch everything.
    ASSERT_FALSE(sync.Pass(collection).Failure);
    EXPECT_EQ(Titles(collection), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));

    const int before = session_.Requests();
    const CalDavPass unchanged = sync.Pass(collection);
    EXPECT_FALSE(unchanged.Failure);
    EXPECT_FALSE(unchanged.Changed);
    EXPECT_EQ(session_.Requests() - before, 1); // the REPORT alone

    // One change of each kind: d is new, b is replaced under its old address and UID, and c is
    // removed.
    Server().Put(path_ + "d.ics", Calendar("d", "Delta", "20"));
    Server().Put(path_ + "b.ics", Calendar("b", "Beta moved", "21"));
    Server().Delete(path_ + "c.ics");
    const int changedBefore = session_.Requests();
    const std::size_t bytesBefore = session_.BytesReceived();
    const CalDavPass changed = sync.Pass(collection);
    ASSERT_FALSE(changed.Failure) << changed.Failure->Detail;
    EXPECT_TRUE(changed.Changed);
    EXPECT_EQ(session_.Requests() - changedBefore, 2); // the REPORT, and one multiget of the two changed
    // Covers the report and the multiget together, so the pass must stay small and not load the
    // whole calendar again.
    EXPECT_LT(session_.BytesReceived() - bytesBefore, 4000u);
    // Beta is replaced and not doubled, Gamma is gone without a fetch of its own, and Alpha is
    // kept from the first pass.
    EXPECT_EQ(Titles(collection), (std::vector<std::string>{"Alpha", "Beta moved", "Delta"}));
}

TEST_F(RadicaleSyncTest, AnInvalidSyncTokenMeansOneFullResync) {
    CalDavSync sync(session_, Server().Url(path_));
    CalDavCollection collection;
    ASSERT_FALSE(sync.Pass(collection).Failure);
    const std::string token = collection.SyncToken;
    // A token the server never gave, and a member it no longer has.
    collection.SyncToken = "http://radicale.org/ns/sync/0000000000000000000000000000000000000000";
    // Planted so that the resync has something to remove: a pass that only added what the server
    // lists would leave "Gone" among the titles.
    collection.Members[path_ + "gone.ics"] = {"\"x\"", Calendar("gone", "Gone", "22")};
    const CalDavPass pass = sync.Pass(collection);
    ASSERT_FALSE(pass.Failure) << pass.Failure->Detail;
    EXPECT_TRUE(pass.Changed);
    // Nothing changed on the server since the first pass, so a full resync ends at the same token.
    EXPECT_EQ(collection.SyncToken, token);
    EXPECT_EQ(Titles(collection), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
}

TEST_F(RadicaleSyncTest, AWrongPasswordAtSyncLeavesTheCollectionAsItWas) {
    CalDavSync sync(session_, Server().Url(path_));
    CalDavCollection collection;
    ASSERT_FALSE(sync.Pass(collection).Failure);
    DavSession refused({kUser, "changed-meanwhile"}, {});
    // The refused pass works on a copy, and the original stays as the measure of what must not
    // have changed.
    CalDavCollection kept = collection;
    const CalDavPass pass = CalDavSync(refused, Server().Url(path_)).Pass(kept);
    ASSERT_TRUE(pass.Failure);
    EXPECT_EQ(pass.Failure->Problem, CalDavProblem::WrongPassword);
    EXPECT_EQ(kept.SyncToken, collection.SyncToken);
    EXPECT_EQ(Titles(kept), Titles(collection));
}

// The provider as the program runs it: a worker, the store, the host.
class RadicaleProviderTest : public RadicaleSyncTest {
protected:
    ~RadicaleProviderTest() override {
        // The provider was given the loop by reference, so it is released first. The loop then
        // goes while the host, the store folder and the threads still exist.
        provider_.reset();
        loop_.reset();
    }

    void Start(const std::string& collectionUrl, const std::string& password = kPassword) {
        provider_ = std::make_shared<CalDavProvider>(host_, *loop_, threads_, store_.Path());
        CalendarEntry entry;
        entry.type = CalendarType::CalDav;
        // The offline test saves its collection under this same id, so the two must be changed
        // together.
        entry.calendarid = "caldav-00000000000000aa";
        entry.source = collectionUrl;
        entry.account = kUser;
        entry.refreshcode = password;
        // Minutes between passes; ChangesReachTheProgramAtTheNextPass moves the clock by the same
        // 15.
        entry.updateinterval = 15;
        provider_->ApplySettings(BuildCalendarSettingsMessage(entry));
        // The range from 30 December 2019 to 9 February 2020 takes in the January days of the
        // seeded events. An event outside it could not be expected among the titles.
        provider_->Request(MessageDateText(EncodeDate(2019, 12, 30)), MessageDateText(EncodeDate(2020, 2, 9)));
    }

    std::vector<std::string> SortedTitles() const {
        std::vector<std::string> titles = host_->LastTitles();
        std::sort(titles.begin(), titles.end());
        return titles;
    }

    WorkerThreads threads_;
    // Held by pointer so that the destructor can end the loop before the other members.
    std::unique_ptr<ManualMainLoop> loop_ = std::make_unique<ManualMainLoop>();
    TempDir store_;
    std::shared_ptr<JournalHost> host_ = std::make_shared<JournalHost>();
    std::shared_ptr<CalDavProvider> provider_;
};

TEST_F(RadicaleProviderTest, ChangesReachTheProgramAtTheNextPass) {
    Start(Server().Url(path_));
    ASSERT_TRUE(loop_->RunUntil([&] { return !host_->statuses_.empty(); }));
    EXPECT_EQ(host_->statuses_.back(), "synced");
    EXPECT_EQ(SortedTitles(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));

    Server().Put(path_ + "d.ics", Calendar("d", "Delta", "20"));
    Server().Delete(path_ + "a.ics");
    // The wait for the next pass must already be in place when the clock moves, or Advance would
    // find nothing to wake.
    ASSERT_TRUE(loop_->WaitForSleepers(1));
    loop_->Advance(std::chrono::minutes(15));
    // The second status marks the end of the second pass; the titles are read only after it.
    ASSERT_TRUE(loop_->RunUntil([&] { return host_->statuses_.size() == 2; }));
    EXPECT_EQ(SortedTitles(), (std::vector<std::string>{"Beta", "Delta", "Gamma"}));
}

TEST_F(RadicaleProviderTest, WithTheServerDownTheStoredEventsStayAndTheStatusSaysOffline) {
    // The members a run stored for a server that is gone now: a port nobody listens on.
    CalDavCollection stored;
    {
        CalDavSync sync(session_, Server().Url(path_));
        ASSERT_FALSE(sync.Pass(stored).Failure);
    }
    // path_ begins with a slash, so the port is 9 and the rest of the address is the calendar's
    // own path.
    const std::string downUrl = "https://127.0.0.1:9" + path_;
    // Saved under the id and address that Start gives the provider, so that it finds these members
    // as its own.
    CalDavStore(store_.Path()).Save("caldav-00000000000000aa", downUrl, stored);
    Start(downUrl);
    ASSERT_TRUE(loop_->RunUntil([&] { return !host_->statuses_.empty(); }));
    EXPECT_EQ(host_->statuses_.back(), "offline");
    // No pass can have succeeded at this address, so these titles can only come from the store.
    EXPECT_EQ(SortedTitles(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    ASSERT_FALSE(host_->errors_.empty());
    EXPECT_NE(host_->errors_.back().find("https://127.0.0.1:9"), std::string::npos) << host_->errors_.back();
}

TEST_F(RadicaleProviderTest, ARefusedPasswordAsksForANewSignIn) {
    // The fixture seeded the calendar with the right password; only the provider gets this one.
    Start(Server().Url(path_), "revoked");
    ASSERT_TRUE(loop_->RunUntil([&] { return !host_->statuses_.empty(); }));
    EXPECT_EQ(host_->statuses_.back(), "signin-needed");
    ASSERT_FALSE(host_->errors_.empty());
    // The refused password must not turn up in the message shown to the host.
    EXPECT_EQ(host_->errors_.back().find("revoked"), std::string::npos) << host_->errors_.back();
}

} // namespace
} // namespace pellmara::test
