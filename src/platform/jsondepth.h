#pragma once
// A guard for JSON from outside the program (network answers, files the user or others can edit): a document that
// nests arrays and objects very deeply exhausts the stack of any code that walks it recursively (copying, printing,
// destroying), so readers refuse it before parsing.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pellmara {

// Deep enough for every document the program reads (its own deepest have fewer than ten levels).
constexpr std::size_t kMaxJsonNesting = 256;

class JsonTooDeep : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws JsonTooDeep naming what (for instance "the skin file x") when text opens more than limit arrays and
// objects inside each other. Brackets inside strings do not count; whether the text is valid JSON is left to the
// parser. One pass without recursion.
void RequireJsonNesting(std::string_view text, const std::string& what, std::size_t limit = kMaxJsonNesting);

} // namespace pellmara
