/*
 * Checks how DescriptionText turns an event description, given as plain text or as HTML, into the
 * reduced HTML of the details window and into plain text. A table of inputs and exact outputs
 * feeds one parameterized test for Html(), so a new rule is covered by adding a row. PlainText()
 * has its own test at the end, with one marked-up and one plain input.
 */
#include "model/descriptiontext.h"

#include <gtest/gtest.h>

namespace pellmara::test {
namespace {

struct HtmlCase {
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    const char* description;
    const char* html; // what the details window is given
};

// Input without known tags is taken as text, so the signs around "notatag" come out escaped, while
// input with known tags is read as markup and rebuilt. In "Entities" the reference &#0; gives
// U+FFFD, and &unknown; stays as typed with its ampersand escaped.
const HtmlCase kHtmlCases[] = {
    {"Empty", "", ""},
    {"PlainLinesAndParagraphs", "Agenda:\r\n1. Release\n\n\n2. Holidays\n",
     "<p>Agenda:<br>1. Release</p><p>2. Holidays</p>"},
    {"PlainSignsAreText", "a < b && c > d <notatag>", "<p>a &lt; b &amp;&amp; c &gt; d &lt;notatag&gt;</p>"},
    {"PlainAddressBecomesALink", "Notes: https://example.org/doc.",
     "<p>Notes: <a href=\"https://example.org/doc\">https://example.org/doc</a>.</p>"},
    {"GoogleEditor", "Hello <b>team</b>,<br>see <a href=\"https://example.org/a?x=1&amp;y=2\">the doc</a>",
     "<p>Hello team,<br>see <a href=\"https://example.org/a?x=1&amp;y=2\">the doc</a></p>"},
    {"NestedBlocksAndLists", "<div><p>One <i><u>two</u></i></p><ul><li>a</li><li>b</li></ul></div>",
     "<p>One two</p><p>\u2022 a</p><p>\u2022 b</p>"},
    {"UpperCaseTags", "<P>One<BR/>two</P>", "<p>One<br>two</p>"},
    {"Entities", "<p>&amp; &lt;b&gt; &#8364;5 &#x41;&hellip; &unknown; &#0;</p>",
     "<p>&amp; &lt;b&gt; \u20ac5 A\u2026 &amp;unknown; \ufffd</p>"},
    {"ScriptDropped", "Hi<script>document.write('<p>x</p>')</script> there", "<p>Hi there</p>"},
    {"UnclosedScriptDropsTheRest", "Hi<script>never closed <p>x</p>", "<p>Hi</p>"},
    {"HeadAndStylesDropped",
     "<html><head><title>T</title><style>p{color:red}</style></head><body><p "
     "style=\"color:red\">Text</p></body></html>",
     "<p>Text</p>"},
    {"RemoteImageDropped", "<p>Logo <img src=\"https://tracker.example/p.png\" onerror=\"alert(1)\"> end</p>",
     "<p>Logo end</p>"},
    {"CommentDropped", "a<!-- <script>x</script> -->b<br>", "<p>ab</p>"},
    {"UnsafeLinksLoseTheirAddress",
     "<a href=\"javascript:alert(1)\">run</a> <a href='file:///etc/passwd'>file</a> <a "
     "href=mailto:a@example.org>mail</a>",
     "<p>run file <a href=\"mailto:a@example.org\">mail</a></p>"},
    {"QuotedGreaterThanInAnAttribute", "<a title=\"x>y\" href=\"https://example.org/\">z</a>",
     "<p><a href=\"https://example.org/\">z</a></p>"},
    {"QuoteInAnAddressIsEscaped", "<a href=\"https://example.org/&quot;onmouseover=x\">q</a>",
     "<p><a href=\"https://example.org/&quot;onmouseover=x\">q</a></p>"},
    {"AddressInMarkupTextBecomesALink", "<p>Join: https://meet.jit.si/Room</p>",
     "<p>Join: <a href=\"https://meet.jit.si/Room\">https://meet.jit.si/Room</a></p>"},
};

class DescriptionHtml : public testing::TestWithParam<HtmlCase> {};

TEST_P(DescriptionHtml, KeepsOnlyTextParagraphsBreaksAndLinks) {
    // The comparison is exact, so an extra space, an unclosed paragraph or a surviving attribute
    // fails the case.
    EXPECT_EQ(DescriptionText(GetParam().description).Html(), GetParam().html);
}

INSTANTIATE_TEST_SUITE_P(Cases, DescriptionHtml, testing::ValuesIn(kHtmlCases),
                         [](const testing::TestParamInfo<HtmlCase>& info) { return std::string(info.param.name); });

TEST(DescriptionText, PlainTextHasBlankLinesBetweenParagraphs) {
    // A break gives one newline and a paragraph end gives two; the entity is decoded and the link
    // leaves just its text.
    EXPECT_EQ(
        DescriptionText("<p>One<br>two</p><p>Three &amp; <a href=\"https://example.org\">four</a></p>").PlainText(),
        "One\ntwo\n\nThree & four");
    EXPECT_EQ(DescriptionText("Line one\nLine two").PlainText(), "Line one\nLine two");
}

} // namespace
} // namespace pellmara::test
