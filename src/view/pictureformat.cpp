/*
 * Tells a picture's format from its first bytes and reads the file with that one format.
 * ReadPictureFile takes the start of the file, looks it up in kSignatures through PictureFormatOf
 * and hands the name found to QImageReader.
 */
#include "view/pictureformat.h"

#include <QImageReader>
#include <algorithm>
#include <fstream>

namespace pellmara {
namespace {

using namespace std::string_view_literals;

struct Signature {
    std::string_view Start;
    const char* Format;
};

// The sv suffix keeps the zero bytes inside the signatures. As a plain C string the "ico" entry
// would be empty, and an empty start matches every file.
constexpr Signature kSignatures[] = {
    {"\x89PNG\r\n\x1a\n"sv, "png"},
    {"BM"sv, "bmp"},
    {"\xff\xd8\xff"sv, "jpeg"},
    {"GIF87a"sv, "gif"},
    {"GIF89a"sv, "gif"},
    {"\0\0\1\0"sv, "ico"},
    {"II*\0"sv, "tiff"},
    {"MM\0*"sv, "tiff"},
    {"P1"sv, "ppm"},
    {"P2"sv, "ppm"},
    {"P3"sv, "ppm"},
    {"P4"sv, "ppm"},
    {"P5"sv, "ppm"},
    {"P6"sv, "ppm"},
};

} // namespace

const char* PictureFormatOf(std::string_view firstBytes) {
    const auto found = std::find_if(std::begin(kSignatures), std::end(kSignatures), [&](const Signature& signature) {
        return firstBytes.starts_with(signature.Start);
    });
    return found == std::end(kSignatures) ? nullptr : found->Format;
}

QImage ReadPictureFile(const std::string& path, std::string& error) {
    std::string start(kPictureSignatureSize, '\0');
    std::ifstream file(path, std::ios::binary);
    file.read(start.data(), static_cast<std::streamsize>(start.size()));
    // Cut to what was really read: a file that does not open leaves an empty string, which matches
    // no signature and ends in the error below.
    start.resize(static_cast<std::size_t>(file.gcount()));
    const char* format = PictureFormatOf(start);
    if (format == nullptr) {
        error = "it is not a PNG, BMP, JPEG, GIF, ICO, TIFF or PNM picture";
        return {};
    }
    QImageReader reader(QString::fromStdString(path), format);
    reader.setAutoDetectImageFormat(false);
    QImage picture = reader.read();
    if (picture.isNull()) {
        error = reader.errorString().toStdString();
    }
    return picture;
}

} // namespace pellmara
