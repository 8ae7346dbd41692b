/*
 * Feeds UnpackArchive with real zip files and looks at what reaches the disk. Archive writes the
 * entries to a zip in one folder, and the target lies in another, so the archive itself never
 * counts as unpacked output. The refused archives must throw UnpackError and leave the target
 * empty, whether the cause is a path, a file type or a limit. Further tests cover data that
 * outgrows its limit or its stated size, and files that already exist.
 */
#include "fakes/temp_dir.h"
#include "platform/paths.h"
#include "update/unpack.h"
#include "update/update_fixtures.h"

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <ostream>
#include <string_view>
#include <sys/stat.h>

namespace pellmara {
namespace {

namespace fs = std::filesystem;
using test::ZipEntry;

class UnpackTest : public ::testing::Test {
protected:
    // Uses the same file name each time, so a second call in one test replaces the first archive.
    fs::path Archive(const std::vector<ZipEntry>& entries) const {
        const fs::path path = archives_.Path() / "update.zip";
        test::WriteZip(path, entries);
        return path;
    }
    const fs::path& Target() const { return target_; }
    bool TargetEmpty() const { return fs::is_empty(Target()); }

private:
    test::TempDir archives_{"pellmara-archives"};
    // The target sits in a folder of its own, so what escapes it is seen beside it and nothing else is there.
    test::TempDir outside_{"pellmara-unpack"};
    // Must stay below outside_, whose path its initializer uses.
    fs::path target_ = CreatedFolder(outside_.Path() / "target");

