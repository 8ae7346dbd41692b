/*
 * Checks that PictureFormatOf names a picture's format from its leading bytes alone. Each row
 * pairs a byte string with the name expected for it, or with nullptr where the bytes are cut short
 * or belong to nothing in the table.
 */
#include "view/pictureformat.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <utility>

namespace pellmara {
namespace {

TEST(PictureFormat, IsToldByTheFirstBytes) {
    using namespace std::string_view_literals;
    // The sv suffix takes the length from the literal, so zero bytes count; a plain C string would
    // end the ICO row at length 0.
    const std::pair<std::string_view, const char*> rows[] = {
        {"\x89PNG\r\n\x1a\n\0\0"sv, "png"},
        {"BM6\0"sv, "bmp"},
        {"\xff\xd8\xff\xe0"sv, "jpeg"},
        {"GIF87a"sv, "gif"},
        {"GIF89a\1\0"sv, "gif"},
        {"\0\0\1\0\1\0"sv, "ico"},
        {"II*\0\x08"sv, "tiff"},
        {"MM\0*"sv, "tiff"},
        {"P6\n30 40\n"sv, "ppm"},
        {"P1"sv, "ppm"},
        {"\x89PNG\r\n"sv, nullptr},
        {"GIF8"sv, nullptr},
        {"\0\0\2\0"sv, nullptr},
        {"P7"sv, nullptr},
        {"<svg"sv, nullptr},
        {""sv, nullptr},
    };
    for (const auto& [bytes, format] : rows) {
        const char* told = PictureFormatOf(bytes);
        EXPECT_EQ(told == nullptr ? std::string("none") : std::string(told),
                  format == nullptr ? std::string("none") : std::string(format))
            << testing::PrintToString(std::string(bytes));
    }
}

} // namespace
} // namespace pellmara
