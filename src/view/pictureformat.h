#pragma once
// The format of a picture file, told by its first bytes, and reading a picture in it.

#include <QImage>
#include <cstddef>
#include <string>
#include <string_view>

namespace pellmara {

// The bytes PictureFormatOf needs at most.
constexpr std::size_t kPictureSignatureSize = 8;

// Qt's name of the format the bytes start ("png", "bmp", "jpeg", "gif", "ico", "tiff", or "ppm" for the PNM family),
// or nullptr for none of them. Naming the format to the reader loads only its reader: left to find it out, Qt loads
// every image format plugin installed.
const char* PictureFormatOf(std::string_view firstBytes);

// The picture of a file, read in the format its first bytes show; a null picture, with error saying why, when the
// file is of none of those formats or cannot be read as one.
QImage ReadPictureFile(const std::string& path, std::string& error);

} // namespace pellmara
