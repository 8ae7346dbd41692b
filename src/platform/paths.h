#pragma once
// Where the program keeps and finds its files.

#include <cstddef>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pellmara {

// $PELLMARA_HOME when set, else $XDG_CONFIG_HOME/pellmara, else ~/.config/pellmara. Not created here.
std::filesystem::path DataFolder();

// Copied into the data folder at the first start: $PROGRAMDATA/Pellmara when PROGRAMDATA is set, else the installed
// share/pellmara folder beside the running program's bin/ when it exists, else the source tree's data folder (a build
// run in place).
std::filesystem::path SeedFolder();
// The same for a program at programPath.
std::filesystem::path SeedFolderFor(const std::filesystem::path& programPath);

// TEMP, else TMP, else TMPDIR, else /tmp.
std::filesystem::path TempFolder();

// $XDG_DATA_HOME, else ~/.local/share: the per-user data folder outside the program's data folder.
std::filesystem::path UserDataHome();

// $XDG_CACHE_HOME, else ~/.cache.
std::filesystem::path UserCacheHome();

// $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path UserConfigHome();

// $XDG_STATE_HOME, else ~/.local/state: what the program remembers between runs that is neither setting nor cache.
std::filesystem::path UserStateHome();

// The full path of the running program file.
std::filesystem::path ProgramPath();

// Copies every file of source's tree (hidden files and sub-folders too) that destination lacks; files destination
// has are never touched. Each file appears under its name only whole and flushed to the disk, and the file named
// last (relative to source) is copied after all others, so its presence tells a finished copy, and an interrupted
// copy is completed by the next call. The files named in withheld (relative to source) are not copied. New folders
// and files are private (0700, 0600). Nothing happens when source does not exist. Throws std::runtime_error naming
// the file that failed.
void CopyMissingFiles(const std::filesystem::path& source, const std::filesystem::path& destination,
                      const std::filesystem::path& last = {}, const std::set<std::filesystem::path>& withheld = {});

// Makes folder and its missing parents; the folder itself, when made here, is private (0700).
// Throws std::runtime_error naming the folder.
void CreatePrivateFolder(const std::filesystem::path& folder);

enum class FileAccess {
    KeepExisting, // a replaced file keeps its permissions; a new one is private
    Private,      // always 0600
};

// Writes content to path through a temporary file beside it that is flushed and renamed over the target, so the
// target is either the old or the new content. Throws std::runtime_error naming the file.
void WriteFileAtomically(const std::filesystem::path& path, const std::string& content,
                         FileAccess access = FileAccess::KeepExisting);
// The same with the content in pieces written one after the other, so that a large text need not be joined first.
void WriteFileAtomically(const std::filesystem::path& path, const std::vector<std::string_view>& pieces,
                         FileAccess access = FileAccess::KeepExisting);

// Like WriteFileAtomically, but never replaces a file: returns false, leaving it as it is, when path exists.
bool CreateFileAtomically(const std::filesystem::path& path, const std::string& content);

// Removes what a crash left of WriteFileAtomically and CreateFileAtomically under folder and its sub-folders down
// to depth levels (0: the folder alone): regular files named as their temporaries are (".NAME.tmp-" and six letters
// or digits), nothing else, looking at 10000 entries at most. For a start, while no writer of ours is at work there.
// Logs and returns how many were removed; a folder that cannot be read removes nothing.
int RemoveStrandedTemporaries(const std::filesystem::path& folder, int depth = 0);

// Whether nothing is found under path (a dangling link counts as missing). A path that cannot be checked (a loop
// of links, a folder without access) is not missing: reading it then reports why.
bool IsMissing(const std::filesystem::path& path);

// Reads a whole file; throws std::runtime_error naming the file when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// A file that is no regular file or is larger than its reader allows.
class FileRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a whole regular file (a symlink is followed) of at most maxBytes. The file is opened without blocking and
// checked before reading, so a FIFO, a device or a folder is refused rather than waited on or read without end:
// throws FileRefused naming the file then; other failures throw std::runtime_error naming it.
std::string ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes);

} // namespace pellmara
