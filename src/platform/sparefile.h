#pragma once
// A whole file read with room after its text, for a parser that reads a few bytes past the end (simdjson's padding):
// the text is used where it lies instead of being copied into a padded buffer. Apart from platform/paths.h, which
// most of the program includes; defined beside ReadRegularFile.

#include <cstddef>
#include <filesystem>
#include <string>

namespace pellmara {

// ReadRegularFile, the text keeping at least spareBytes of capacity after its end. Throws as ReadRegularFile does.
std::string ReadRegularFileWithSpare(const std::filesystem::path& path, std::size_t maxBytes, std::size_t spareBytes);

} // namespace pellmara
