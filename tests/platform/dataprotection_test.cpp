/*
 * Checks how tokens are encrypted under a key kept in a file, and what happens when the value or
 * the key is not as it should be. Protect makes the key file if there is none and returns Base64
 * text; Unprotect gives the token back, or nothing when the text or the key does not fit. Several
 * tests therefore call Protect first just to have a key, so that a refusal comes from the fault
 * under test. The parameterised part damages the key file in different ways and expects it to be
 * reported and left alone.
 */
#include "fakes/temp_dir.h"
#include "platform/dataprotection.h"
#include "platform/encoding.h"
#include "platform/paths.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>

namespace pellmara {
namespace {
namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;
using testing::HasSubstr;
using namespace std::string_literals;

// Together with the version byte these add 29 bytes to a token, so the 13 bytes of "refresh-token"
// become 42 before Base64.
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;

class DataProtectionTest : public testing::Test {
protected:
    TempDir dir_;
    // Neither the file nor its "keys" folder exists at first, so the first Protect has to make
    // both. It is built from dir_, which must stay declared above it.
    fs::path keyFile_ = dir_.Path() / "keys" / "secret.key";
    DataProtection protection_{keyFile_};
};

TEST_F(DataProtectionTest, RoundTripsTokens) {
    // The s suffix keeps the text after the embedded NUL, which a plain literal would lose. The
    // empty token must come back as an empty string, not as nothing.
    const std::string tokens[] = {
        "1//0gLlq-Vr_kxHxCgYIARAAGBASNwF-L9IrrYz0Qb2V4b6dRvXQDj7rj0TfwT3jS1ChAuTBaOZ7oT3yqDfF9j3-bJg",
        "",
        "with\0nul and \xff bytes"s,
        "Токен",
        std::string(10000, 't'),
    };
    for (const std::string& token : tokens) {
        const std::string protectedText = protection_.Protect(token);
        EXPECT_EQ(protection_.Unprotect(protectedText), token);
        // Every string contains the empty string, so this check could not hold for the empty
        // token.
        if (!token.empty()) {
            EXPECT_THAT(protectedText, testing::Not(HasSubstr(token.substr(0, 8))));
        }
    }
}

TEST_F(DataProtectionTest, ProtectedValueIsVersionNonceCiphertextTagInBase64) {
    const std::string token = "refresh-token";
    const std::optional<std::string> bytes = Base64Decode(protection_.Protect(token));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 1 + kNonceSize + token.size() + kTagSize);
    EXPECT_EQ(bytes->front(), '\x01');
}

TEST_F(DataProtectionTest, SameTokenGivesDifferentValues) {
    // The nonce differs from call to call, so equal tokens cannot be recognised by their stored
    // values.
    EXPECT_NE(protection_.Protect("token"), protection_.Protect("token"));
}

TEST_F(DataProtectionTest, KeyFileIsMadeOnFirstProtectPrivateAndKept) {
    EXPECT_FALSE(fs::exists(keyFile_));
    const std::string protectedText = protection_.Protect("token");
    EXPECT_EQ(fs::file_size(keyFile_), 32u);
    EXPECT_EQ(fs::status(keyFile_).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(keyFile_.parent_path()).permissions(), fs::perms::owner_all);

    const std::string key = ReadFile(keyFile_);
    protection_.Protect("another");
    EXPECT_EQ(ReadFile(keyFile_), key);
    // A new object has just the file to go by, which shows that the key on disk is the one used.
    EXPECT_EQ(DataProtection(keyFile_).Unprotect(protectedText), "token");
}

TEST_F(DataProtectionTest, ExistingKeyFolderKeepsItsPermissions) {
    // Made beforehand, since a folder that Protect creates itself gets owner-only permissions.
    fs::create_directories(keyFile_.parent_path());
    fs::permissions(keyFile_.parent_path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    protection_.Protect("token");
    EXPECT_EQ(fs::status(keyFile_.parent_path()).permissions(),
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

TEST(DataProtection, DefaultKeyFileIsUnderTheUserDataHome) {
    const ScopedEnv dataHome("XDG_DATA_HOME", "/data");
    EXPECT_EQ(DataProtection().KeyFile(), "/data/pellmara/secret.key");
}

TEST_F(DataProtectionTest, AnyChangedByteNeverDecrypts) {
    const std::string token = "refresh-token";
    const std::string bytes = *Base64Decode(protection_.Protect(token));
    // For this token, byte 0 is the version, 1 to 12 the nonce, 13 to 25 the ciphertext and 26 to
    // 41 the tag.
    for (std::size_t position = 0; position < bytes.size(); ++position) {
        const char* part = position == 0                           ? "version"
                           : position <= kNonceSize                ? "nonce"
                           : position <= kNonceSize + token.size() ? "ciphertext"
                                                                   : "tag";
        // Lowest bit, highest bit and all bits; none of the masks is zero, so the byte really
        // changes.
        for (const unsigned char flip : {0x01, 0x80, 0xff}) {
            std::string tampered = bytes;
            tampered[position] = static_cast<char>(tampered[position] ^ flip);
            EXPECT_EQ(protection_.Unprotect(Base64Encode(tampered)), std::nullopt)
                << part << " byte " << position << " flipped with " << int(flip);
        }
    }
}

TEST_F(DataProtectionTest, TruncatedOrExtendedValueNeverDecrypts) {
    const std::string bytes = *Base64Decode(protection_.Protect("refresh-token"));
    // Stops one short of the full length, as the whole value would decrypt.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        EXPECT_EQ(protection_.Unprotect(Base64Encode(bytes.substr(0, length))), std::nullopt) << length;
    }
    EXPECT_EQ(protection_.Unprotect(Base64Encode(bytes + '\0')), std::nullopt);
}

TEST_F(DataProtectionTest, TextThatIsNotAProtectedValueIsNotProtected) {
    // With no key file every text would be refused, whatever it looked like.
    protection_.Protect("make the key");
    const std::string texts[] = {
        "",
        "1//0gLlq-Vr_kxHxCgYIARAAGBASNwF-L9IrrYz0Qb2V4b6dRvXQDj7rj0TfwT3jS1ChAuTBaOZ7oT3yqDfF9j3-bJg",
        "ya29.a0AfH6SMBx",
        "not base64 at all!",
        "AQ==",
        // Well-formed Base64 of the right shape and version, but made up.
        Base64Encode("\x01" + std::string(kNonceSize + 5 + kTagSize, 'x')),
    };
    for (const std::string& text : texts) {
        EXPECT_EQ(protection_.Unprotect(text), std::nullopt) << text;
    }
}

TEST_F(DataProtectionTest, AnotherKeyCannotDecrypt) {
    const std::string protectedText = protection_.Protect("token");
    const DataProtection other(dir_.Path() / "other.key");
    // Gives the second object a key of its own; otherwise the refusal would come from a missing
    // key, not a different one.
    other.Protect("make the other key");
    EXPECT_EQ(other.Unprotect(protectedText), std::nullopt);
}

TEST_F(DataProtectionTest, WithoutKeyFileNothingDecryptsAndNoKeyIsMade) {
    // Protected under another path, so the fixture's own key file is still absent.
    const std::string protectedText = DataProtection(dir_.Path() / "other.key").Protect("token");
    EXPECT_EQ(protection_.Unprotect(protectedText), std::nullopt);
    EXPECT_FALSE(fs::exists(keyFile_));
}

// A key file that exists but cannot be used: nothing deciphers, nothing is protected, and the file stays as it is.
struct KeyFaultCase {
    const char* name;
    // Receives the path of a key file that has already been made and used.
    std::function<void(const TempDir&, const fs::path&)> spoil;
    const char* fault;
};

void PrintTo(const KeyFaultCase& row, std::ostream* out) {
    *out << row.name;
}

// DataProtectionTest already derives from testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class KeyFileFaultTest : public DataProtectionTest, public testing::WithParamInterface<KeyFaultCase> {};

TEST_P(KeyFileFaultTest, DisablesTheKeyAndKeepsTheFile) {
    const std::string protectedText = protection_.Protect("token");
    // Shows that the key was good before the damage.
    ASSERT_EQ(protection_.KeyFileFault(), "");
    GetParam().spoil(dir_, keyFile_);
    // Does not follow links, so the link to /dev/zero is recorded as a link.
    const auto status = fs::symlink_status(keyFile_);
    // Reading is limited to regular files: a FIFO without a writer would block, and /dev/zero
    // never ends.
    const std::string content = fs::is_regular_file(status) ? ReadFile(keyFile_) : std::string();

    EXPECT_EQ(protection_.Unprotect(protectedText), std::nullopt);
    EXPECT_THAT(protection_.KeyFileFault(), testing::AllOf(HasSubstr(keyFile_.string()), HasSubstr(GetParam().fault)));
    EXPECT_THAT([&] { protection_.Protect("token"); },
                testing::ThrowsMessage<std::runtime_error>(HasSubstr(keyFile_.string())));
    EXPECT_EQ(fs::symlink_status(keyFile_).type(), status.type());
    EXPECT_EQ(fs::symlink_status(keyFile_).permissions(), status.permissions());
    if (fs::is_regular_file(status)) {
        EXPECT_EQ(ReadFile(keyFile_), content);
    }
}

void Rewrite(const fs::path& keyFile, const std::string& content) {
    fs::remove(keyFile);
    ASSERT_TRUE(CreateFileAtomically(keyFile, content));
}

// The two permission rows leave the 32 key bytes as they were, so the mode alone is at fault.
const KeyFaultCase kKeyFaults[] = {
    {"Empty", [](const TempDir&, const fs::path& key) { Rewrite(key, ""); }, "holds 0 bytes"},
    {"Short", [](const TempDir&, const fs::path& key) { Rewrite(key, "short"); }, "holds 5 bytes"},
    {"OneByteLong", [](const TempDir&, const fs::path& key) { Rewrite(key, std::string(33, 'k')); }, "holds 33"},
    {"Huge", [](const TempDir&, const fs::path& key) { Rewrite(key, std::string(100000, 'k')); }, "larger than"},
    {"ReadableByOthers",
     [](const TempDir&, const fs::path& key) { fs::permissions(key, fs::perms::others_read, fs::perm_options::add); },
     "open to other users"},
    {"ReadableByTheGroup",
     [](const TempDir&, const fs::path& key) { fs::permissions(key, fs::perms::group_read, fs::perm_options::add); },
     "open to other users"},
    {"Fifo",
     [](const TempDir&, const fs::path& key) {
         // mkfifo fails on a path that exists, so the key goes first; the same holds for the
         // symlink below.
         fs::remove(key);
         mkfifo(key.c_str(), 0600);
     },
     "not a regular file"},
    {"LinkToDevZero",
     [](const TempDir&, const fs::path& key) {
         fs::remove(key);
         fs::create_symlink("/dev/zero", key);
     },
     "not a regular file"},
};

INSTANTIATE_TEST_SUITE_P(Rows, KeyFileFaultTest, testing::ValuesIn(kKeyFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataProtectionTest, OnlyTheShapeOfAProtectedValueMakesItLookProtected) {
    EXPECT_TRUE(DataProtection::LooksProtected(protection_.Protect("token")));
    // Filler bytes pass, because no key is consulted: 29 bytes with version 1 are enough, the size
    // of a protected empty token.
    EXPECT_TRUE(DataProtection::LooksProtected(Base64Encode("\x01" + std::string(kNonceSize + kTagSize, 'x'))));
    for (const std::string text : {"", "1//0gLlq-Vr_kxHxCgYIARAAGBASNwF-L9IrrYz0Qb2V4b6dRvXQDj7rj0TfwT3jS1ChAuTBaOZ7o",
                                   "ya29.a0AfH6SMBx", "not base64 at all!", "AQ=="}) {
        EXPECT_FALSE(DataProtection::LooksProtected(text)) << text;
    }
    // The same length with version 2, so the first byte alone decides.
    EXPECT_FALSE(DataProtection::LooksProtected(Base64Encode("\x02" + std::string(kNonceSize + kTagSize, 'x'))));
}

TEST(DataProtection, KeyFolderThatCannotBeMadeNamesTheKeyFile) {
    const TempDir dir;
    dir.Write("file", "a file");
    const fs::path keyFile = dir.Path() / "file" / "pellmara" / "secret.key";
    // Construction and Protect both run inside the lambda, so the throw is caught from either. A
    // regular file stands where a folder is needed, yet the message must name the key file.
    EXPECT_THAT([&] { DataProtection(keyFile).Protect("token"); },
                testing::ThrowsMessage<std::runtime_error>(HasSubstr(keyFile.string())));
}

} // namespace
} // namespace pellmara
