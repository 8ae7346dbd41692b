// OpenSSL 3 keeps Blowfish only in its legacy provider for EVP; the low-level block functions are deprecated but
// complete and need no provider module at run time.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "platform/encoding.h"

#include <array>
#include <openssl/blowfish.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <stdexcept>
#include <string_view>

namespace pellmara {
namespace {

constexpr std::string_view kBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Whole groups per OpenSSL call, so lengths stay far below the int the OpenSSL functions take.
constexpr std::size_t kGroupsPerChunk = 16384;

// The padding character '=' is not in the alphabet, so both decoders deal with it separately.
bool IsBase64Character(char c) {
    return kBase64Alphabet.find(c) != std::string_view::npos;
}

const unsigned char* Bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}
unsigned char* Bytes(std::string& text) {
    return reinterpret_cast<unsigned char*>(text.data());
}

// Quotes an input for an error message, shortened so a long input cannot flood the message.
std::string Quoted(std::string_view text) {
    constexpr std::size_t kShown = 40;
    return "\"" + std::string(text.substr(0, kShown)) + (text.size() > kShown ? "...\"" : "\"");
}

// Decodes characters of the alphabet only, without padding; their count must not leave a single character over.
std::string DecodeBase64Characters(std::string_view characters) {
    // A chunk is 65536 characters, a multiple of 4, so only the last one can be incomplete and
    // need padding.
    constexpr std::size_t kChunk = 4 * kGroupsPerChunk;
    std::string bytes;
    bytes.reserve(characters.size() / 4 * 3 + 2);
    for (std::size_t start = 0; start < characters.size(); start += kChunk) {
        std::string chunk(characters.substr(start, kChunk));
        // Two characters left over need two '=', three need one. A single one would ask for three,
        // which is why both callers rule that count out first.
        const std::size_t padding = (4 - chunk.size() % 4) % 4;
        chunk.append(padding, '=');
        std::string decoded(chunk.size() / 4 * 3, '\0');
        const int count = EVP_DecodeBlock(Bytes(decoded), Bytes(chunk), static_cast<int>(chunk.size()));
        if (count < 0 || static_cast<std::size_t>(count) != decoded.size()) {
            throw std::invalid_argument("not Base64: " + Quoted(characters));
        }
        // OpenSSL counts padding as zero bytes and reports three bytes for each group, so the
        // surplus is cut off here: "QQ" becomes "QQ==", decodes to 3 bytes and keeps 1, "A".
        bytes.append(decoded, 0, decoded.size() - padding);
    }
    return bytes;
}

// Both directions share these checks, which come before the key schedule is filled, so neither
// throw leaves it behind in memory. Empty data passes and gives an empty result.
std::string BlowfishEcb(const std::string& key, const std::string& data, int direction) {
    if (key.size() < 4 || key.size() > 56) {
        throw std::invalid_argument("a Blowfish key has 4 to 56 bytes, not " + std::to_string(key.size()));
    }
    if (data.size() % BF_BLOCK != 0) {
        throw std::invalid_argument("Blowfish data of " + std::to_string(data.size()) +
                                    " bytes is not a whole number of 8-byte blocks");
    }
    BF_KEY schedule;
    BF_set_key(&schedule, static_cast<int>(key.size()), Bytes(key));
    std::string result(data.size(), '\0');
    // ECB carries nothing from one block to the next, so each is handled on its own.
    for (std::size_t block = 0; block < data.size(); block += BF_BLOCK) {
        BF_ecb_encrypt(Bytes(data) + block, Bytes(result) + block, &schedule, direction);
    }
    // The schedule is derived from the key. OPENSSL_cleanse does the wiping because a compiler may
    // drop a plain memset of a variable that is about to go out of scope.
    OPENSSL_cleanse(&schedule, sizeof schedule);
    return result;
}

} // namespace

std::string Base64Encode(const std::string& bytes) {
    // A chunk is 49152 bytes, a multiple of 3, so '=' can appear only after the last one and the
    // joined pieces equal a single encoding of the whole.
    constexpr std::size_t kChunk = 3 * kGroupsPerChunk;
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t start = 0; start < bytes.size(); start += kChunk) {
        const std::string_view chunk = std::string_view(bytes).substr(start, kChunk);
        std::string encoded((chunk.size() + 2) / 3 * 4 + 1, '\0'); // the last byte takes OpenSSL's terminator
        const int count = EVP_EncodeBlock(Bytes(encoded), Bytes(chunk), static_cast<int>(chunk.size()));
        text.append(encoded, 0, static_cast<std::size_t>(count));
    }
    return text;
}

std::optional<std::string> Base64Decode(const std::string& text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string_view characters = text;
    // At most two '=' are taken off; a third stays and fails the alphabet test. From a length
    // divisible by 4 this leaves a remainder of 0, 2 or 3, as DecodeBase64Characters needs. Empty
    // text passes and decodes to an empty string.
    for (int padding = 0; padding < 2 && !characters.empty() && characters.back() == '='; ++padding) {
        characters.remove_suffix(1);
    }
    for (const char c : characters) {
        if (!IsBase64Character(c)) {
            return std::nullopt;
        }
    }
    std::string bytes = DecodeBase64Characters(characters);
    // Only the canonical form is accepted: no stray bits in the last character.
    if (Base64Encode(bytes) != text) {
        // "QR==" decodes to "A" just as "QQ==" does, but "A" encodes back to "QQ==", so "QR==" is
        // refused.
        return std::nullopt;
    }
    return bytes;
}

std::string Base64DecodeLenient(const std::string& text) {
    std::string characters;
    characters.reserve(text.size());
    bool padded = false;
    for (const char c : text) {
        // Padding is noted but not collected, as DecodeBase64Characters adds its own; the number
        // of '=' is not checked.
        if (c == '=') {
            padded = true;
        } else if (IsBase64Character(c)) {
            if (padded) {
                throw std::invalid_argument("not Base64, data after the padding: " + Quoted(text));
            }
            characters += c;
        }
    }
    // One leftover character holds 6 bits, too few for a byte.
    if (characters.size() % 4 == 1) {
        throw std::invalid_argument("not Base64, one character too many: " + Quoted(text));
    }
    return DecodeBase64Characters(characters);
}

std::string BlowfishEcbEncrypt(const std::string& key, const std::string& data) {
    return BlowfishEcb(key, data, BF_ENCRYPT);
}

std::string BlowfishEcbDecrypt(const std::string& key, const std::string& data) {
    return BlowfishEcb(key, data, BF_DECRYPT);
}

std::string Sha256Hex(const std::string& bytes) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(Bytes(bytes), bytes.size(), digest.data());
    static constexpr std::string_view kHex = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : digest) {
        // The high half goes first, so byte 0x0a gives "0a".
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0x0f];
    }
    return hex;
}

} // namespace pellmara
