/*
 * Feeds JSON texts to ReadGoogleClientFile and checks both outcomes: the id and the secret taken
 * from the "installed" object, or a std::invalid_argument whose message says what is missing. The
 * refused texts are rows of one table, so a further bad shape needs a new row and no new test
 * body.
 */
#include "providers/google/googleclientfile.h"

#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>

namespace pellmara {
namespace {

TEST(GoogleClientFile, ReadsTheInstalledClient) {
    const GoogleClientFile client = ReadGoogleClientFile(
        R"({"installed":{"client_id":"1-abc.apps.googleusercontent.com","project_id":"p","auth_uri":"https://a",)"
        R"("client_secret":"GOCSPX-s","redirect_uris":["http://localhost"]}})");
    EXPECT_EQ(client.ClientId, "1-abc.apps.googleusercontent.com");
    EXPECT_EQ(client.ClientSecret, "GOCSPX-s");
}

struct RefusedCase {
    const char* name;
    const char* text;
    const char* reason;
};

// Shown by name in failure messages.
std::ostream& operator<<(std::ostream& out, const RefusedCase& row) {
    return out << row.name;
}

class GoogleClientFileRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(GoogleClientFileRefusedTest, NamesWhatIsMissing) {
    try {
        ReadGoogleClientFile(GetParam().text);
        // FAIL() returns from the test body instead of throwing, so the handler below cannot
        // swallow it.
        FAIL() << "accepted";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), GetParam().reason);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, GoogleClientFileRefusedTest,
    ::testing::Values(
        RefusedCase{"NotJson", "client_id=x", "not JSON"},
        RefusedCase{"Array", R"([{"installed":{}}])", "no object \"installed\""},
        RefusedCase{"WebClient", R"({"web":{"client_id":"a","client_secret":"b"}})", "no object \"installed\""},
        RefusedCase{"NoSecret", R"({"installed":{"client_id":"a"}})", "\"installed\" has no text \"client_secret\""},
        RefusedCase{"EmptyId", R"({"installed":{"client_id":"","client_secret":"b"}})",
                    "\"installed\" has no text \"client_id\""},
        RefusedCase{"NumberSecret", R"({"installed":{"client_id":"a","client_secret":7}})",
                    "\"installed\" has no text \"client_secret\""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pellmara
