/*
 * Encrypts text with AES-256-GCM into Base64 and decrypts it again. Protect takes the key from
 * LoadOrCreateKey, which makes the key file when there is none, while Unprotect and KeyFileFault
 * use only a file that exists. Both directions share StartCipher and the byte layout: version,
 * nonce, ciphertext, tag. Unprotect returns nothing for text or a key file it cannot use, and
 * KeyFileFault gives the reason when the key file is at fault; a failing OpenSSL set-up step
 * throws.
 */
#include "platform/dataprotection.h"

#include "platform/encoding.h"
#include "platform/paths.h"

#include <cerrno>
#include <climits>
#include <memory>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace pellmara {
namespace fs = std::filesystem;

namespace {

constexpr char kVersion = 1;
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// Overwrites a secret held in a string when it goes out of scope.
class WipeOnExit {
public:
    // Keeps a reference, so declare it after the string it wipes: locals are destroyed in reverse
    // order, and the wipe must run before the string frees its memory.
    explicit WipeOnExit(std::string& secret)
        : secret_(secret) {}
    ~WipeOnExit() { OPENSSL_cleanse(secret_.data(), secret_.size()); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    std::string& secret_;
};

const unsigned char* Bytes(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}
unsigned char* Bytes(std::string& text) {
    return reinterpret_cast<unsigned char*>(text.data());
}

void Require(bool success, const char* step) {
    if (!success) {
        throw std::runtime_error(std::string("AES-256-GCM failed at ") + step);
    }
}

// Does the steps both directions have in common and returns a context ready for the text. The
// order is fixed: the cipher, then the nonce length, then key and nonce, since the second init
// reads as many nonce bytes as were set.
CipherContext StartCipher(bool encrypt, const std::string& key, const std::string& nonce) {
    CipherContext context(EVP_CIPHER_CTX_new());
    Require(context != nullptr, "creating the context");
    Require(EVP_CipherInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt ? 1 : 0) == 1,
            "choosing the cipher");
    Require(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1,
            "setting the nonce length");
    Require(EVP_CipherInit_ex(context.get(), nullptr, nullptr, Bytes(key), Bytes(nonce), encrypt ? 1 : 0) == 1,
            "setting key and nonce");
    // The version byte is authenticated too, so it cannot be changed to steer the reader.
    const unsigned char version = kVersion;
    int length = 0;
    // A null output buffer marks the byte as authenticated but not encrypted data, which GCM takes
    // before the text. Both directions must add the same byte or the tag will not match.
    Require(EVP_CipherUpdate(context.get(), nullptr, &length, &version, 1) == 1, "adding the version");
    return context;
}

// The key folder is made private when this program makes it; one that exists is left as it is.
void MakeKeyFolder(const fs::path& keyFile) {
    const fs::path folder = keyFile.has_parent_path() ? keyFile.parent_path() : fs::path(".");
    std::error_code error;
    if (fs::is_directory(folder, error)) {
        return;
    }
    // Folders above the key folder get the default permissions; only the last one is made with
    // mkdir, which sets mode 0700 as it creates it.
    if (folder.has_parent_path()) {
        fs::create_directories(folder.parent_path(), error);
    }
    // EEXIST is accepted because another process may have made the folder since the check above.
    if (error || (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)) {
        const std::error_code cause = error ? error : std::error_code(errno, std::system_category());
        throw std::runtime_error("cannot make the folder of key file " + keyFile.string() + ": " + cause.message());
    }
}

constexpr std::size_t kMaxKeyFileSize = 4096;

// Throws std::runtime_error naming the key file when it cannot be used as it is.
std::string ReadKey(const fs::path& keyFile) {
    std::string key = ReadRegularFile(keyFile, kMaxKeyFileSize);
    const WipeOnExit wipe(key);
    // Never replaced: a new key could not read any value protected with the old one.
    if (key.size() != kKeySize) {
        throw std::runtime_error("key file " + keyFile.string() + " holds " + std::to_string(key.size()) +
                                 " bytes instead of a " + std::to_string(kKeySize) + "-byte key");
    }
    struct stat status {};
    if (::stat(keyFile.c_str(), &status) != 0) {
        throw std::runtime_error("cannot check key file " + keyFile.string() + ": " +
                                 std::system_category().message(errno));
    }
    // The mask 077 covers all group and other bits: 0600 and 0400 pass, while 0640 leaves 040 and
    // is refused.
    if (status.st_uid != ::getuid() || (status.st_mode & 077) != 0) {
        throw std::runtime_error("key file " + keyFile.string() +
                                 " is open to other users (it must belong to this user with mode 0600)");
    }
    // An explicit copy, because wipe clears key on the way out; with a plain return of key, the
    // compiler could build the result in key itself and the caller would get a wiped one.
    return std::string(key);
}

bool KeyFileMissing(const fs::path& keyFile) {
    std::error_code error;
    // The link itself is examined, so a dangling symbolic link counts as present and no key is
    // made in its place. A failure other than "not found" does not count as missing either.
    return fs::symlink_status(keyFile, error).type() == fs::file_type::not_found;
}

} // namespace

