/*
 * Unpacks a ZIP archive with libzip in two passes. Run opens the archive, has CheckedEntries judge
 * the name, kind and stated size of every entry, and only then makes folders and writes files from
 * the list that came back. The second pass relies on the first: Extract joins names to the target
 * folder without looking at them again, and holds each entry to its stated size. Failures leave
 * through Fail as an UnpackError. One raised in the second pass leaves the files written so far,
 * which the caller has to remove.
 */
#include "update/unpack.h"

#include "platform/filedescriptor.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>
#include <zip.h>

namespace pellmara {

namespace {

namespace fs = std::filesystem;

struct ArchiveCloser {
    // zip_discard closes without writing anything back and, unlike zip_close, cannot fail, which
    // suits a deleter.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using ArchiveHandle = std::unique_ptr<zip_t, ArchiveCloser>;
using EntryHandle = std::unique_ptr<zip_file_t, EntryCloser>;

// What the second pass needs of a checked entry. The name of a folder keeps its trailing slash.
struct Entry {
    zip_uint64_t index = 0;
    std::string name;
    bool folder = false;
    std::uint64_t declaredBytes = 0; // what the archive states the entry unpacks to
};

class Unpacker {
public:
    Unpacker(const fs::path& archive, const fs::path& folder, const UnpackLimits& limits)
        : archivePath_(archive)
        , folder_(folder)
        , limits_(limits) {}

    void Run() {
        Open();
        const std::vector<Entry> entries = CheckedEntries();
        // The order of the entries does not matter: a file whose folder is listed later, or not at
        // all, gets its folders from Extract.
        for (const Entry& entry : entries) {
            if (entry.folder) {
                MakeFolders(entry.name);
            } else {
                Extract(entry);
            }
        }
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw UnpackError("cannot unpack " + archivePath_.string() + ": " + what);
    }

    void Open() {
        int error = 0;
        // ZIP_CHECKCONS makes libzip compare the archive's headers with each other and refuse one
        // that contradicts itself.
        archive_.reset(zip_open(archivePath_.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
        if (!archive_) {
            zip_error_t description;
            zip_error_init_with_code(&description, error);
            // The text belongs to the description, so it is copied before zip_error_fini releases
            // it.
            const std::string text = zip_error_strerror(&description);
            zip_error_fini(&description);
            Fail(text);
        }
    }

    // Every entry is checked before the first is written, so a refused archive leaves nothing behind.
    std::vector<Entry> CheckedEntries() {
        const zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
        if (count < 0 || static_cast<zip_uint64_t>(count) > limits_.MaxEntries) {
            Fail("more than " + std::to_string(limits_.MaxEntries) + " entries");
        }
        std::vector<Entry> entries;
        std::uint64_t declaredTotal = 0;
        for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
            zip_stat_t stat;
            // libzip marks in stat.valid which fields it filled in; the others must not be read.
            if (zip_stat_index(archive_.get(), index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0) {
                Fail("entry " + std::to_string(index) + " cannot be read");
            }
            Entry entry{index, stat.name, false, 0};
            CheckName(entry);
            CheckKind(entry);
            // An entry of unstated size may take the whole entry limit, and counts so towards the total.
            const std::uint64_t size = (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : limits_.MaxEntryBytes;
            entry.declaredBytes = size;
            if (size > limits_.MaxEntryBytes) {
                Fail(entry.name + " unpacks to more than " + std::to_string(limits_.MaxEntryBytes) + " bytes");
            }
            // The entry limit is tested first, so each step adds a bounded amount. With the
            // default limits two entries of unstated size add up to exactly 1 GiB and pass; one
            // more byte is refused.
            declaredTotal += size;
            if (declaredTotal > limits_.MaxTotalBytes) {
                Fail("the entries unpack to more than " + std::to_string(limits_.MaxTotalBytes) + " bytes");
            }
            entries.push_back(std::move(entry));
        }
        return entries;
    }

    // Sets entry.folder as well as checking. "a/b/" is a folder with the parts "a" and "b", while
    // "/a", "a//b" and "a/../b" are refused.
    void CheckName(Entry& entry) const {
        std::string_view name = entry.name;
        if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos) {
            Fail("the entry \"" + entry.name + "\" has no relative path");
        }
        if (name.back() == '/') {
            entry.folder = true;
            name.remove_suffix(1);
        }
        std::size_t start = 0;
        // The comparison includes the end so that an empty last part is seen: "a//" is cut to
        // "a/", whose second part starts at 2, the length, and is refused as empty.
        while (start <= name.size()) {
            const std::size_t slash = std::min(name.find('/', start), name.size());
            const std::string_view part = name.substr(start, slash - start);
            if (part.empty() || part == "." || part == "..") {
                Fail("the entry \"" + entry.name + "\" leads outside its folder");
            }
            start = slash + 1;
        }
    }

    void CheckKind(const Entry& entry) const {
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive_.get(), entry.index, 0, &system, &attributes) != 0) {
            Fail("the attributes of \"" + entry.name + "\" cannot be read");
        }
        if (system != ZIP_OPSYS_UNIX) {
            return; // other systems' attributes name no links
        }
        // Unix archivers store the file mode in the upper 16 bits. 0xA1FF0000 gives octal 120777,
        // whose type is a symbolic link, and is refused. A type of 0 means none was recorded and
        // is accepted.
        const mode_t type = (attributes >> 16) & S_IFMT;
        if (type != 0 && type != S_IFREG && type != S_IFDIR) {
            Fail("the entry \"" + entry.name + "\" is a link or a special file");
        }
    }

