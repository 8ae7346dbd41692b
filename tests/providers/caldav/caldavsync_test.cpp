// The pass over a server without sync-collection (getctag and ETags), and a busy server, against
// tests/fakes/fake_caldav.py.
#include "fakes/https_server.h"
#include "platform/httpclient.h"
#include "providers/caldav/caldavcache.h"
#include "providers/caldav/caldavsync.h"
#include "providers/caldav/caldavsyncworker.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace pellmara::test {
namespace {

class EtagServerTest : public testing::Test {
protected:
    void Post(const std::string& path) {
        HttpRequest request;
        request.method = "POST";
        request.url = server_.BaseUrl() + path;
        const HttpResponse response = HttpClient().Send(request);
        ASSERT_TRUE(response.transportOk && response.status == 200) << response.resultText;
    }
    std::vector<std::string> Requests() const {
        HttpRequest request;
        request.url = server_.BaseUrl() + "/fake/requests";
        return nlohmann::json::parse(HttpClient().Send(request).body).get<std::vector<std::string>>();
    }
    static std::vector<std::string> Titles(const CalDavCollection& collection) {
        const SystemClock clock;
        const ProviderCache cache = BuildCalDavCache(collection, clock);
        std::vector<std::string> titles;
        for (const auto& event : *cache.Events) {
            titles.push_back(event->Summary);
        }
        std::sort(titles.begin(), titles.end());
        return titles;
    }

    FakeHttpsServer server_{"fake_caldav.py"};
    DavSession session_{{"anna", "pass"}, {}};
};

TEST_F(EtagServerTest, ChangesAreFoundByTheCTagAndTheETags) {
    Post("/fake/put?name=a.ics&title=Alpha");
    Post("/fake/put?name=b.ics&title=Beta");
    CalDavSync sync(session_, server_.BaseUrl() + "/cal/");
    CalDavCollection collection;
    const CalDavPass first = sync.Pass(collection);
    ASSERT_FALSE(first.Failure) << first.Failure->Detail;
    EXPECT_EQ(Titles(collection), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(Requests(),
              (std::vector<std::string>{"REPORT /cal/ 0", "PROPFIND /cal/ 0", "PROPFIND /cal/ 1", "REPORT /cal/ 1"}));

    // Unchanged: the ctag alone, and sync-collection is not asked again.
    const CalDavPass unchanged = sync.Pass(collection);
    EXPECT_FALSE(unchanged.Failure);
    EXPECT_FALSE(unchanged.Changed);
    EXPECT_EQ(Requests().size(), 5u);

    Post("/fake/put?name=b.ics&title=Beta%20moved");
    Post("/fake/put?name=c.ics&title=Gamma");
    Post("/fake/delete?name=a.ics");
    const CalDavPass changed = sync.Pass(collection);
    ASSERT_FALSE(changed.Failure) << changed.Failure->Detail;
    EXPECT_TRUE(changed.Changed);
    EXPECT_EQ(Titles(collection), (std::vector<std::string>{"Beta moved", "Gamma"}));
    EXPECT_EQ(Requests().size(), 8u); // the ctag, the ETags, one multiget of the two changed
}

TEST(BusyServerTest, A503CarriesItsRetryAfterAndLeavesTheCollectionAsItWas) {
    const FakeHttpsServer server("fake_caldav.py", {"--busy", "1"});
    DavSession session({"anna", "pass"}, {});
    CalDavSync sync(session, server.BaseUrl() + "/cal/");
    CalDavCollection collection;
    collection.SyncToken = "kept";
    const CalDavPass pass = sync.Pass(collection);
    ASSERT_TRUE(pass.Failure);
    EXPECT_EQ(pass.Failure->Problem, CalDavProblem::Server);
    EXPECT_EQ(pass.Failure->Status, 503);
    EXPECT_EQ(pass.Failure->RetryAfter, "120");
    EXPECT_EQ(CalDavStatus(*pass.Failure), "source-error 503");
    EXPECT_EQ(collection.SyncToken, "kept");
}

} // namespace
} // namespace pellmara::test
