/*
 * Encipher and decipher must undo each other under one key, while another key, a shortened text or
 * an empty one has to end in std::invalid_argument. The last test compares BuildHasGoogleClient
 * with BuildAuthInformation, so it holds for a build with credentials as well as for one without
 * them.
 */
#include "providers/google/credentials.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace pellmara {
namespace {

constexpr const char* kKey = "a builder's own key";

TEST(CredentialsTest, EncipheredFormsHaveTheBuildSettingLengthsAndDecipherBack) {
    const std::string clientId = "123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.googleusercontent.com";
    const std::string secret = "GOCSPX-abcdefghijklmnop";

    const std::string idCipher = EncipherCredential(kKey, clientId);
    const std::string secretCipher = EncipherCredential(kKey, secret);

    // The plain texts are 72 and 23 characters long. A change to the enciphered format that alters
    // these lengths fails here even if the round trip still works.
    EXPECT_EQ(idCipher.size(), 108u);
    EXPECT_EQ(secretCipher.size(), 44u);
    EXPECT_EQ(DecipherCredential(kKey, idCipher), clientId);
    EXPECT_EQ(DecipherCredential(kKey, secretCipher), secret);
}

TEST(CredentialsTest, DecipheringIsLenientAboutLineBreaks) {
    std::string cipher = EncipherCredential(kKey, "client-secret");
    // The break lands after the eighth character, inside the text, where trimming the ends would
    // not remove it.
    cipher.insert(8, "\r\n");
    EXPECT_EQ(DecipherCredential(kKey, cipher), "client-secret");
}

TEST(CredentialsTest, WrongKeyOrDamagedTextFailsClearly) {
    const std::string cipher = EncipherCredential(kKey, "client-secret");
    EXPECT_THROW(DecipherCredential("another key", cipher), std::invalid_argument);
    EXPECT_THROW(DecipherCredential(kKey, cipher.substr(0, 8)), std::invalid_argument);
    EXPECT_THROW(DecipherCredential(kKey, ""), std::invalid_argument);
}

// Whatever this build was configured with, the answer agrees with what the client credentials give.
TEST(CredentialsTest, TheBuildHasAClientExactlyWhenItsCredentialsDecipher) {
    if (BuildHasGoogleClient()) {
        const OAuthClient client = BuildAuthInformation({});
        EXPECT_NE(client.ClientId, "");
        EXPECT_NE(client.ClientSecret, "");
    } else {
        EXPECT_THROW(BuildAuthInformation({}), std::invalid_argument);
    }
}

} // namespace
} // namespace pellmara
