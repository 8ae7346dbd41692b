#include "platform/paths.h"

#include "platform/buildsettings.h"
#include "platform/filedescriptor.h"
#include "platform/log.h"
#include "platform/sparefile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <pwd.h>
#include <random>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace pellmara {
namespace fs = std::filesystem;

namespace {

std::runtime_error FileError(const std::string& what, const fs::path& path, int error) {
    return std::runtime_error(what + " " + path.string() + ": " + std::system_category().message(error));
}

std::runtime_error FileError(const std::string& what, const fs::path& path, const std::error_code& error) {
    return std::runtime_error(what + " " + path.string() + ": " + error.message());
}

// An environment variable that is set and not empty.
std::optional<std::string> Environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

fs::path HomeFolder() {
    if (auto home = Environment("HOME")) {
        return *home;
    }
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && *found->pw_dir != '\0') {
        return found->pw_dir;
    }
    throw std::runtime_error("cannot find the home folder: HOME is not set and the user has no home in passwd");
}

// An XDG base folder: the variable when it holds an absolute path (the XDG rules ignore relative ones), else the
// default below the home folder.
fs::path XdgFolder(const char* variable, const char* homeDefault) {
    if (auto value = Environment(variable); value && fs::path(*value).is_absolute()) {
        return *value;
    }
    return HomeFolder() / homeDefault;
}

// The name of a named temporary beside target: "." + its name + kTemporaryMark + six letters or digits, as mkostemp
// makes them; RemoveStrandedTemporaries knows them by it.
constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::size_t kTemporaryRandomLength = 6;

