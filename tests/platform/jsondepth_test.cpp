/*
 * Checks that RequireJsonNesting lets text through while its brackets nest no deeper than a limit
 * and throws JsonTooDeep beyond it. A table pairs each text with the expected verdict, and one
 * parameterised test runs the rows with a limit of 256. Some texts are not valid JSON, since only
 * the depth count matters here.
 */
#include "platform/jsondepth.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>

namespace pellmara {
namespace {

std::string Nested(std::size_t levels, char open = '[', char close = ']') {
    return std::string(levels, open) + std::string(levels, close);
}

struct NestingCase {
    const char* name;
    std::string text;
    bool accepted;
};

void PrintTo(const NestingCase& row, std::ostream* out) {
    *out << row.name;
}

class JsonNesting : public testing::TestWithParam<NestingCase> {};

TEST_P(JsonNesting, IsBoundedAtTheLimit) {
    const auto check = [&] { RequireJsonNesting(GetParam().text, "the answer", 256); };
    if (GetParam().accepted) {
        EXPECT_NO_THROW(check());
    } else {
        EXPECT_THAT(check, testing::ThrowsMessage<JsonTooDeep>(testing::HasSubstr("the answer nests")));
    }
}

// The mixed row opens 129 + 128 = 257 levels, though neither kind alone passes 256. With the
// closers first, a count that fell to -100 would peak at 157 and wrongly accept 257 levels.
const NestingCase kNestingCases[] = {
    {"ArraysAtTheLimit", Nested(256), true},
    {"ArraysOneBeyond", Nested(257), false},
    {"ObjectsAndArraysMixed", std::string(129, '[') + std::string(128, '{'), false},
    {"ObjectsInMembers", "{\"a\":" + std::string(256, '[') + "]}", false},
    {"HundredThousandLevels", Nested(100000), false},
    {"OpenOnlyIsCountedToo", std::string(300, '['), false},
    {"BracketsInStringsDoNotCount", "[\"" + std::string(1000, '[') + "\"]", true},
    {"EscapedQuoteKeepsTheString", "[\"\\\"" + std::string(1000, '{') + "\"]", true},
    {"EscapedBackslashEndsTheString", "[\"\\\\\"," + std::string(300, '[') + "]", false},
    {"OddBackslashRunKeepsTheString", "[\"\\\\\\\"" + std::string(300, '{') + "\"]", true},
    {"EvenBackslashRunEndsTheString", "[\"x\\\\\\\\\"," + std::string(300, '{') + "]", false},
    {"UnclosedStringHidesTheRest", "[\"" + std::string(300, '['), true},
    {"SiblingsDoNotAddUp",
     [] {
         // Each sibling climbs from depth 1 to 201 and back, so 1000 of them never exceed 201.
         std::string text = "[";
         for (int i = 0; i < 1000; ++i) {
             text += Nested(200) + ",";
         }
         return text + "0]";
     }(),
     true},
    {"ClosersFirstDoNotBuyDepth", std::string(100, ']') + Nested(257), false},
    {"Empty", "", true},
};

INSTANTIATE_TEST_SUITE_P(Rows, JsonNesting, testing::ValuesIn(kNestingCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pellmara
