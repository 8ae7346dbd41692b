/*
 * Checks the readers of WebDAV answers against stored server replies and against texts built in
 * code. A stored reply runs through ReadFixture, ReadDavMultistatus and Lines, which flattens the
 * parsed answer into strings, so one comparison covers members, order and count. Refused answers
 * come from small lambdas, some of them calling Nested or ManyResponses, and must end in a
 * DavError whose text names the cause. The size, depth and count cases are built from the reader's
 * own constants and move with them. Error bodies and status lines that cannot be read give an
 * empty list or 0 instead of an exception.
 */
#include "fakes/tablerows.h"
#include "providers/caldav/davmultistatus.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace pellmara {
namespace {

std::string ReadFixture(const std::string& name) {
    // Binary mode keeps the line ends as stored, which the byte counts in the expected rows
    // (data=169, data=145) depend on.
    std::ifstream file(std::string(PELLMARA_CALDAV_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    // A file that failed to open still has its fail state here. An empty file does not: copying
    // nothing marks the string stream, not the file, so it comes back as empty text.
    if (!file) {
        throw std::runtime_error("missing fixture " + name);
    }
    return text.str();
}

// One line per response with every member that was found, so a table row shows the whole reading.
std::vector<std::string> Lines(const DavMultistatus& answer) {
    std::vector<std::string> lines;
    for (const DavResource& resource : answer.Responses) {
        std::string line = resource.Href;
        // An empty value leaves no trace in the line, so a member that is missing and one that was
        // sent empty look the same in a row.
        const auto add = [&line](const char* name, const std::string& value) {
            if (!value.empty()) {
                line += std::string(" ") + name + "=" + value;
            }
        };
        // A status of 0 stands for a response that carried none of its own, and is turned into
        // empty text so that add skips it.
        add("status", resource.Status == 0 ? "" : std::to_string(resource.Status));
        add("name", resource.DisplayName);
        add("color", resource.CalendarColor);
        add("etag", resource.ETag);
        add("ctag", resource.CTag);
        add("sync", resource.SyncToken);
        add("principal", resource.CurrentUserPrincipal);
        add("home", resource.CalendarHomeSet);
        std::string comps;
        for (const std::string& comp : resource.Components) {
            comps += (comps.empty() ? "" : ",") + comp;
        }
        add("comps", comps);
        // The size stands in for the calendar text to keep rows short;
        // KeepsTheCalendarTextExactlyAsSent looks at the text itself.
        add("data", resource.CalendarData.empty() ? "" : std::to_string(resource.CalendarData.size()));
        line += resource.IsCollection ? " collection" : "";
        line += resource.IsCalendar ? " calendar" : "";
        // An entry that names no components still counts as holding events, which is why even the
        // principal's row ends in "events". The rows with comps=VTODO alone are the ones without
        // it.
        line += resource.HoldsEvents() ? " events" : "";
        lines.push_back(line);
    }
    // This is the token of the whole answer, put last on a line of its own. The "sync=" part of a
    // line is the property of a single resource.
    if (!answer.SyncToken.empty()) {
        lines.push_back("sync-token " + answer.SyncToken);
    }
    return lines;
}

struct FixtureRow {
    const char* name;
    const char* file;
    std::vector<std::string> expected;
};

class ServerAnswerTest : public testing::TestWithParam<FixtureRow> {};

TEST_P(ServerAnswerTest, ReadsEveryResponseByNamespaceWhateverThePrefixes) {
    // Whole lists are compared, so a response too many, too few or out of order fails as surely as
    // a wrong member.
    EXPECT_EQ(Lines(ReadDavMultistatus(ReadFixture(GetParam().file))), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, ServerAnswerTest,
    testing::Values(
        // The home's own entry answers its calendar properties with 404: they read as absent.
        FixtureRow{"NextcloudCalendarList",
                   "nextcloud_calendars.xml",
                   {"/remote.php/dav/calendars/anna/ collection events",
                    "/remote.php/dav/calendars/anna/personal/ name=Personal color=#0082c9 "
                    "ctag=http://sabre.io/ns/sync/41 sync=http://sabre.io/ns/sync/41 comps=VEVENT collection calendar "
                    "events",
                    "/remote.php/dav/calendars/anna/tasks/ name=Tasks color=#795AAB ctag=http://sabre.io/ns/sync/7 "
                    "sync=http://sabre.io/ns/sync/7 comps=VTODO collection calendar",
                    "/remote.php/dav/calendars/anna/inbox/ collection events"}},
        FixtureRow{"ICloudPrincipal", "icloud_principal.xml", {"/ principal=/1234567890/principal/ events"}},
        // iCloud names the home on its partition host, an absolute address.
        FixtureRow{"ICloudHomeOnPartitionHost",
                   "icloud_home.xml",
                   {"/1234567890/principal/ home=https://p42-caldav.icloud.com:443/1234567890/calendars/ events"}},
        FixtureRow{
            "ICloudCalendarList",
            "icloud_calendars.xml",
            {"/1234567890/calendars/home/ name=Home color=#1BADF8FF "
             "ctag=HwoQEgwAAGWm1dxmAAEAARgBIhYIiKOC8pvXxsvAARDuk8a+yv3U4d4BKAA= "
             "sync=HwoQEgwAAGWm1dxmAAEAARgBIhYIiKOC8pvXxsvAARDuk8a+yv3U4d4BKAA= comps=VEVENT collection calendar "
             "events",
             "/1234567890/calendars/tasks/ name=Reminders comps=VTODO collection calendar"}},
        FixtureRow{"FastmailSyncCollection",
                   "fastmail_sync.xml",
                   {"/dav/calendars/user/anna@fastmail.com/Default/4c1e-new.ics etag=\"c0ffee01\" events",
                    "/dav/calendars/user/anna@fastmail.com/Default/9d2a%20changed.ics etag=\"c0ffee02\" events",
                    "/dav/calendars/user/anna@fastmail.com/Default/gone.ics status=404 events",
                    "sync-token https://www.fastmail.com/ns/sync/4211"}},
        // calendar-data as escaped text and as CDATA (whose HTML is no declaration of the document).
        FixtureRow{"RadicaleMultiget",
                   "radicale_multiget.xml",
                   {"/anna/work/meeting.ics etag=\"7f3a\" data=169 events", "/anna/work/missing.ics status=404 events",
                    "/anna/work/cdata.ics etag=\"8b\" data=145 events"}}));

TEST(DavMultistatusTest, KeepsTheCalendarTextExactlyAsSent) {
    const DavMultistatus answer = ReadDavMultistatus(ReadFixture("radicale_multiget.xml"));
    ASSERT_EQ(answer.Responses.size(), 3u);
    // The ampersand must arrive decoded, and the line must end in a bare line feed directly after
    // the title.
    EXPECT_NE(answer.Responses[0].CalendarData.find("SUMMARY:Meeting & lunch\n"), std::string::npos);
    EXPECT_TRUE(answer.Responses[0].CalendarData.starts_with("BEGIN:VCALENDAR\nVERSION:2.0\n"));
    // The third response carries its text as CDATA. The declaration inside it is plain content and
    // must not set off the "document type" refusal that RefusedAnswerTest expects for a real one.
    EXPECT_NE(answer.Responses[2].CalendarData.find("SUMMARY:<!DOCTYPE html> in a description"), std::string::npos);
}

// The text is made when its case runs: one of the bound's size, made with the table, would be built and copied over
// and over in every process of the program, whichever case it runs.
struct RefusedRow {
    const char* name;
    std::function<std::string()> text;
    const char* reason; // a part of the error's text
};

class RefusedAnswerTest : public testing::TestWithParam<RefusedRow> {};

TEST_P(RefusedAnswerTest, ThrowsNamingWhatFailed) {
    try {
        // Only a DavError is caught, so an exception of another type escapes and fails the case.
        ReadDavMultistatus(GetParam().text());
        FAIL() << "read without an error";
    } catch (const DavError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().reason), std::string::npos) << error.what();
    }
}

// The depth counts the inner elements alone. The multistatus and response around them add two
// levels, so Nested(kMaxDavXmlDepth - 2) lands exactly on the bound and Nested(kMaxDavXmlDepth) is
// two levels over it.
std::string Nested(int depth) {
    std::string text = "<d:multistatus xmlns:d=\"DAV:\"><d:response>";
    for (int level = 0; level < depth; ++level) {
        text += "<x>";
    }
    for (int level = 0; level < depth; ++level) {
        text += "</x>";
    }
    return text + "</d:response></d:multistatus>";
}

// Each response takes 11 bytes, so 100000 of them make about 1.1 million. That must stay below
// kMaxDavAnswerBytes, or the size error would come in place of the one about the count.
std::string ManyResponses(std::size_t count) {
    std::string text = "<multistatus xmlns=\"DAV:\">";
    for (std::size_t index = 0; index < count; ++index) {
        text += "<response/>";
    }
    return text + "</multistatus>";
}

// The reasons also pin which check speaks first. A web page with a declaration is refused for its
// document type, even in lower case, which XML does not accept; the same kind of page without one
// is well-formed and fails for lacking the DAV: root element.
INSTANTIATE_TEST_SUITE_P(
    Answers, RefusedAnswerTest,
    testing::Values(
        RefusedRow{"Html", [] { return "<!doctype html><html><body>Login</body></html>"; }, "document type"},
        RefusedRow{"HtmlWithoutDeclaration", [] { return "<html><body>It works!</body></html>"; },
                   "no DAV:multistatus"},
        RefusedRow{"MultistatusOfAnotherNamespace", [] { return "<multistatus xmlns=\"urn:other\"/>"; },
                   "no DAV:multistatus"},
        RefusedRow{"CutOff", [] { return "<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/a"; },
                   "not well-formed"},
        RefusedRow{"Empty", [] { return ""; }, "not well-formed"},
        // Entities are never defined, so neither expanded (billion laughs) nor fetched (a file or an address).
        RefusedRow{"EntityExpansion",
                   [] {
                       // Expanded, b would be four times a, 16 letters. The refusal has to come
                       // from the declaration itself, not from the size of the result.
                       return "<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                              "<multistatus xmlns=\"DAV:\"><response><href>&b;</href></response></multistatus>";
                   },
                   "document type"},
        RefusedRow{"ExternalEntity",
                   [] {
                       // The leading comment shows that looking for the declaration only at the
                       // very start of the text would not be enough.
                       return "<!-- a comment first --><!DOCTYPE m [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                              "<multistatus xmlns=\"DAV:\"><response><href>&x;</href></response></multistatus>";
                   },
                   "document type"},
        RefusedRow{"UndeclaredEntity",
                   [] { return "<multistatus xmlns=\"DAV:\"><response><href>&x;</href></response></multistatus>"; },
                   "not well-formed"},
        RefusedRow{"TooDeep", [] { return Nested(kMaxDavXmlDepth); }, "deeper than"},
        RefusedRow{"TooManyResponses", [] { return ManyResponses(kMaxDavResponses + 1); },
                   "more than 100000 responses"},
        RefusedRow{"TooLarge", [] { return std::string(kMaxDavAnswerBytes + 1, ' '); }, "bytes, more than"}));

TEST(DavMultistatusTest, ReadsUpToTheBounds) {
    EXPECT_EQ(ReadDavMultistatus(ManyResponses(kMaxDavResponses)).Responses.size(), kMaxDavResponses);
    // Sits exactly on the depth bound, and the unknown nested elements do not keep the response
    // from being counted.
    EXPECT_EQ(ReadDavMultistatus(Nested(kMaxDavXmlDepth - 2)).Responses.size(), 1u);
}

TEST(DavMultistatusTest, NamesTheConditionsOfAnErrorBody) {
    // The condition is given by its local name, without namespace or prefix.
    EXPECT_EQ(ReadDavErrorConditions(ReadFixture("valid_sync_token.xml")),
              std::vector<std::string>{"valid-sync-token"});
    // A body that is not a DAV error, or no body at all, gives an empty list instead of a throw,
    // unlike ReadDavMultistatus, which refuses the same kinds of text.
    EXPECT_TRUE(ReadDavErrorConditions("<html>Forbidden</html>").empty());
    EXPECT_TRUE(ReadDavErrorConditions("").empty());
}

struct StatusRow {
    const char* name;
    const char* line;
    int code;
};

class StatusLineTest : public testing::TestWithParam<StatusRow> {};

TEST_P(StatusLineTest, GivesTheCode) {
    EXPECT_EQ(DavStatusCode(GetParam().line), GetParam().code);
}

// 0 means that no code could be read. The reason phrase may be missing, but the version may not,
// and the code needs three digits: "HTTP/1.1 20" gives 0, not 20.
INSTANTIATE_TEST_SUITE_P(Lines, StatusLineTest,
                         testing::Values(StatusRow{"Ok", "HTTP/1.1 200 OK", 200},
                                         StatusRow{"NotFound", "HTTP/1.1 404 Not Found", 404},
                                         StatusRow{"NoReason", "HTTP/2 507", 507}, StatusRow{"NoVersion", "200 OK", 0},
                                         StatusRow{"ShortCode", "HTTP/1.1 20", 0},
                                         StatusRow{"Letters", "HTTP/1.1 2x0 OK", 0}));

} // namespace
} // namespace pellmara
