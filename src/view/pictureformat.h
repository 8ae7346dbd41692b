#pragma once
// The format of a skin picture, told by its first bytes.

#include <cstddef>
#include <string_view>

namespace pellmara {

// The bytes PictureFormatOf needs at most.
constexpr std::size_t kPictureSignatureSize = 8;

// Qt's name of the format the bytes start ("png", "bmp", "jpeg", "gif", "ico", "tiff", or "ppm" for the PNM family),
// or nullptr for none of them. Naming the format to the reader loads only its reader: left to find it out, Qt loads
// every image format plugin installed.
const char* PictureFormatOf(std::string_view firstBytes);

} // namespace pellmara
