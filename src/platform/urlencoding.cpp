/*
 * Percent-encodes and decodes URL parts byte by byte and cuts the host out of a URL. Both encoders
 * share Encode and differ only in the extra characters they leave readable.
 */
#include "platform/urlencoding.h"

#include "platform/text.h"

#include <stdexcept>
#include <string_view>

namespace pellmara {
namespace {

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

std::string Encode(const std::string& value, std::string_view alsoKept) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(value.size());
    for (const char c : value) {
        // Where char is signed, a byte above 0x7F would be negative and its shift would index
        // outside kHex. Byte 0xC3 gives "%C3".
        const auto byte = static_cast<unsigned char>(c);
        if (IsUnreserved(byte) || alsoKept.find(c) != std::string_view::npos) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

} // namespace

std::string EncodeQueryValue(const std::string& value) {
    return Encode(value, ":/");
}

std::string EncodePathSegment(const std::string& value) {
    // A slash inside the value becomes "%2F", so it cannot split the segment in two.
    return Encode(value, "");
}

std::string DecodeQueryValue(const std::string& value) {
    std::string decoded;
    decoded.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '+') {
            decoded += ' ';
        } else if (value[i] != '%') {
            decoded += value[i];
        } else {
            // A '%' with fewer than two characters after it gets -1 here and is rejected like a
            // wrong digit.
            const int high = i + 1 < value.size() ? AsciiHexDigitValue(value[i + 1]) : -1;
            const int low = i + 2 < value.size() ? AsciiHexDigitValue(value[i + 2]) : -1;
            if (high < 0 || low < 0) {
                throw std::invalid_argument("bad percent-encoding at position " + std::to_string(i) + " of \"" + value +
                                            "\"");
            }
            decoded += static_cast<char>(high * 16 + low);
            // Skips the two digits, and the loop's own step passes the '%': "%2F" adds 2 * 16 + 15
            // = 47, a '/'.
            i += 2;
        }
    }
    return decoded;
}

std::string UrlHost(const std::string& url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos) {
        return {};
    }
    const std::size_t start = scheme + 3;
    // With no delimiter the count is huge, and substr stops at the end of the text.
    std::string authority = url.substr(start, url.find_first_of("/?#", start) - start);
    const std::size_t credentials = authority.rfind('@');
    return credentials == std::string::npos ? authority : authority.substr(credentials + 1);
}

} // namespace pellmara
