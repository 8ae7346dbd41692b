/*
 * Reduces a description to paragraphs of text runs, some of them links, and writes these out again
 * as minimal HTML or plain text. The constructor picks one reader for the whole text; both readers
 * feed AddText, which grows current_, and EndParagraph, which trims current_ and moves it to
 * paragraphs_. The free functions keep no state: they classify characters, decode references and
 * read tags. Runs hold decoded, unescaped text, so Html() has to escape it on the way out. The
 * constructor's last EndParagraph leaves current_ empty, and the public methods are const.
 */
#include "model/descriptiontext.h"

#include "model/webaddress.h"
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <utility>

namespace pellmara {

namespace {

// Elements whose mere presence makes a description HTML.
constexpr std::array<std::string_view, 30> kKnownElements = {
    "a",  "b",  "i",  "u",  "p",   "br",   "div",    "span",  "strong", "em", "ul", "ol", "li",         "h1",   "h2",
    "h3", "h4", "h5", "h6", "img", "font", "script", "style", "table",  "tr", "td", "hr", "blockquote", "html", "body"};
// Elements that end a paragraph where they start and where they end.
constexpr std::array<std::string_view, 21> kBlockElements = {
    "p",     "div", "ul", "ol",  "li",         "h1",      "h2",      "h3",     "h4",     "h5",  "h6",
    "table", "tr",  "hr", "pre", "blockquote", "section", "article", "header", "footer", "body"};
// Elements whose whole content is dropped with them.
constexpr std::array<std::string_view, 12> kDroppedElements = {"script",   "style",    "head",     "title",
                                                               "template", "noscript", "iframe",   "object",
                                                               "svg",      "math",     "textarea", "select"};

// Compares exactly, and the tables are in lower case, so callers pass names through LowerCase
// first.
template <std::size_t N> bool Among(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A no-break space is not among these, so it survives collapsing and trimming.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsLetter(char c) {
    // The cast matters for UTF-8 text: where char is signed, bytes from 0x80 up are negative, and
    // passing those to the cctype functions is undefined.
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

std::string LowerCase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return lower;
}

// Appends one code point as one to four bytes. Zero, surrogates and values past 0x10FFFF have no
// usable encoding and become U+FFFD. For example 0x20AC takes the three-byte branch and gives E2
// 82 AC.
void AppendUtf8(std::string& text, std::uint32_t code) {
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
        code = 0xFFFD;
    }
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The character code of a named or numbered reference (without its '&' and ';'); -1 for one not known.
std::int64_t ReferenceCode(std::string_view name) {
    static constexpr std::pair<std::string_view, std::uint32_t> kNamed[] = {
        {"amp", '&'},     {"lt", '<'},       {"gt", '>'},       {"quot", '"'},      {"apos", '\''},
        {"nbsp", 0xA0},   {"ndash", 0x2013}, {"mdash", 0x2014}, {"hellip", 0x2026}, {"laquo", 0xAB},
        {"raquo", 0xBB},  {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C},  {"rdquo", 0x201D},
        {"bull", 0x2022}, {"middot", 0xB7},  {"copy", 0xA9},    {"reg", 0xAE},      {"euro", 0x20AC}};
    if (name.size() > 1 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        // Seven digits at most keep the value within the 32 bits it is later cast to: the largest,
        // hex FFFFFFF, is 268435455. Values past the Unicode range are left for AppendUtf8 to
        // replace. "#x" without digits is refused here.
        if (digits.empty() || digits.size() > 7) {
            return -1;
        }
        std::int64_t code = 0;
        for (const char c : digits) {
            const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                              : hex && std::isxdigit(static_cast<unsigned char>(c))
                                  ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                                  : -1;
            if (digit < 0) {
                return -1;
            }
            // For "#x2022" the value grows 2, 32, 514, 8226, which is 0x2022. A letter in a
            // decimal reference has already returned -1 above.
            code = code * (hex ? 16 : 10) + digit;
        }
        return code;
    }
    for (const auto& [known, code] : kNamed) {
        if (known == name) {
            return code;
        }
    }
    return -1;
}

// The text with its character references replaced; one not known stays as it is written.
std::string DecodeReferences(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '&') {
            const std::size_t end = text.find(';', at);
            // The limit leaves nine characters between '&' and ';', just enough for "#x" and seven
            // digits. It also keeps a plain '&' from being paired with a semicolon much further
            // on.
            if (end != std::string_view::npos && end - at <= 10) {
                if (const std::int64_t code = ReferenceCode(text.substr(at + 1, end - at - 1)); code >= 0) {
                    AppendUtf8(decoded, static_cast<std::uint32_t>(code));
                    // Continuing after the ';' decodes each reference once: "&amp;lt;" becomes the
                    // text "&lt;" and not "<".
                    at = end;
                    continue;
                }
            }
        }
        decoded += text[at];
    }
    return decoded;
}

// Runs of blanks and line breaks as one blank, as HTML shows text.
std::string CollapseSpaces(std::string_view text) {
    std::string collapsed;
    collapsed.reserve(text.size());
    for (const char c : text) {
        if (IsSpace(c)) {
            if (collapsed.empty() || collapsed.back() != ' ') {
                collapsed += ' ';
            }
        } else {
            collapsed += c;
        }
    }
    return collapsed;
}

// Expects an address whose references are already decoded, as ReadTag delivers it; otherwise a
// control character written as a reference would pass the first test. Relative addresses and other
// schemes are refused, and so is an empty one.
bool SafeHref(std::string_view href) {
    return std::none_of(href.begin(), href.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }) &&
           (AsciiStartsWithIgnoringCase(href, "https://") || AsciiStartsWithIgnoringCase(href, "http://") ||
            AsciiStartsWithIgnoringCase(href, "mailto:"));
}

