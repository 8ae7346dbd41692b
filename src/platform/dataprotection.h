#pragma once
// Protection of secrets kept in the user's files (the calendars' refresh tokens): AES-256-GCM with a random key in
// a key file outside the data folder (mode 0600, made on first use). A protected value is the Base64 text of
// a version byte, a 12-byte nonce, the ciphertext and the 16-byte tag.

#include <filesystem>
#include <optional>
#include <string>

namespace pellmara {

class DataProtection {
public:
    // keyFile defaults to UserDataHome()/pellmara/secret.key.
    explicit DataProtection(std::optional<std::filesystem::path> keyFile = {});

    // Throws std::runtime_error naming the key file when it cannot be made or read.
    std::string Protect(const std::string& plain) const;
    // The plain text, or nothing ("not protected") when the text is not a valid protected value under this key:
    // malformed, truncated, of another version or tampered, or there is no key file yet. A caller may then take the
    // text as plain. A key file that exists but cannot be read or is no key throws std::runtime_error naming it.
    std::optional<std::string> Unprotect(const std::string& text) const;

    const std::filesystem::path& KeyFile() const { return keyFile_; }

private:
    std::string LoadOrCreateKey() const;
    std::filesystem::path keyFile_;
};

}  // namespace pellmara
