#pragma once
// Base64, Blowfish and SHA-256 through OpenSSL, for the enciphered build credentials, protected values and file names
// or records made from content.

#include <optional>
#include <string>

namespace pellmara {

std::string Base64Encode(const std::string& bytes);
// Strict: the standard alphabet with padding; whitespace is not allowed. Nothing for malformed input.
std::optional<std::string> Base64Decode(const std::string& text);
// Lenient: characters outside the alphabet (line breaks, spaces) are skipped and padding may be missing.
// Throws std::invalid_argument naming the input when what remains cannot be Base64.
std::string Base64DecodeLenient(const std::string& text);

// Blowfish in ECB mode over whole 64-bit blocks, no padding. The key is 4..56 bytes.
// Throw std::invalid_argument when the data is not a whole number of blocks or the key has a wrong length.
std::string BlowfishEcbEncrypt(const std::string& key, const std::string& data);
std::string BlowfishEcbDecrypt(const std::string& key, const std::string& data);

// The SHA-256 digest of bytes as 64 lower-case hexadecimal digits.
std::string Sha256Hex(const std::string& bytes);

} // namespace pellmara