// The text as rich text shows it literally; a line break becomes one.
std::string EscapeHtml(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        // The double quote is replaced too because Html() puts the result inside a double-quoted
        // attribute.
        const char* replacement = c == '&'    ? "&amp;"
                                  : c == '<'  ? "&lt;"
                                  : c == '>'  ? "&gt;"
                                  : c == '"'  ? "&quot;"
                                  : c == '\n' ? "<br>"
                                              : nullptr;
        if (replacement != nullptr) {
            escaped += replacement;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// Whether the text holds a tag of a known element: "<p>", "</b>", "<br/>", "<a href=…>".
bool LooksLikeHtml(std::string_view text) {
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        std::size_t start = at + 1;
        if (start < text.size() && text[start] == '/') {
            ++start;
        }
        std::size_t end = start;
        while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) {
            ++end;
        }
        // The name must be followed by '>', '/' or a space, so a name that runs to the end of the
        // text does not count. In "x <y> z" the tag is well formed but y is not a known element,
        // and the text stays plain.
        if (end < text.size() && (text[end] == '>' || text[end] == '/' || IsSpace(text[end])) &&
            Among(kKnownElements, LowerCase(text.substr(start, end - start)))) {
            return true;
        }
    }
    return false;
}

// One tag read from '<': its lower-case name, whether it closes an element, its href, and where it ends.
struct Tag {
    std::string Name;
    bool Closing = false;
    // Decoded but not yet checked: ReadHtml passes it through SafeHref before use. Empty when the
    // tag has no href.
    std::string Href;
    std::size_t End = 0; // just past its '>'
};

// Reads the tag whose name starts at start (after "<" or "</"); a tag never closed ends the text.
Tag ReadTag(std::string_view html, std::size_t start, bool closing) {
    Tag tag;
    tag.Closing = closing;
    std::size_t at = start;
    while (at < html.size() && !IsSpace(html[at]) && html[at] != '>' && html[at] != '/') {
        ++at;
    }
    tag.Name = LowerCase(html.substr(start, at - start));
    // Each round takes a separator or one attribute. Attributes have to be read properly, not
    // skipped by searching for '>', because a quoted value may contain that character.
    while (at < html.size() && html[at] != '>') {
        if (IsSpace(html[at]) || html[at] == '/') {
            ++at;
            continue;
        }
        const std::size_t nameStart = at;
        while (at < html.size() && !IsSpace(html[at]) && html[at] != '=' && html[at] != '>' && html[at] != '/') {
            ++at;
        }
        const std::string name = LowerCase(html.substr(nameStart, at - nameStart));
        while (at < html.size() && IsSpace(html[at])) {
            ++at;
        }
        if (at >= html.size() || html[at] != '=') {
            // An attribute without a value; the loop goes on with whatever stopped the scan.
            continue;
        }
        ++at;
        while (at < html.size() && IsSpace(html[at])) {
            ++at;
        }
        std::string_view value;
        if (at < html.size() && (html[at] == '"' || html[at] == '\'')) {
            const std::size_t close = html.find(html[at], at + 1);
            // A quote that is never closed takes the rest of the text as its value, and the min
            // below keeps the position within bounds.
            const std::size_t valueEnd = close == std::string_view::npos ? html.size() : close;
            value = html.substr(at + 1, valueEnd - at - 1);
            at = std::min(valueEnd + 1, html.size());
        } else {
            const std::size_t valueStart = at;
            // A '/' does not end an unquoted value, since addresses contain it.
            while (at < html.size() && !IsSpace(html[at]) && html[at] != '>') {
                ++at;
            }
            value = html.substr(valueStart, at - valueStart);
        }
        if (name == "href") {
            tag.Href = DecodeReferences(value);
        }
    }
    tag.End = std::min(at + 1, html.size());
    return tag;
}

