// Every reader of Google's answers refuses JSON nested beyond the bound instead of running out of stack.
#include "model/jsonevent.h"
#include "providers/google/googlecalendar.h"
#include "providers/google/googlecalendarapi.h"
#include "providers/google/googleoauth.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace pellmara {
namespace {

// Nested(3) gives [[[]]], which is valid JSON, so a refusal can only come from its depth.
std::string Nested(std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

// One way of reading Google's JSON, paired with a builder for an answer that this reader otherwise
// accepts.
struct ReaderRow {
    const char* name;
    std::function<void(const std::string&)> read;
    // The answer with a deep value where the reader expects none: it must ignore it when within the bound.
    std::function<std::string(const std::string& deep)> answer;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReaderRow. Without it a failure would print the row's raw bytes.
void PrintTo(const ReaderRow& row, std::ostream* out) {
    *out << row.name;
}

class GoogleJsonNesting : public testing::TestWithParam<ReaderRow> {};

TEST_P(GoogleJsonNesting, RefusesTooDeepAndReadsWithinTheBound) {
    // The first depth is far beyond the bound, the second just above 256.
    EXPECT_THAT([&] { GetParam().read(GetParam().answer(Nested(100000))); },
                testing::ThrowsMessage<std::runtime_error>(testing::HasSubstr("nests arrays and objects")));
    EXPECT_THAT([&] { GetParam().read(GetParam().answer(Nested(300))); },
                testing::ThrowsMessage<std::runtime_error>(testing::HasSubstr("256 levels")));
    // The answer around the value adds levels of its own, three in InAnItem, so 200 becomes 203
    // and still stays below 256.
    EXPECT_NO_THROW(GetParam().read(GetParam().answer(Nested(200))));
}

// Puts the deep value into an unknown member of an item, between an "id" and the closing brackets
// that complete the list.
std::string InAnItem(const std::string& deep) {
    return R"({"items":[{"id":"a","extra":)" + deep + "}]}";
}

// Each lambda drops what its reader returns, since the test looks at exceptions alone. A new
// reader of Google's answers needs a row here to be covered.
const ReaderRow kReaders[] = {
    {"CalendarList", [](const std::string& text) { GoogleCalendarList list(text); }, InAnItem},
    {"EventList", [](const std::string& text) { JsonEventList list(text); }, InAnItem},
    {"Event", [](const std::string& text) { JsonEvent event(text); },
     [](const std::string& deep) { return R"({"id":"a","extra":)" + deep + "}"; }},
    {"ApiAnswer", [](const std::string& text) { GoogleCalendarApi().CheckApiAnswer(text); }, InAnItem},
    {"TokenAnswer", [](const std::string& text) { ReadJsonMember("access_token", text); },
     [](const std::string& deep) { return R"({"access_token":"ya29.x","extra":)" + deep + "}"; }},
};

INSTANTIATE_TEST_SUITE_P(Readers, GoogleJsonNesting, testing::ValuesIn(kReaders),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pellmara
