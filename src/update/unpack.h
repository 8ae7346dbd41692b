#pragma once
// Unpacking the update archive (ZIP) into its private folder. Only plain files and folders below that folder are
// written: an entry with an absolute path, a ".." part or a link, and an archive that would unpack to more than its
// limits, are refused before anything of it is written.

#include <cstdint>
#include <filesystem>
#include <stdexcept>

namespace pellmara {

class UnpackError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct UnpackLimits {
    std::uint64_t MaxTotalBytes = 1024ull * 1024 * 1024; // all entries unpacked
    std::uint64_t MaxEntryBytes = 512ull * 1024 * 1024;  // one entry unpacked
    std::uint64_t MaxEntries = 10000;
};

// Unpacks archive into folder, keeping the entries' relative paths; new files are 0600, new folders 0700, and no
// file is replaced. The limits are checked against the sizes the entries state before anything is written, and the
// bytes are counted as they are written: an entry that holds more than it states is stopped there. Throws
// UnpackError naming the archive and the entry.
void UnpackArchive(const std::filesystem::path& archive, const std::filesystem::path& folder,
                   const UnpackLimits& limits = {});

} // namespace pellmara