    // Makes the folders of a relative path below the target folder, each part in turn.
    void MakeFolders(const std::string& relative) const {
        // folder_ itself must exist already, as only the parts below it are made.
        fs::path current = folder_;
        for (const fs::path& part : fs::path(relative)) {
            // A path with a trailing slash, such as "a/b/", ends in an empty part when it is
            // walked.
            if (part.empty()) {
                continue;
            }
            current /= part;
            if (::mkdir(current.c_str(), 0700) != 0) {
                struct stat existing;
                // A folder made for an earlier entry is fine. lstat does not follow links, so a
                // link to a folder in this place counts as a failure.
                if (errno != EEXIST || ::lstat(current.c_str(), &existing) != 0 || !S_ISDIR(existing.st_mode)) {
                    Fail("cannot make the folder " + current.string() + ": " + std::strerror(errno));
                }
            }
        }
    }

    void Extract(const Entry& entry) {
        const fs::path relative(entry.name);
        if (relative.has_parent_path()) {
            MakeFolders(relative.parent_path().string());
        }
        // Joining an absolute path would replace folder_ altogether; CheckName has ruled that out.
        const fs::path target = folder_ / relative;
        EntryHandle source(zip_fopen_index(archive_.get(), entry.index, 0));
        if (!source) {
            Fail("\"" + entry.name + "\" cannot be opened: " + zip_strerror(archive_.get()));
        }
        // O_EXCL makes the open fail if the name exists, so an archive that holds the same file
        // twice fails at the second one.
        FileDescriptor file(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (file.Get() < 0) {
            Fail("cannot create " + target.string() + ": " + std::strerror(errno));
        }
        std::array<char, 65536> buffer;
        std::uint64_t written = 0;
        while (true) { // ends at the entry's end: each pass takes data out, and the limits stop a flood
            const zip_int64_t got = zip_fread(source.get(), buffer.data(), buffer.size());
            if (got < 0) {
                Fail("\"" + entry.name + "\" is damaged: " + zip_file_strerror(source.get()));
            }
            if (got == 0) {
                break;
            }
            written += static_cast<std::uint64_t>(got);
            // The limits were checked against the stated sizes: an entry that holds more than it states is refused
            // at once, not when it reaches the limits.
            if (written > entry.declaredBytes) {
                Fail("\"" + entry.name + "\" unpacks to more than the " + std::to_string(entry.declaredBytes) +
                     " bytes it states");
            }
            WriteAll(file.Get(), buffer.data(), static_cast<std::size_t>(got), target);
        }
        // Some file systems report a failed write only on closing, so the result counts as part of
        // writing.
        if (!file.Close()) {
            Fail("cannot write " + target.string() + ": " + std::strerror(errno));
        }
    }

    // write may take less than it is given: if 40000 of 65536 bytes are taken, the next pass
    // offers the remaining 25536. A signal that interrupts the call only repeats it, and a result
    // of 0 is a failure, as the loop could otherwise run forever.
    void WriteAll(int file, const char* data, std::size_t size, const fs::path& target) const {
        while (size > 0) {
            const ssize_t done = ::write(file, data, size);
            if (done < 0 && errno == EINTR) {
                continue;
            }
            if (done <= 0) {
                Fail("cannot write " + target.string() + ": " + std::strerror(errno));
            }
            data += done;
            size -= static_cast<std::size_t>(done);
        }
    }

    const fs::path archivePath_;
    const fs::path folder_;
    const UnpackLimits limits_;
    // Filled by Open, which has to run before the other methods. Entry handles are local to
    // Extract and so are closed before the archive.
    ArchiveHandle archive_;
};

} // namespace

void UnpackArchive(const fs::path& archive, const fs::path& folder, const UnpackLimits& limits) {
    // The Unpacker lives for this one statement, so the archive is closed on return and on an
    // exception alike.
    Unpacker(archive, folder, limits).Run();
}

} // namespace pellmara
