/*
 * Runs the credential tool in memory, with string streams for input, output and errors, and reads
 * the settings it prints back through DecipherCredential. The first input line is the client id
 * and the second the secret. The result is 0 on success, 1 for input or a key it cannot use and 2
 * for bare arguments.
 */
#include "enciphercredential.h"
#include "providers/google/credentials.h"

#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace pellmara {
namespace {

// The tool's "-DNAME=value" lines.
std::map<std::string, std::string> Options(const std::string& text) {
    std::map<std::string, std::string> options;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        // The name follows the two characters "-D": in "-DKEY=v" the '=' is at index 5, so the
        // name is 3 characters from index 2. Only the first '=' splits, so a value may itself
        // contain one.
        options[line.substr(2, equals - 2)] = line.substr(equals + 1);
    }
    return options;
}

TEST(EncipherCredentialToolTest, WritesBuildSettingsThatDecipherToTheInput) {
    // Blanks and the carriage return around a line must not become part of the credential.
    std::istringstream in("  123-abc.apps.googleusercontent.com \r\nGOCSPX-secret\n");
    std::ostringstream out;
    std::ostringstream err;

    ASSERT_EQ(RunEncipherCredential({}, in, out, err), 0) << err.str();

    auto options = Options(out.str());
    ASSERT_EQ(options.size(), 3u) << out.str();
    const std::string key = options["PELLMARA_CREDENTIAL_KEY"];
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(DecipherCredential(key, options["PELLMARA_CLIENT_ID_ENCIPHERED"]), "123-abc.apps.googleusercontent.com");
    EXPECT_EQ(DecipherCredential(key, options["PELLMARA_CLIENT_SECRET_ENCIPHERED"]), "GOCSPX-secret");
}

TEST(EncipherCredentialToolTest, GivenKeyIsUsedAndBadInputFails) {
    std::istringstream in("id\nsecret\n");
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(RunEncipherCredential({"--key", "builder-key"}, in, out, err), 0) << err.str();
    EXPECT_EQ(Options(out.str())["PELLMARA_CREDENTIAL_KEY"], "builder-key");

    std::istringstream onlyId("id\n");
    EXPECT_EQ(RunEncipherCredential({}, onlyId, out, err), 1);
    EXPECT_NE(err.str().find("no client secret"), std::string::npos) << err.str();
    std::istringstream any("id\nsecret\n");
    EXPECT_EQ(RunEncipherCredential({"--key", "a;b"}, any, out, err), 1);
    EXPECT_EQ(RunEncipherCredential({"id", "secret"}, any, out, err), 2);
}

} // namespace
} // namespace pellmara
