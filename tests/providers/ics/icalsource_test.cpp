#include "fakes/https_server.h"
#include "fakes/temp_dir.h"
#include "providers/ics/icssource.h"

#include <chrono>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>

namespace pellmara::test {
namespace {

using Outcome = IcsFetch::Outcome;

const std::string kFeedText = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:feed-1\r\n"
                              "DTSTART:20260115T090000Z\r\nSUMMARY:From the feed\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

class SubscriptionTest : public testing::Test {
protected:
    SubscriptionTest()
        : feed_(folder_.Write("feed.ics", kFeedText))
        , server_("fake_ical.py", {"--data", feed_.string()}) {}

    std::string Url(const std::string& path) const { return server_.BaseUrl() + path; }

    IcsSubscriptionSource Source(const std::string& path,
                                 std::chrono::milliseconds timeout = IcsSubscriptionSource::kRequestTimeout) const {
        return IcsSubscriptionSource(
            Url(path), [] { return false; }, timeout);
    }

    // The If-None-Match and If-Modified-Since of every feed request, as the server saw them.
    nlohmann::json Conditions() const {
        HttpRequest request;
        request.url = Url("/fake/requests");
        return nlohmann::json::parse(HttpClient().Send(request).body);
    }

    TempDir folder_;
    std::filesystem::path feed_;
    FakeHttpsServer server_;
};

TEST_F(SubscriptionTest, AnUnchangedFeedIsAnsweredWith304OnceATextWasAccepted) {
    IcsSubscriptionSource source = Source("/feed.ics");
    IcsFetch first = source.Fetch();
    ASSERT_EQ(first.Result, Outcome::Changed) << first.Error;
    EXPECT_EQ(first.Text, kFeedText); // sent gzip-compressed, read decoded
    // Not accepted (the text might not have read): the next fetch asks for the whole text again.
    EXPECT_EQ(source.Fetch().Result, Outcome::Changed);
    source.Accept();
    EXPECT_EQ(source.Fetch().Result, Outcome::Unchanged);
    EXPECT_EQ(Conditions(), nlohmann::json::parse(R"([["", ""], ["", ""],
        ["\"v1\"", "Wed, 14 Jan 2026 08:00:00 GMT"]])"));
}

TEST_F(SubscriptionTest, ValidatorsOfAnEarlierRunAreAskedWith) {
    IcsSubscriptionSource source = Source("/feed.ics");
    source.Resume({"\"v1\"", ""});
    EXPECT_EQ(source.Fetch().Result, Outcome::Unchanged);
}

TEST_F(SubscriptionTest, WebcalIsFetchedOverHttpsAndRedirectsAreFollowed) {
    const std::string webcal = "webcal://" + Url("/moved.ics").substr(std::string("https://").size());
    IcsSubscriptionSource source(webcal, [] { return false; });
    const IcsFetch fetch = source.Fetch();
    ASSERT_EQ(fetch.Result, Outcome::Changed) << fetch.Error;
    EXPECT_EQ(fetch.Text, kFeedText);
}

TEST_F(SubscriptionTest, FailuresTellWhatFailedWithoutThePath) {
    const IcsFetch missing = Source("/missing.ics?key=private").Fetch();
    EXPECT_EQ(missing.Result, Outcome::Failed);
    EXPECT_EQ(missing.HttpStatus, 404);
    EXPECT_FALSE(missing.Offline);
    EXPECT_NE(missing.Error.find("HTTP 404"), std::string::npos) << missing.Error;

    const IcsFetch cut = Source("/cut.ics").Fetch();
    EXPECT_EQ(cut.Result, Outcome::Failed);
    EXPECT_TRUE(cut.Offline);

    const IcsFetch stalled = Source("/stall.ics", std::chrono::milliseconds(1500)).Fetch();
    EXPECT_EQ(stalled.Result, Outcome::Failed);
    EXPECT_TRUE(stalled.Offline);

    for (const IcsFetch* fetch : {&missing, &cut, &stalled}) {
        EXPECT_EQ(fetch->Error.find(".ics"), std::string::npos) << fetch->Error;
        EXPECT_NE(fetch->Error.find(server_.BaseUrl()), std::string::npos) << fetch->Error;
    }
}

TEST(SubscriptionAddressTest, OnlyHttpsAndWebcalAreFetched) {
    EXPECT_EQ(SubscriptionUrl("webcal://example.org/a.ics"), "https://example.org/a.ics");
    EXPECT_EQ(SubscriptionUrl("HTTPS://example.org/a.ics"), "HTTPS://example.org/a.ics");
    EXPECT_THROW(SubscriptionUrl("http://example.org/a.ics"), std::invalid_argument);
    EXPECT_THROW(SubscriptionUrl("file:///etc/passwd"), std::invalid_argument);
    EXPECT_EQ(AddressForLog("https://user:secret@example.org/private/abc.ics?token=1"), "https://example.org");
    EXPECT_EQ(AddressForLog("webcal://example.org"), "webcal://example.org");
}

TEST(FileSourceTest, ReadsAgainOnlyWhatChangedOnDisk) {
    const TempDir folder;
    const auto path = folder.Write("calendar.ics", kFeedText);
    IcsFileSource source(path);
    EXPECT_EQ(source.Fetch().Result, Outcome::Changed);
    EXPECT_EQ(source.Fetch().Result, Outcome::Unchanged);
    folder.Write("calendar.ics", kFeedText + "\r\n");
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(1));
    const IcsFetch changed = source.Fetch();
    EXPECT_EQ(changed.Result, Outcome::Changed);
    EXPECT_EQ(changed.Text, kFeedText + "\r\n");
    std::filesystem::remove(path);
    const IcsFetch gone = source.Fetch();
    EXPECT_EQ(gone.Result, Outcome::Failed);
    EXPECT_NE(gone.Error.find("calendar.ics"), std::string::npos) << gone.Error;
}

} // namespace
} // namespace pellmara::test