    static fs::path CreatedFolder(const fs::path& path) {
        fs::create_directory(path);
        return path;
    }
};

TEST_F(UnpackTest, WritesFilesAndFoldersPrivatelyBelowTheFolder) {
    const std::string setup = test::RandomBytes(200000);
    // The entry doc/ has its own record, while lib/deep exists only as part of a file's path, so
    // its folders have to be made on the way.
    UnpackArchive(Archive({{"pellmara-setup", setup, 0100755},
                           {"doc/", "", 040755},
                           {"doc/readme.txt", "read me"},
                           {"lib/deep/part.so", "part"}}),
                  Target());
    EXPECT_EQ(ReadFile(Target() / "pellmara-setup"), setup);
    EXPECT_EQ(ReadFile(Target() / "doc/readme.txt"), "read me");
    EXPECT_EQ(ReadFile(Target() / "lib/deep/part.so"), "part");
    struct stat file;
    ASSERT_EQ(::stat((Target() / "pellmara-setup").c_str(), &file), 0);
    // The archive asks for 0755, so 0600 shows that the stored mode is not taken over.
    EXPECT_EQ(file.st_mode & 07777, 0600u) << "nothing unpacked is runnable before its signature is checked";
    struct stat folder;
    ASSERT_EQ(::stat((Target() / "lib/deep").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
}

struct RefusedCase {
    const char* name;
    std::vector<ZipEntry> entries;
};

// GoogleTest finds this by name and uses it to print a parameter; without it a failure would show
// the raw bytes of the struct.
void PrintTo(const RefusedCase& row, std::ostream* out) {
    *out << row.name;
}

std::vector<ZipEntry> ManyEntries(int count) {
    std::vector<ZipEntry> entries;
    for (int i = 0; i < count; ++i) {
        entries.push_back({"file" + std::to_string(i), "x"});
    }
    return entries;
}

class RefusedArchiveTest : public UnpackTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedArchiveTest, WritesNothing) {
    // The harmless entry comes first: a refused archive must not leave it behind either.
    std::vector<ZipEntry> entries{{"first.txt", "first"}};
    entries.insert(entries.end(), GetParam().entries.begin(), GetParam().entries.end());
    // The limits are 1 MiB, 512 KiB and 100 entries, and the size cases are chosen to break just
    // one of them.
    EXPECT_THROW(UnpackArchive(Archive(entries), Target(), {1024 * 1024, 512 * 1024, 100}), UnpackError);
    EXPECT_TRUE(TargetEmpty());
    // Both "../x" and "a/../../x" lead from the target to this place beside it.
    EXPECT_FALSE(fs::exists(Target().parent_path() / "x"));
}

// One entry of 600 KiB is over 512 KiB but under 1 MiB. Three of 400 KiB each pass 512 KiB but add
// up to 1200 KiB, over 1024. The 100 made entries and the harmless first one make 101, one too
// many.
INSTANTIATE_TEST_SUITE_P(
    Archives, RefusedArchiveTest,
    ::testing::Values(RefusedCase{"ParentFolder", {{"../x", "escaped"}}},
                      RefusedCase{"ParentFolderInside", {{"a/../../x", "escaped"}}},
                      RefusedCase{"AbsolutePath", {{"/tmp/pellmara-absolute-x", "escaped"}}},
                      RefusedCase{"DotPart", {{"a/./b", "odd"}}}, RefusedCase{"EmptyPart", {{"a//b", "odd"}}},
                      RefusedCase{"Symlink", {{"link", "/etc/passwd", 0120777}}},
                      RefusedCase{"SymlinkNamedLikeTheSetup", {{"pellmara-setup", "/bin/sh", 0120777}}},
                      RefusedCase{"Fifo", {{"pipe", "", 010644}}},
                      RefusedCase{"EntryOverItsLimit", {{"bomb", std::string(600 * 1024, '\0')}}},
                      RefusedCase{"EntriesOverTheTotal",
                                  {{"a", std::string(400 * 1024, '\0')},
                                   {"b", std::string(400 * 1024, '\0')},
                                   {"c", std::string(400 * 1024, '\0')}}},
                      RefusedCase{"TooManyEntries", ManyEntries(100)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UnpackTest, AZipBombStopsAtTheLimit) {
    // 64 MiB of zeros deflate to about 64 KiB.
    const fs::path archive = Archive({{"bomb", std::string(64 * 1024 * 1024, '\0')}});
    // The file itself is far below the 8 MiB limits, so only the unpacked size can cause the
    // refusal.
    EXPECT_LT(fs::file_size(archive), 1024u * 1024u);
    EXPECT_THROW(UnpackArchive(archive, Target(), {8 * 1024 * 1024, 8 * 1024 * 1024, 10}), UnpackError);
    EXPECT_TRUE(TargetEmpty());
}

// Every header of the archive states uncompressed sizes of `stated` bytes.
void StateUncompressedSizes(const fs::path& archive, std::uint32_t stated) {
    std::string bytes = ReadFile(archive);
    // Finds headers by their signature without parsing the archive, so it suits archives whose
    // data does not happen to contain those four bytes.
    const auto patch = [&](std::string_view signature, std::size_t offset) {
        for (std::size_t at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 4)) {
            // Zip stores numbers with the lowest byte first: 1000 is 0x3E8 and becomes E8 03 00
            // 00.
            for (std::size_t byte = 0; byte < 4; ++byte) {
                bytes[at + offset + byte] = static_cast<char>((stated >> (8 * byte)) & 0xff);
            }
        }
    };
    // The two kinds of header keep the uncompressed size at different offsets, 22 and 24. Both are
    // patched so that they agree.
    patch(std::string_view("PK\x03\x04", 4), 22); // local file headers
    patch(std::string_view("PK\x01\x02", 4), 24); // central directory entries
    WriteFileAtomically(archive, bytes);
}

// An archive that states small sizes within the limits but holds far more: stopped where the stated size is passed,
// not at the limits.
TEST_F(UnpackTest, AnEntryHoldingMoreThanItStatesIsStoppedThere) {
    // The 4 MiB of content stay under both 8 MiB limits, so the limits alone would let this entry
    // through.
    const fs::path archive = Archive({{"liar", std::string(4 * 1024 * 1024, '\0')}});
    StateUncompressedSizes(archive, 1000);

    EXPECT_THROW(UnpackArchive(archive, Target(), {8 * 1024 * 1024, 8 * 1024 * 1024, 10}), UnpackError);

    const fs::path written = Target() / "liar";
    // Allows 64 KiB beyond the stated 1000 bytes, as data may be written in blocks before the
    // excess is noticed. A file that is already removed counts as 0.
    EXPECT_LE(fs::exists(written) ? fs::file_size(written) : 0, 1000u + 65536u) << "written beyond the stated size";
}

TEST_F(UnpackTest, NoArchiveAndNoReplacedFile) {
    EXPECT_THROW(UnpackArchive(Target() / "missing.zip", Target()), UnpackError);
    const fs::path notZip = Target() / "not.zip";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // file is opened as an archive.
    std::ofstream(notZip) << "not a zip";
    EXPECT_THROW(UnpackArchive(notZip, Target()), UnpackError);
    fs::remove(notZip);
    std::ofstream(Target() / "present") << "mine";
    // An entry whose name is already taken makes the call fail, and the file that was there keeps
    // its content.
    EXPECT_THROW(UnpackArchive(Archive({{"present", "theirs"}}), Target()), UnpackError);
    EXPECT_EQ(ReadFile(Target() / "present"), "mine");
}

} // namespace
} // namespace pellmara