// Where the content of a dropped element ends: past its closing tag, or at the end of the text.
std::size_t DroppedContentEnd(std::string_view html, std::size_t from, const std::string& name) {
    // Lower-casing works byte by byte and keeps the length, so a position found in the copy is
    // valid in html as well.
    const std::string lower = LowerCase(html);
    const std::size_t close = lower.find("</" + name, from);
    if (close == std::string::npos) {
        return html.size();
    }
    const std::size_t end = html.find('>', close);
    return end == std::string_view::npos ? html.size() : end + 1;
}

} // namespace

DescriptionText::DescriptionText(std::string_view description) {
    if (LooksLikeHtml(description)) {
        ReadHtml(description);
    } else {
        ReadPlain(description);
    }
    // Neither reader closes the last paragraph; without this call the text after the last blank
    // line or block tag would be lost.
    EndParagraph();
}

// Works line by line. Blank lines only set a flag, and the paragraph ends when the next line with
// text arrives, so several blank lines count as one. "a\r\nb\n\nc" gives the paragraphs "a\nb" and
// "c".
void DescriptionText::ReadPlain(std::string_view text) {
    std::size_t lineStart = 0;
    bool blankLineSeen = false;
    // The test is <= because a start equal to the size is still a valid, empty last line. Setting
    // lineStart to lineEnd + 1 after the last line then ends the loop.
    while (lineStart <= text.size()) {
        const std::size_t lineEnd = std::min(text.find('\n', lineStart), text.size());
        std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (std::all_of(line.begin(), line.end(), IsSpace)) {
            blankLineSeen = true;
        } else {
            if (blankLineSeen) {
                EndParagraph();
            } else if (!current_.empty()) {
                AddText("\n", {});
            }
            blankLineSeen = false;
            AddText(line, {});
        }
        lineStart = lineEnd + 1;
    }
}

// Alternates between the text before the next '<' and the markup that starts there. Tags not
// handled below, such as <b> or <img>, vanish while the text around them stays.
void DescriptionText::ReadHtml(std::string_view html) {
    std::string href; // of the link being read; empty outside one, or in one whose address is not safe
    std::size_t at = 0;
    while (at < html.size()) {
        const std::size_t open = html.find('<', at);
        const std::size_t textEnd = open == std::string_view::npos ? html.size() : open;
        if (textEnd > at) {
            // References are decoded before spaces are collapsed, so a line break written as a
            // reference turns into a blank too. A "\n" in a run therefore comes from <br>, not
            // from the HTML's own line breaks.
            AddText(CollapseSpaces(DecodeReferences(html.substr(at, textEnd - at))), href);
        }
        if (open == std::string_view::npos) {
            break;
        }
        const std::string_view rest = html.substr(open);
        // Must come before the general "<!" case, which ends at the first '>': a comment may
        // contain tags and ends only at "-->".
        if (rest.starts_with("<!--")) {
            const std::size_t close = html.find("-->", open + 4);
            at = close == std::string_view::npos ? html.size() : close + 3;
            continue;
        }
        const bool closing = rest.size() > 2 && rest[1] == '/' && IsLetter(rest[2]);
        if (rest.size() > 1 && (rest[1] == '!' || rest[1] == '?')) {
            const std::size_t close = html.find('>', open);
            at = close == std::string_view::npos ? html.size() : close + 1;
            continue;
        }
        if (!closing && (rest.size() < 2 || !IsLetter(rest[1]))) {
            AddText("<", href); // a lone "<" is text: "a < b"
            at = open + 1;
            continue;
        }
        const Tag tag = ReadTag(html, open + (closing ? 2 : 1), closing);
        at = tag.End;
        if (!closing && Among(kDroppedElements, tag.Name)) {
            // Skips the content as well as the tag, so that script or style source does not appear
            // as words.
            at = DroppedContentEnd(html, at, tag.Name);
        } else if (tag.Name == "br") {
            AddText("\n", {});
        } else if (tag.Name == "a") {
            // A refused address loses only the link; the words inside still go through AddText as
            // ordinary text. The href stays set across inner tags, so bold text inside a link
            // remains part of it.
            href = !closing && SafeHref(tag.Href) ? tag.Href : std::string();
        } else if (Among(kBlockElements, tag.Name)) {
            // Runs for opening and closing tags alike. "</p><p>" ends the paragraph twice, which
            // is harmless because an empty one is not stored.
            EndParagraph();
            if (tag.Name == "li" && !closing) {
                AddText("\u2022 ", {});
            }
        }
    }
}

