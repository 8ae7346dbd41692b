/*
 * Checks that AppendJsonString writes a text as a quoted JSON string with the needed escapes and
 * with valid UTF-8. Each case compares the exact output and then lets a JSON library read it back.
 */
#include "model/jsontext.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace pellmara::test {
namespace {

struct JsonStringCase {
    const char* name;
    // A std::string and not a char pointer, because one case contains a zero byte and passes its
    // length explicitly.
    std::string text;
    std::string expected; // between the quotes
};

const std::string kReplacement = "\xEF\xBF\xBD";

class JsonStringTest : public testing::TestWithParam<JsonStringCase> {};

TEST_P(JsonStringTest, WritesAValidJsonString) {
    // The bracket shows that the function appends to what is already there; it is cut off again
    // before parsing.
    std::string out = "[";
    AppendJsonString(out, GetParam().text);
    EXPECT_EQ(out, "[\"" + GetParam().expected + "\"");
    const auto read = nlohmann::json::parse(out.substr(1));
    EXPECT_TRUE(read.is_string());
    // Text with malformed UTF-8 cannot read back unchanged, so the round trip is checked just
    // where nothing was replaced.
    if (GetParam().expected.find(kReplacement) == std::string::npos) {
        EXPECT_EQ(read.get<std::string>(), GetParam().text);
    }
}

// Each byte of a malformed sequence gets its own U+FFFD: the surrogate ED A0 80 gives three. After
// E2 82 the "A" is kept; its literal is split because "\x82A" would be read as one escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonStringTest,
    testing::Values(
        JsonStringCase{"Empty", "", ""}, JsonStringCase{"Plain", "Team meeting 10/2", "Team meeting 10/2"},
        JsonStringCase{"Quote", "say \"hi\"", R"(say \"hi\")"},
        JsonStringCase{"Backslash", R"(C:\notes\)", R"(C:\\notes\\)"},
        JsonStringCase{"ShortEscapes", "\b\f\n\r\t", R"(\b\f\n\r\t)"},
        JsonStringCase{"OtherControls", std::string("\x00\x01\x1f", 3), R"(\u0000\u0001\u001f)"},
        JsonStringCase{"DeleteAndSpace", "\x7f ", "\x7f "},
        JsonStringCase{"Utf8", "Jörg € \xF0\x9F\x8E\x82 \xF4\x8F\xBF\xBF", "Jörg € \xF0\x9F\x8E\x82 \xF4\x8F\xBF\xBF"},
        JsonStringCase{"LoneContinuation", "a\x80z", "a" + kReplacement + "z"},
        JsonStringCase{"TruncatedAtEnd", "a\xC3", "a" + kReplacement},
        JsonStringCase{"CutByAscii",
                       "\xE2\x82"
                       "A",
                       kReplacement + kReplacement + "A"},
        JsonStringCase{"Overlong", "\xC0\xAF", kReplacement + kReplacement},
        JsonStringCase{"Surrogate", "\xED\xA0\x80", kReplacement + kReplacement + kReplacement},
        JsonStringCase{"BeyondUnicode", "\xF4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement}),
    [](const testing::TestParamInfo<JsonStringCase>& info) { return info.param.name; });

} // namespace
} // namespace pellmara::test
