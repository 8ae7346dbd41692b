/*
 * Packs a credential into an enciphered Base64 text and unpacks it again, and builds the OAuth
 * client from the values compiled into the program. EncipherCredential and DecipherCredential must
 * agree on the layout of length, text and padding.
 */
#include "providers/google/credentials.h"

#include "platform/buildsettings.h"
#include "platform/encoding.h"

#include <cstdint>
#include <stdexcept>

namespace pellmara {
namespace {

constexpr std::size_t kBlockSize = 8;
constexpr std::size_t kLengthSize = 4;

} // namespace

std::string EncipherCredential(const std::string& key, const std::string& plainText) {
    const auto length = static_cast<std::uint32_t>(plainText.size());
    std::string plain;
    for (std::size_t i = 0; i < kLengthSize; ++i) {
        // The lowest byte goes first: a length of 300 is written as 2C 01 00 00.
        plain += static_cast<char>((length >> (8 * i)) & 0xFF);
    }
    plain += plainText;
    // Five bytes of text make 9 with the length, so 7 zeros fill up to 16. The outer remainder
    // keeps a text that already fits from gaining a whole extra block.
    plain.append((kBlockSize - plain.size() % kBlockSize) % kBlockSize, '\0');
    return Base64Encode(BlowfishEcbEncrypt(key, plain));
}

std::string DecipherCredential(const std::string& key, const std::string& cipherText) {
    const std::string plain = BlowfishEcbDecrypt(key, Base64DecodeLenient(cipherText));
    if (plain.size() < kLengthSize) {
        throw std::invalid_argument("an enciphered credential of " + std::to_string(plain.size()) +
                                    " bytes holds no length");
    }
    std::uint32_t length = 0;
    for (std::size_t i = 0; i < kLengthSize; ++i) {
        // Without the step through unsigned char, a byte of 0x80 or more could be sign-extended
        // and set all the higher bits of the length.
        length |= static_cast<std::uint32_t>(static_cast<unsigned char>(plain[i])) << (8 * i);
    }
    // The size check above keeps this subtraction from wrapping below zero.
    if (length > plain.size() - kLengthSize) {
        throw std::invalid_argument("an enciphered credential claims " + std::to_string(length) + " bytes but holds " +
                                    std::to_string(plain.size() - kLengthSize) + " (wrong key?)");
    }
    return plain.substr(kLengthSize, length);
}

std::string DecryptCredential(const std::string& cipherText) {
    if (std::string(build::kCredentialKey).empty() || cipherText.empty()) {
        throw std::invalid_argument("this build has no Google client credentials (configure it with the values of "
                                    "tools/encipher-credential)");
    }
    return DecipherCredential(build::kCredentialKey, cipherText);
}

OAuthClient BuildAuthInformation(const std::string& redirectUri) {
    return {DecryptCredential(build::kClientIdEnciphered), DecryptCredential(build::kClientSecretEnciphered),
            redirectUri, kCalendarReadOnlyScope};
}

bool BuildHasGoogleClient() {
    try {
        const OAuthClient client = BuildAuthInformation({});
        return !client.ClientId.empty() && !client.ClientSecret.empty();
    } catch (const std::invalid_argument&) {
        return false;
    }
}

} // namespace pellmara
