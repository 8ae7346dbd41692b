/*
 * Appends text to the caller's buffer as a JSON string literal, keeping what the buffer already
 * holds. AppendJsonString walks the bytes, measures non-ASCII sequences with SequenceLength and
 * copies runs that need no change in one go. A run is broken only by a byte that needs an escape
 * or a replacement; control characters go to AppendControlEscape.
 */
#include "model/jsontext.h"

namespace pellmara {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

unsigned char ByteAt(std::string_view text, std::size_t index) {
    return static_cast<unsigned char>(text[index]);
}

// Length of the well-formed UTF-8 sequence that starts at a byte of 0x80 or above, or 0 when there is none there
// (RFC 3629: no overlong forms, no surrogates, nothing beyond U+10FFFF).
std::size_t SequenceLength(std::string_view text, std::size_t index) {
    const unsigned char lead = ByteAt(text, index);
    std::size_t length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 9F BF would spell U+07FF, which fits in two bytes, and ED A0 80 the surrogate U+D800;
        // the tightened second-byte range refuses both.
        secondLow = lead == 0xE0 ? 0xA0 : secondLow;
        secondHigh = lead == 0xED ? 0x9F : secondHigh;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        secondLow = lead == 0xF0 ? 0x90 : secondLow;
        secondHigh = lead == 0xF4 ? 0x8F : secondHigh;
    } else {
        return 0;
    }
    // The length test comes first: it keeps the reads at index + 1 inside the text when a sequence
    // is cut off at its end.
    if (text.size() - index < length || ByteAt(text, index + 1) < secondLow || ByteAt(text, index + 1) > secondHigh) {
        return 0;
    }
    for (std::size_t next = index + 2; next < index + length; ++next) {
        if ((ByteAt(text, next) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

void AppendControlEscape(std::string& out, unsigned char c) {
    switch (c) {
    case '\b':
        out += "\\b";
        return;
    case '\f':
        out += "\\f";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    default:
        break;
    }
    constexpr std::string_view kHexDigits = "0123456789abcdef";
    out += "\\u00";
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 0xF];
}

} // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    std::size_t copied = 0; // text before this index is written
    std::size_t index = 0;
    while (index < text.size()) {
        const unsigned char c = ByteAt(text, index);
        std::size_t length = 1;
        if (c >= 0x80) {
            length = SequenceLength(text, index);
        } else if (c < 0x20 || c == '"' || c == '\\') {
            length = 0;
        }
        if (length != 0) {
            index += length;
            continue;
        }
        out.append(text.substr(copied, index - copied));
        if (c >= 0x80) {
            out += kReplacementCharacter;
        } else if (c < 0x20) {
            AppendControlEscape(out, c);
        } else {
            out += '\\';
            out += static_cast<char>(c);
        }
        // One byte is consumed even after a lead byte that promised more: a cut-off E2 82 at the
        // end becomes two replacement characters.
        copied = ++index;
    }
    out.append(text.substr(copied));
    out += '"';
}

} // namespace pellmara
