#pragma once
// Where the program keeps and finds its files.

#include <filesystem>
#include <string>

namespace pellmara {

// $PELLMARA_HOME when set, else $XDG_CONFIG_HOME/pellmara, else ~/.config/pellmara. Not created here.
std::filesystem::path DataFolder();

// Copied into the data folder at the first start: $PROGRAMDATA/Pellmara when PROGRAMDATA is set, else the installed
// share/pellmara folder when it exists, else the source tree's data folder (a build run in place).
std::filesystem::path SeedFolder();

// TEMP, else TMP, else TMPDIR, else /tmp.
std::filesystem::path TempFolder();

// $XDG_DATA_HOME, else ~/.local/share: the per-user data folder outside the program's data folder.
std::filesystem::path UserDataHome();

// $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path UserConfigHome();

// The full path of the running program file.
std::filesystem::path ProgramPath();

// Copies every entry of source (hidden files and sub-folders too) into destination, replacing files of the same
// name. Nothing happens when source does not exist. Throws std::runtime_error naming the file that failed.
void CopyFolderTree(const std::filesystem::path& source, const std::filesystem::path& destination);

// Writes content to path through a temporary file beside it that is flushed and renamed over the target, so the
// target is either the old or the new content. A replaced file keeps its permissions; a new one is private (0600).
// Throws std::runtime_error naming the file.
void WriteFileAtomically(const std::filesystem::path& path, const std::string& content);

// Like WriteFileAtomically, but never replaces a file: returns false, leaving it as it is, when path exists.
bool CreateFileAtomically(const std::filesystem::path& path, const std::string& content);

// Reads a whole file; throws std::runtime_error naming the file when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

}  // namespace pellmara
