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

    // Throws std::runtime_error naming the key file when it cannot be made or is unusable (see KeyFileFault). An
    // existing key file is never replaced: values protected with it would be lost.
    std::string Protect(const std::string& plain) const;
    // Whether text has the form of a protected value (Base64 of the version byte, a nonce and a tag at least), as
    // opposed to a plain secret kept by files of older versions.
    static bool LooksProtected(const std::string& text);
    // The plain text, or nothing when the text is not a protected value that deciphers under this key: malformed,
    // truncated, of another version, tampered or protected under another key, or the key file is missing or
    // unusable (KeyFileFault then says why).
    std::optional<std::string> Unprotect(const std::string& text) const;
    // Why the key file that exists cannot be used: not a regular file, unreadable, of the wrong size, or open to
    // other users (a key others can read protects nothing). Empty when it is usable or absent.
    std::string KeyFileFault() const;

    const std::filesystem::path& KeyFile() const { return keyFile_; }

private:
    std::string LoadOrCreateKey() const;
    std::filesystem::path keyFile_;
};

}  // namespace pellmara
