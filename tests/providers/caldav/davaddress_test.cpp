#include "fakes/tablerows.h"
#include "providers/caldav/davaddress.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace pellmara {
namespace {

struct TypedRow {
    const char* name;
    const char* typed;
    const char* url; // nullptr: refused
};

class ServerAddressTest : public testing::TestWithParam<TypedRow> {};

TEST_P(ServerAddressTest, IsHttpsOrRefused) {
    if (GetParam().url == nullptr) {
        EXPECT_THROW(CalDavServerUrl(GetParam().typed), std::invalid_argument);
    } else {
        EXPECT_EQ(CalDavServerUrl(GetParam().typed), GetParam().url);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Typed, ServerAddressTest,
    testing::Values(TypedRow{"BareHost", "cal.example.org", "https://cal.example.org"},
                    TypedRow{"BareHostWithPath", " cal.example.org/remote.php/dav ",
                             "https://cal.example.org/remote.php/dav"},
                    TypedRow{"HostAndPort", "127.0.0.1:5232", "https://127.0.0.1:5232"},
                    TypedRow{"Https", "HTTPS://caldav.fastmail.com/", "HTTPS://caldav.fastmail.com/"},
                    TypedRow{"Http", "http://cal.example.org", nullptr},
                    TypedRow{"Webcal", "webcal://cal.example.org", nullptr}, TypedRow{"Empty", "  ", nullptr},
                    TypedRow{"NoHost", "https:///dav", nullptr}, TypedRow{"Space", "cal.example.org/my dav", nullptr},
                    // A password never goes into an address that may be logged.
                    TypedRow{"UserInAddress", "https://anna:secret@cal.example.org", nullptr}));

struct HrefRow {
    const char* name;
    const char* base;
    const char* href;
    const char* url; // nullptr: refused
};

class HrefTest : public testing::TestWithParam<HrefRow> {};

TEST_P(HrefTest, ResolvesAgainstTheAddressThatAnswered) {
    if (GetParam().url == nullptr) {
        EXPECT_THROW(ResolveDavHref(GetParam().base, GetParam().href), std::invalid_argument);
    } else {
        EXPECT_EQ(ResolveDavHref(GetParam().base, GetParam().href), GetParam().url);
    }
}

INSTANTIATE_TEST_SUITE_P(Hrefs, HrefTest,
                         testing::Values(HrefRow{"AbsolutePath", "https://h:8443/a/b/", "/c/d/", "https://h:8443/c/d/"},
                                         // iCloud's home on its partition host.
                                         HrefRow{"OtherHost", "https://caldav.icloud.com/",
                                                 "https://p42-caldav.icloud.com:443/1/calendars/",
                                                 "https://p42-caldav.icloud.com:443/1/calendars/"},
                                         HrefRow{"Relative", "https://h/a/b/", "e.ics", "https://h/a/b/e.ics"},
                                         HrefRow{"RelativeToAFile", "https://h/a/b?x=1", "e.ics", "https://h/a/e.ics"},
                                         HrefRow{"RelativeToTheRoot", "https://h", "e.ics", "https://h/e.ics"},
                                         HrefRow{"SchemeRelative", "https://h/a/", "//g/x/", "https://g/x/"},
                                         HrefRow{"PlainHttp", "https://h/a/", "http://h/a/", nullptr}));

TEST(DavAddressTest, OriginAndPathSplitTheAddress) {
    EXPECT_EQ(DavOrigin("https://h:1/a/b?q#f"), "https://h:1");
    EXPECT_EQ(DavPath("https://h:1/a/b?q#f"), "/a/b");
    EXPECT_EQ(DavPath("https://h:1"), "/");
}

} // namespace
} // namespace pellmara