// Both readers pass a line break as a call of its own with exactly "\n"; the special cases below
// recognise it by that.
void DescriptionText::AddText(std::string_view text, const std::string& href) {
    // A blank at the start of a paragraph or a line is no text, nor one after a blank (text around a dropped
    // element).
    const bool lineStart = current_.empty() || current_.back().Text.ends_with('\n');
    if (lineStart || current_.back().Text.ends_with(' ')) {
        while (!text.empty() && text.front() == ' ') {
            text.remove_prefix(1);
        }
    }
    // A line break that would open a paragraph is dropped. This also guarantees that current_ is
    // not empty where the next block takes its back().
    if (text.empty() || (text == "\n" && current_.empty())) {
        return;
    }
    if (text == "\n") {
        // Blanks before a line break are no text either.
        std::string& last = current_.back().Text;
        // This may leave a run with no text, for instance a link around a single blank;
        // EndParagraph removes it later.
        while (!last.empty() && last.back() == ' ') {
            last.pop_back();
        }
    }
    const auto add = [this](std::string_view piece, const std::string& link) {
        if (piece.empty()) {
            return;
        }
        // Neighbouring pieces with the same address merge into one run, so "Jo<b>in</b>" inside a
        // link becomes the single link text "Join".
        if (!current_.empty() && current_.back().Href == link) {
            current_.back().Text += piece;
        } else {
            current_.push_back({std::string(piece), link});
        }
    };
    // Text of a link is not searched for addresses: it keeps the target its tag gave, even when
    // the words look like another address.
    if (!href.empty()) {
        add(text, href);
        return;
    }
    // Addresses written out become links.
    std::size_t from = 0;
    // Here from marks the start of the text not yet added. "See ADDR now", with ADDR standing for
    // a web address, becomes the runs "See ", ADDR linked to itself, and " now".
    for (std::size_t at = 0; at < text.size(); ++at) {
        const std::string_view tail = text.substr(at);
        if (!AsciiStartsWithIgnoringCase(tail, "https://") && !AsciiStartsWithIgnoringCase(tail, "http://")) {
            continue;
        }
        const std::size_t end = WebAddressEnd(text, at);
        const std::string_view address = text.substr(at, end - at);
        if (address.find("://") + 3 == address.size()) {
            // Since from is not moved, the bare scheme goes out later as part of the ordinary
            // text.
            continue; // the scheme alone
        }
        add(text.substr(from, at - from), {});
        add(address, std::string(address));
        from = end;
        // The loop's own increment then resumes exactly at end.
        at = end - 1;
    }
    add(text.substr(from), {});
}

// Trims from the back across runs: a last run of only blanks or line breaks is removed and the one
// before it is trimmed in turn. Stored paragraphs thus have at least one run and no run without
// text. With nothing collected the call does nothing, so callers need not check first.
void DescriptionText::EndParagraph() {
    while (!current_.empty()) {
        std::string& last = current_.back().Text;
        while (!last.empty() && (last.back() == ' ' || last.back() == '\n')) {
            last.pop_back();
        }
        if (!last.empty()) {
            break;
        }
        current_.pop_back();
    }
    // Catches emptied runs in the middle, which the loop above does not reach.
    std::erase_if(current_, [](const Run& run) { return run.Text.empty(); });
    if (!current_.empty()) {
        paragraphs_.push_back(std::move(current_));
    }
    // Makes current_ empty for the next paragraph without relying on what the move left behind.
    current_.clear();
}

// Writes only p, a and br tags itself; run text and addresses go through EscapeHtml. A run
// "a<b\nc" gives "<p>a&lt;b<br>c</p>", and a description without text gives an empty string.
std::string DescriptionText::Html() const {
    std::string html;
    for (const Paragraph& paragraph : paragraphs_) {
        html += "<p>";
        for (const Run& run : paragraph) {
            if (run.Href.empty()) {
                html += EscapeHtml(run.Text);
            } else {
                html += "<a href=\"" + EscapeHtml(run.Href) + "\">" + EscapeHtml(run.Text) + "</a>";
            }
        }
        html += "</p>";
    }
    return html;
}

std::string DescriptionText::PlainText() const {
    std::string text;
    for (const Paragraph& paragraph : paragraphs_) {
        // Testing the text so far is enough to place separators, because a stored paragraph is not
        // empty. Link addresses are left out; only the linked words appear.
        if (!text.empty()) {
            text += "\n\n";
        }
        for (const Run& run : paragraph) {
            text += run.Text;
        }
    }
    return text;
}

} // namespace pellmara