fs::path FolderOf(const fs::path& target) {
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

std::string TemporaryPattern(const fs::path& target) {
    return (FolderOf(target) /
            ("." + target.filename().string() + std::string(kTemporaryMark) + std::string(kTemporaryRandomLength, 'X')))
        .string();
}

// A temporary file beside a target, removed again unless it was moved into the target's place. Where the file system
// allows, it has no name until it is placed (O_TMPFILE), so that a crash before leaves nothing behind; elsewhere it
// is named by TemporaryPattern, and RemoveStrandedTemporaries clears what a crash left.
class TemporaryFileBeside {
public:
    explicit TemporaryFileBeside(fs::path target)
        : target_(std::move(target))
        , file_(Create()) {}
    ~TemporaryFileBeside() {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }
    TemporaryFileBeside(const TemporaryFileBeside&) = delete;
    TemporaryFileBeside& operator=(const TemporaryFileBeside&) = delete;

    // Writes the pieces one after the other, takes the permissions asked for and flushes it to the disk. Small
    // pieces are gathered so that a text of many short ones costs few system calls.
    void Write(const std::vector<std::string_view>& pieces, FileAccess access = FileAccess::Private) {
        constexpr std::size_t kGathered = 256 * 1024;
        std::string gathered;
        for (const std::string_view piece : pieces) {
            if (gathered.size() + piece.size() > kGathered) {
                WriteAll(gathered);
                gathered.clear();
            }
            if (piece.size() >= kGathered) {
                WriteAll(piece);
            } else {
                gathered.reserve(kGathered);
                gathered += piece;
            }
        }
        WriteAll(gathered);
        // The temporary file is made 0600, which is what a private file keeps.
        struct stat old {};
        if (access == FileAccess::KeepExisting && ::stat(target_.c_str(), &old) == 0 &&
            ::fchmod(file_.Get(), old.st_mode & 07777) != 0) {
            throw FileError("cannot keep the permissions of", target_, errno);
        }
        if (::fsync(file_.Get()) != 0) {
            throw FileError("cannot flush", target_, errno);
        }
    }

    void MoveOverTarget() {
        if (path_.empty()) {
            path_ = NameUnnamedFile(); // a link cannot replace a file; a rename of a name can
        }
        CloseFile();
        if (::rename(path_.c_str(), target_.c_str()) != 0) {
            throw FileError("cannot replace", target_, errno);
        }
        path_.clear();
        SyncFolder();
    }

    // A hard link fails when the target exists, where a rename would replace it.
    bool LinkAsNewTarget() {
        const bool linked = path_.empty() ? ::linkat(AT_FDCWD, DescriptorPath().c_str(), AT_FDCWD, target_.c_str(),
                                                     AT_SYMLINK_FOLLOW) == 0
                                          : ::link(path_.c_str(), target_.c_str()) == 0;
        if (!linked) {
            if (errno == EEXIST) {
                return false;
            }
            throw FileError("cannot create", target_, errno);
        }
        CloseFile();
        SyncFolder();
        return true;
    }

private:
    void WriteAll(std::string_view content) {
        std::size_t written = 0;
        while (written < content.size()) {
            const ssize_t result = ::write(file_.Get(), content.data() + written, content.size() - written);
            if (result < 0 && errno == EINTR) {
                continue;
            }
            if (result < 0) {
                throw FileError("cannot write", target_, errno);
            }
            written += static_cast<std::size_t>(result);
        }
    }

    int Create() {
        // An unnamed file is named through /proc when placed; without /proc it could not be.
        if (::access("/proc/self/fd", X_OK) == 0) {
            const int unnamed = ::open(FolderOf(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
            if (unnamed >= 0) {
                return unnamed;
            }
        }
        std::string name = TemporaryPattern(target_);
        const int descriptor = ::mkostemp(name.data(), O_CLOEXEC);
        if (descriptor < 0) {
            throw FileError("cannot write", target_, errno);
        }
        path_ = name;
        return descriptor;
    }

    std::string DescriptorPath() const { return "/proc/self/fd/" + std::to_string(file_.Get()); }

    // Links the unnamed file under a free name of the temporary pattern; the rename that follows at once takes it.
    fs::path NameUnnamedFile() const {
        static constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        thread_local std::mt19937 random(std::random_device{}());
        std::uniform_int_distribution<std::size_t> letter(0, kLetters.size() - 1);
        constexpr int kAttempts = 100;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            std::string name = TemporaryPattern(target_);
            for (std::size_t position = name.size() - kTemporaryRandomLength; position < name.size(); ++position) {
                name[position] = kLetters[letter(random)];
            }
            if (::linkat(AT_FDCWD, DescriptorPath().c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                return name;
            }
            if (errno != EEXIST) {
                throw FileError("cannot write", target_, errno);
            }
        }
        throw FileError("cannot write", target_, EEXIST);
    }

    void CloseFile() {
        if (!file_.Close()) {
            throw FileError("cannot write", target_, errno);
        }
    }

    // Makes the new name itself durable. Best effort: the content is in place already, so a failure here is no
    // reason to report the write as failed.
    void SyncFolder() const {
        const FileDescriptor descriptor(::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (descriptor.Get() >= 0) {
            ::fsync(descriptor.Get());
        }
    }

    fs::path target_;
    fs::path path_; // the temporary's name while it has one of its own
    FileDescriptor file_;
};

// Whether name is one TemporaryPattern makes.
bool IsTemporaryName(const std::string& name) {
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (!name.starts_with('.') || mark == std::string::npos || mark < 2 ||
        name.size() != mark + kTemporaryMark.size() + kTemporaryRandomLength) {
        return false;
    }
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(mark + kTemporaryMark.size()), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

} // namespace

fs::path DataFolder() {
    if (auto home = Environment("PELLMARA_HOME")) {
        return *home;
    }
    return UserConfigHome() / "pellmara";
}

fs::path SeedFolder() {
    return SeedFolderFor(ProgramPath());
}

fs::path SeedFolderFor(const fs::path& programPath) {
    if (auto programData = Environment("PROGRAMDATA")) {
        return fs::path(*programData) / "Pellmara";
    }
    const fs::path installed = (programPath.parent_path() / build::kInstalledDataFromProgram).lexically_normal();
    std::error_code ignored;
    if (fs::is_directory(installed, ignored)) {
        return installed;
    }
    return build::kSourceDataFolder;
}

fs::path TempFolder() {
    for (const char* variable : {"TEMP", "TMP", "TMPDIR"}) {
        if (auto value = Environment(variable)) {
            return *value;
        }
    }
    return "/tmp";
}

fs::path UserDataHome() {
    return XdgFolder("XDG_DATA_HOME", ".local/share");
}

fs::path UserCacheHome() {
    return XdgFolder("XDG_CACHE_HOME", ".cache");
}

fs::path UserConfigHome() {
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}

fs::path UserStateHome() {
    return XdgFolder("XDG_STATE_HOME", ".local/state");
}

fs::path ProgramPath() {
    std::error_code error;
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        throw FileError("cannot read the program path from", "/proc/self/exe", error);
    }
    return path;
}

void CreatePrivateFolder(const fs::path& folder) {
    std::error_code error;
    if (folder.has_parent_path()) {
        fs::create_directories(folder.parent_path(), error);
    }
    if (!error && ::mkdir(folder.c_str(), 0700) != 0) {
        const int cause = errno;
        if (cause != EEXIST || !fs::is_directory(folder, error)) {
            error = std::error_code(cause == EEXIST ? ENOTDIR : cause, std::system_category());
        }
    }
    if (error) {
        throw FileError("cannot create folder", folder, error);
    }
}

namespace {

// Far above any picture or text the program ships; a bound so that an odd file in the source cannot fill the memory.
constexpr std::size_t kMaxCopiedFileSize = 64 * 1024 * 1024;

void CopyFileIfMissing(const fs::path& source, const fs::path& target) {
    std::error_code error;
    const fs::file_status present = fs::symlink_status(target, error);
    if (fs::is_directory(present)) {
        throw std::runtime_error("cannot copy " + source.string() + " to " + target.string() + ": a folder is there");
    }
    // Anything else under the name (the user's own file, a link) is theirs and stays.
    if (present.type() != fs::file_type::not_found) {
        return;
    }
    CreateFileAtomically(target, ReadRegularFile(source, kMaxCopiedFileSize));
}

} // namespace

void CopyMissingFiles(const fs::path& source, const fs::path& destination, const fs::path& last,
                      const std::set<fs::path>& withheld) {
    std::error_code error;
    const fs::file_status status = fs::status(source, error);
    if (status.type() == fs::file_type::not_found) {
        return;
    }
    if (error) {
        throw FileError("cannot read folder", source, error);
    }
    if (!fs::is_directory(status)) {
        throw std::runtime_error("cannot copy folder " + source.string() + ": not a folder");
    }
    CreatePrivateFolder(destination);
    std::vector<fs::path> files; // relative to source
    for (fs::recursive_directory_iterator entry(source, error), end; !error && entry != end; entry.increment(error)) {
        const fs::path relative = entry->path().lexically_relative(source);
        if (entry->is_directory(error)) {
            CreatePrivateFolder(destination / relative);
        } else if (withheld.count(relative) == 0) {
            files.push_back(relative);
        }
    }
    if (error) {
        throw FileError("cannot list folder", source, error);
    }
    std::stable_partition(files.begin(), files.end(), [&](const fs::path& file) { return file != last; });
    for (const fs::path& file : files) {
        CopyFileIfMissing(source / file, destination / file);
    }
}

void WriteFileAtomically(const fs::path& path, const std::string& content, FileAccess access) {
    WriteFileAtomically(path, std::vector<std::string_view>{content}, access);
}

void WriteFileAtomically(const fs::path& path, const std::vector<std::string_view>& pieces, FileAccess access) {
    TemporaryFileBeside file(path);
    file.Write(pieces, access);
    file.MoveOverTarget();
}

bool CreateFileAtomically(const fs::path& path, const std::string& content) {
    TemporaryFileBeside file(path);
    file.Write({content});
    return file.LinkAsNewTarget();
}

int RemoveStrandedTemporaries(const fs::path& folder, int depth) {
    constexpr int kMaxEntries = 10000;
    int removed = 0;
    int seen = 0;
    std::error_code error;
    fs::recursive_directory_iterator entry(folder, fs::directory_options::none, error);
    for (const fs::recursive_directory_iterator end; !error && entry != end && seen < kMaxEntries;
         entry.increment(error), ++seen) {
        if (entry.depth() >= depth) {
            entry.disable_recursion_pending();
        }
        // A link or a folder of that name is not ours to remove.
        std::error_code unreadable;
        if (!IsTemporaryName(entry->path().filename().string()) ||
            entry->symlink_status(unreadable).type() != fs::file_type::regular) {
            continue;
        }
        if (fs::remove(entry->path(), unreadable)) {
            ++removed;
        }
    }
    if (removed > 0) {
        GetLog().Info("removed " + std::to_string(removed) + " unfinished files from " + folder.string());
    }
    return removed;
}

bool IsMissing(const fs::path& path) {
    std::error_code error;
    return fs::status(path, error).type() == fs::file_type::not_found;
}

namespace {

FileRefused TooLarge(const fs::path& path, std::size_t maxBytes) {
    return FileRefused("cannot read " + path.string() + ": larger than " + std::to_string(maxBytes) + " bytes");
}

// Reads the rest of an open file; more than maxBytes throws FileRefused, checked while reading since a file may grow
// and some report no size at all. The size the file reported, if any, is room made at once and read into directly:
// growing a large text step by step copies it over and over into fresh memory. The text keeps spareBytes of capacity
// after its end.
std::string ReadToEnd(const FileDescriptor& file, const fs::path& path, std::size_t maxBytes,
                      std::size_t reportedBytes = 0, std::size_t spareBytes = 0) {
    constexpr std::size_t kStep = 65536;
    const std::size_t expected = std::min(reportedBytes, maxBytes);
    std::string content;
    content.reserve(expected + 1 + spareBytes);
    content.resize(expected + 1); // the byte more tells the end without growing the text
    std::size_t size = 0;
    for (;;) {
        if (size == content.size()) {
            content.resize(size + kStep);
        }
        const ssize_t count = ::read(file.Get(), content.data() + size, content.size() - size);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            throw FileError("cannot read", path, errno);
        }
        if (count == 0) {
            break;
        }
        size += static_cast<std::size_t>(count);
        if (size > maxBytes) {
            throw TooLarge(path, maxBytes);
        }
    }
    content.resize(size);
    content.reserve(size + spareBytes); // moves the text only when the file grew while read
    return content;
}

} // namespace

std::string ReadFile(const fs::path& path) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
        throw FileError("cannot open", path, errno);
    }
    return ReadToEnd(file, path, std::numeric_limits<std::size_t>::max());
}

std::string ReadRegularFile(const fs::path& path, std::size_t maxBytes) {
    return ReadRegularFileWithSpare(path, maxBytes, 0);
}

std::string ReadRegularFileWithSpare(const fs::path& path, std::size_t maxBytes, std::size_t spareBytes) {
    // Non-blocking, so that opening a FIFO with no writer returns at once instead of waiting for one.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.Get() < 0) {
        throw FileError("cannot open", path, errno);
    }
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0) {
        throw FileError("cannot read", path, errno);
    }
    if (!S_ISREG(status.st_mode)) {
        throw FileRefused("cannot read " + path.string() + ": not a regular file");
    }
    if (static_cast<std::uintmax_t>(status.st_size) > maxBytes) {
        throw TooLarge(path, maxBytes);
    }
    return ReadToEnd(file, path, maxBytes, static_cast<std::size_t>(status.st_size), spareBytes);
}

} // namespace pellmara
