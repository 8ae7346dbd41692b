#pragma once
// The program's own data files as every build before the shipped-file record put them into a data folder.

#include <string>
#include <string_view>

namespace pellmara {

// Whether content with this SHA-256 digest (lower-case hex) is a version of the file at relative (to the data
// folder, "/"-separated) that an earlier build shipped, so that a data folder without a record of what it was given
// still tells the untouched files from the edited ones.
bool IsEarlierShippedFile(std::string_view relative, std::string_view digest);

} // namespace pellmara