DataProtection::DataProtection(std::optional<fs::path> keyFile)
    : keyFile_(std::move(keyFile).value_or(UserDataHome() / "pellmara" / "secret.key")) {}

std::string DataProtection::LoadOrCreateKey() const {
    if (KeyFileMissing(keyFile_)) {
        MakeKeyFolder(keyFile_);
        std::string key(kKeySize, '\0');
        const WipeOnExit wipe(key);
        if (RAND_bytes(Bytes(key), static_cast<int>(key.size())) != 1) {
            throw std::runtime_error("cannot make a random key for key file " + keyFile_.string());
        }
        // Losing a race with another process is fine: its key is then read below.
        CreateFileAtomically(keyFile_, key);
    }
    // The key is read back from the file even when just made, so it passes ReadKey's checks and
    // processes that raced use the same one.
    return ReadKey(keyFile_);
}

std::string DataProtection::Protect(const std::string& plain) const {
    // OpenSSL takes lengths as int, so the cast below needs a size within that range.
    if (plain.size() > INT_MAX - kTagSize) {
        throw std::length_error("cannot protect a value of " + std::to_string(plain.size()) + " bytes");
    }
    std::string key = LoadOrCreateKey();
    const WipeOnExit wipeKey(key);
    std::string nonce(kNonceSize, '\0');
    // A fresh nonce for each value: GCM loses its protection when a nonce repeats under one key.
    // Equal texts therefore give different results.
    Require(RAND_bytes(Bytes(nonce), static_cast<int>(nonce.size())) == 1, "making a nonce");

    const CipherContext context = StartCipher(true, key, nonce);
    // GCM adds no padding, so the ciphertext is exactly as long as the text.
    std::string ciphertext(plain.size(), '\0');
    int length = 0;
    Require(
        EVP_EncryptUpdate(context.get(), Bytes(ciphertext), &length, Bytes(plain), static_cast<int>(plain.size())) == 1,
        "encrypting");
    int finalLength = 0;
    Require(EVP_EncryptFinal_ex(context.get(), Bytes(ciphertext) + length, &finalLength) == 1, "finishing");
    // The tag exists only after the final step.
    std::string tag(kTagSize, '\0');
    Require(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag.data()) == 1,
            "reading the tag");
    return Base64Encode(std::string(1, kVersion) + nonce + ciphertext + tag);
}

bool DataProtection::LooksProtected(const std::string& text) {
    const std::optional<std::string> bytes = Base64Decode(text);
    // A form check without the key. The least size is 1 + 12 + 16 = 29 bytes, which is what an
    // empty text gives.
    return bytes && bytes->size() >= 1 + kNonceSize + kTagSize && bytes->front() == kVersion &&
           bytes->size() <= INT_MAX;
}

std::string DataProtection::KeyFileFault() const {
    // A missing file is no fault, since Protect makes one when needed.
    if (KeyFileMissing(keyFile_)) {
        return {};
    }
    try {
        std::string key = ReadKey(keyFile_);
        OPENSSL_cleanse(key.data(), key.size());
        return {};
    } catch (const std::runtime_error& error) {
        return error.what();
    }
}

std::optional<std::string> DataProtection::Unprotect(const std::string& text) const {
    // The missing file is checked first so that reading does not create a key, which could not
    // open existing values anyway.
    if (!LooksProtected(text) || KeyFileMissing(keyFile_)) {
        return std::nullopt;
    }
    std::string key;
    try {
        key = ReadKey(keyFile_);
    } catch (const std::runtime_error&) {
        return std::nullopt; // told by KeyFileFault
    }
    const WipeOnExit wipeKey(key);
    const std::optional<std::string> bytes = Base64Decode(text);
    const std::string nonce = bytes->substr(1, kNonceSize);
    // LooksProtected has ensured at least 29 bytes, so the subtraction cannot wrap. With 34 bytes
    // the ciphertext is 34 - 1 - 12 - 16 = 5 bytes, starting at 13.
    const std::string ciphertext = bytes->substr(1 + kNonceSize, bytes->size() - 1 - kNonceSize - kTagSize);
    std::string tag = bytes->substr(bytes->size() - kTagSize);

    const CipherContext context = StartCipher(false, key, nonce);
    std::string plain(ciphertext.size(), '\0');
    int length = 0;
    Require(EVP_DecryptUpdate(context.get(), Bytes(plain), &length, Bytes(ciphertext),
                              static_cast<int>(ciphertext.size())) == 1,
            "decrypting");
    // The expected tag must be set before the final step, which compares it.
    Require(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) == 1,
            "setting the tag");
    int finalLength = 0;
    // The update above has already written text that was not yet verified, so on a mismatch it is
    // wiped and not returned.
    if (EVP_DecryptFinal_ex(context.get(), Bytes(plain) + length, &finalLength) != 1) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return std::nullopt; // tampered, or protected under another key
    }
    return plain;
}

} // namespace pellmara
