/*
 * Checks the platform layer's folder lookup, tree copying and file reading and writing against a
 * real file system. Folder lookups run with environment variables pinned by ScopedEnv. The copy,
 * write and refusal tests each build their files inside a TempDir, call one function and then look
 * at what is left on disk, including permissions and stray temporaries. Cases that differ only in
 * their data are table rows fed to parameterized tests, with a lambda making the obstacle or odd
 * file. Failures are provoked by means that also stop root, such as a folder where a file should
 * go or a file size limit, so results do not depend on the user running them.
 */
#include "fakes/temp_dir.h"
#include "platform/buildsettings.h"
#include "platform/paths.h"
#include "platform/sparefile.h"

#include <algorithm>
#include <csignal>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace pellmara {
namespace {
namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;
using testing::HasSubstr;

// --- Folders from the environment ---

struct FolderCase {
    const char* name;
    // Entries override the values pinned in the test body, so a row lists only what matters to it.
    std::vector<std::pair<const char*, const char*>> environment; // a null value unsets the variable
    // Called only after the environment is set, so the row stores the function and not its result.
    std::function<fs::path()> folder;
    const char* expected;
};

// GoogleTest finds this overload by argument lookup and prints the row's name in place of its raw
// bytes.
void PrintTo(const FolderCase& row, std::ostream* out) {
    *out << row.name;
}

class FolderFromEnvironment : public testing::TestWithParam<FolderCase> {};

TEST_P(FolderFromEnvironment, FollowsPrecedence) {
    // Every variable any folder reads is pinned, so a row depends on nothing but itself.
    std::map<std::string, const char*> values = {
        {"HOME", "/home/ann"},      {"PELLMARA_HOME", nullptr}, {"XDG_CONFIG_HOME", nullptr},
        {"XDG_DATA_HOME", nullptr}, {"PROGRAMDATA", nullptr},   {"TEMP", nullptr},
        {"TMP", nullptr},           {"TMPDIR", nullptr}};
    // The row is laid over the defaults before anything is set, so each variable gets one
    // ScopedEnv with its final value. For TempFolderTmpSecond, TEMP stays null while TMP becomes
    // /t2 and TMPDIR /t3, and the expected folder is /t2.
    for (const auto& [variable, value] : GetParam().environment) {
        values[variable] = value;
    }
    // The guards live in the vector until the test body ends, so the variables are still in force
    // when the folder function runs below.
    std::vector<std::unique_ptr<ScopedEnv>> environment;
    environment.reserve(values.size());
    for (const auto& [variable, value] : values) {
        environment.push_back(std::make_unique<ScopedEnv>(variable, value));
    }
    EXPECT_EQ(GetParam().folder().string(), GetParam().expected);
}

// Neighbouring rows differ in one variable to show which one decides. With XDG_CONFIG_HOME at
// /cfg, DataFolder appends its own folder name and gives /cfg/pellmara, while UserConfigHome gives
// /cfg as it is. A relative value such as cfg is passed over in favour of the default below HOME.
const FolderCase kFolderCases[] = {
    {"DataFolderPellmaraHomeWins", {{"PELLMARA_HOME", "/srv/pm"}, {"XDG_CONFIG_HOME", "/cfg"}}, DataFolder, "/srv/pm"},
    {"DataFolderEmptyPellmaraHomeIsUnset",
     {{"PELLMARA_HOME", ""}, {"XDG_CONFIG_HOME", "/cfg"}},
     DataFolder,
     "/cfg/pellmara"},
    {"DataFolderUnderXdgConfigHome", {{"XDG_CONFIG_HOME", "/cfg"}}, DataFolder, "/cfg/pellmara"},
    {"DataFolderDefault", {}, DataFolder, "/home/ann/.config/pellmara"},
    {"DataFolderRelativeXdgIgnored", {{"XDG_CONFIG_HOME", "cfg"}}, DataFolder, "/home/ann/.config/pellmara"},
    {"ConfigHomeFromXdg", {{"XDG_CONFIG_HOME", "/cfg"}}, UserConfigHome, "/cfg"},
    {"ConfigHomeDefault", {{"XDG_CONFIG_HOME", ""}}, UserConfigHome, "/home/ann/.config"},
    {"DataHomeFromXdg", {{"XDG_DATA_HOME", "/data"}, {"XDG_CONFIG_HOME", "/cfg"}}, UserDataHome, "/data"},
    {"DataHomeDefault", {{"XDG_CONFIG_HOME", "/cfg"}}, UserDataHome, "/home/ann/.local/share"},
    {"DataHomeRelativeXdgIgnored", {{"XDG_DATA_HOME", "data"}}, UserDataHome, "/home/ann/.local/share"},
    {"StateHomeFromXdg", {{"XDG_STATE_HOME", "/state"}}, UserStateHome, "/state"},
    {"StateHomeDefault", {{"XDG_STATE_HOME", ""}}, UserStateHome, "/home/ann/.local/state"},
    {"SeedFolderFromProgramData", {{"PROGRAMDATA", "/pd"}}, SeedFolder, "/pd/Pellmara"},
    {"TempFolderTempFirst", {{"TEMP", "/t1"}, {"TMP", "/t2"}, {"TMPDIR", "/t3"}}, TempFolder, "/t1"},
    {"TempFolderTmpSecond", {{"TMP", "/t2"}, {"TMPDIR", "/t3"}}, TempFolder, "/t2"},
    {"TempFolderTmpdirThird", {{"TEMP", ""}, {"TMPDIR", "/t3"}}, TempFolder, "/t3"},
    {"TempFolderDefault", {}, TempFolder, "/tmp"},
};

// The row name becomes part of the test name, so it must be unique in its table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Paths, FolderFromEnvironment, testing::ValuesIn(kFolderCases),
                         [](const auto& info) { return info.param.name; });

// An installed tree is found beside the program's own folder, wherever the tree was installed or moved to.
TEST(SeedFolder, WithoutProgramDataIsTheShareFolderBesideTheProgramElseTheSourceData) {
    const ScopedEnv programData("PROGRAMDATA", "");
    const TempDir prefix;
    const fs::path program = prefix.Path() / "bin" / "pellmara";
    // Has to run before the share folder is written below: the same program path gives the source
    // data now and the installed tree afterwards.
    EXPECT_EQ(SeedFolderFor(program), fs::path(build::kSourceDataFolder));
    prefix.Write("share/pellmara/settings.json", "{}");
    EXPECT_EQ(SeedFolderFor(program), prefix.Path() / "share" / "pellmara");
    // The program's folder need not be called bin. Going one level up from lib reaches the same
    // prefix, and so the same share folder.
    EXPECT_EQ(SeedFolderFor(prefix.Path() / "lib" / "pellmara"), prefix.Path() / "share" / "pellmara");
    // Here one level up from the program's folder is already outside the prefix, so the share
    // folder inside it is not found.
    EXPECT_EQ(SeedFolderFor(prefix.Path() / "pellmara"), fs::path(build::kSourceDataFolder)) << "no bin/ to go up from";
}

TEST(SeedFolder, ProgramDataComesBeforeAnInstalledTree) {
    const TempDir prefix;
    // The installed tree really exists here, so the result shows precedence and not just a lack of
    // alternatives.
    prefix.Write("share/pellmara/settings.json", "{}");
    const ScopedEnv programData("PROGRAMDATA", "/pd");
    EXPECT_EQ(SeedFolderFor(prefix.Path() / "bin" / "pellmara"), "/pd/Pellmara");
}

TEST(SeedFolder, OfTheRunningTestProgramIsTheSourceData) {
    const ScopedEnv programData("PROGRAMDATA", "");
    // Holds as long as the build tree has no share/pellmara folder one level above the folder of
    // the test program.
    EXPECT_EQ(SeedFolder(), fs::path(build::kSourceDataFolder));
}

TEST(ProgramPath, IsTheRunningTestProgram) {
    const fs::path path = ProgramPath();
    EXPECT_TRUE(path.is_absolute());
    // Tied to the name of the test executable: renaming that build target means changing this
    // string too.
    EXPECT_EQ(path.filename(), "test_platform");
    EXPECT_TRUE(fs::is_regular_file(path));
}

// --- Copying a folder tree ---

class CopyFolderTreeTest : public testing::Test {
protected:
    // Must stay the first member. Members are initialized in order of declaration, and the two
    // paths below are built from it.
    TempDir dir_;
    // Neither folder is created here. A test brings them into being by writing below them, and
    // AbsentSourceCopiesNothing relies on their absence.
    fs::path source_ = dir_.Path() / "seed";
    fs::path destination_ = dir_.Path() / "data";
};

TEST_F(CopyFolderTreeTest, CopiesFilesHiddenFilesAndSubFolders) {
    // The explicit length keeps the NUL byte inside the string. The four bytes are a, NUL, b and
    // 0xFF, so a copy that stopped at NUL or treated the data as text would show.
    const std::string binary("a\0b\xff", 4);
    dir_.Write("seed/settings.json", "{}");
    dir_.Write("seed/.hidden", "secret place");
    dir_.Write("seed/skin/moSkin/skin.json", "{\"grid\": 1}");
    dir_.Write("seed/skin/moSkin/.dot/inner.bin", binary);
    dir_.Write("seed/locale/locale_en.json", "{}");
    // A folder without files has to be made for its own sake, as no file copy would bring it
    // about.
    fs::create_directories(source_ / "empty");

    CopyMissingFiles(source_, destination_);

    EXPECT_EQ(ReadFile(destination_ / "settings.json"), "{}");
    EXPECT_EQ(ReadFile(destination_ / ".hidden"), "secret place");
    EXPECT_EQ(ReadFile(destination_ / "skin/moSkin/skin.json"), "{\"grid\": 1}");
    EXPECT_EQ(ReadFile(destination_ / "skin/moSkin/.dot/inner.bin"), binary);
    EXPECT_EQ(ReadFile(destination_ / "locale/locale_en.json"), "{}");
    EXPECT_TRUE(fs::is_directory(destination_ / "empty"));
}

TEST_F(CopyFolderTreeTest, KeepsEveryFileTheDestinationHasAndAddsTheMissingOnes) {
    dir_.Write("seed/settings.json", "seed settings");
    dir_.Write("seed/locale/locale_en-us.json", "seed locale");
    dir_.Write("seed/skin/skin.json", "seed skin");
    dir_.Write("data/settings.json", "the user's settings");
    dir_.Write("data/locale/locale_en-us.json", "the user's locale");
    dir_.Write("data/mine.txt", "mine");
    // Needs the destination folder to exist already, which the writes above took care of.
    fs::create_symlink("/nonexistent", destination_ / "skin.json");

    // The third argument names the file to copy last. Here the destination already has it, and it
    // must be kept like the others.
    CopyMissingFiles(source_, destination_, "settings.json");

    EXPECT_EQ(ReadFile(destination_ / "settings.json"), "the user's settings");
    EXPECT_EQ(ReadFile(destination_ / "locale/locale_en-us.json"), "the user's locale");
    EXPECT_EQ(ReadFile(destination_ / "mine.txt"), "mine");
    EXPECT_EQ(ReadFile(destination_ / "skin/skin.json"), "seed skin");
    // is_symlink looks at the link itself. exists would follow it to the absent target and report
    // false.
    EXPECT_TRUE(fs::is_symlink(destination_ / "skin.json"));
}

TEST_F(CopyFolderTreeTest, NewFilesAndFoldersArePrivate) {
    dir_.Write("seed/skin/moSkin/skin.json", "{}");
    CopyMissingFiles(source_, destination_);
    // The destination's own root is in the list too, since the copy has to create it as well as
    // the folders below.
    for (const fs::path& folder : {destination_, destination_ / "skin", destination_ / "skin/moSkin"}) {
        EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << folder;
    }
    EXPECT_EQ(fs::status(destination_ / "skin/moSkin/skin.json").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

// A file named last serves as the mark of a finished copy, so it may appear only once everything
// else is in place. The blocked file sits in zzz, which sorts after settings.json, so a plain
// alphabetical copy would write the mark too early and fail here.
TEST_F(CopyFolderTreeTest, TheFileNamedLastIsNotCopiedWhenAnEarlierOneFails) {
    dir_.Write("seed/settings.json", "{}");
    dir_.Write("seed/zzz/skin.json", "{}");
    // A folder in the place of a file makes this one copy fail, whoever runs the test.
    fs::create_directories(destination_ / "zzz/skin.json");
    EXPECT_THROW(CopyMissingFiles(source_, destination_, "settings.json"), std::runtime_error);
    EXPECT_FALSE(fs::exists(destination_ / "settings.json")) << "its presence would mark the copy as finished";

    // The folder is empty, so remove can delete it. The second call then shows that an interrupted
    // copy is completed by simply running it again.
    fs::remove(destination_ / "zzz/skin.json");
    CopyMissingFiles(source_, destination_, "settings.json");
    EXPECT_EQ(ReadFile(destination_ / "zzz/skin.json"), "{}");
    EXPECT_EQ(ReadFile(destination_ / "settings.json"), "{}");
}

TEST_F(CopyFolderTreeTest, AbsentSourceCopiesNothing) {
    EXPECT_NO_THROW(CopyMissingFiles(source_, destination_));
    // Not even an empty destination folder may be left behind when there is nothing to copy.
    EXPECT_FALSE(fs::exists(destination_));
}

TEST_F(CopyFolderTreeTest, SourceThatIsAFileIsAnError) {
    dir_.Write("seed", "not a folder");
    EXPECT_THROW(CopyMissingFiles(source_, destination_), std::runtime_error);
}

// Each row blocks the copy with something that stops root as well as anyone else.
struct CopyFailureCase {
    const char* name;
    // Runs after the seed files are written and before the copy, so it can spoil either side.
    std::function<void(const TempDir&)> obstruct;
    const char* destination;
    // Relative to the temporary folder; the test turns it into the full path that the message must
    // contain.
    const char* namedInError;
};

void PrintTo(const CopyFailureCase& row, std::ostream* out) {
    *out << row.name;
}

class CopyFolderTreeFailure : public testing::TestWithParam<CopyFailureCase> {};

TEST_P(CopyFolderTreeFailure, NamesTheFile) {
    const TempDir dir;
    dir.Write("seed/settings.json", "{}");
    dir.Write("seed/skin/skin.json", "{}");
    GetParam().obstruct(dir);
    try {
        CopyMissingFiles(dir.Path() / "seed", dir.Path() / GetParam().destination);
        // FAIL records the failure and returns from the test body. It is reached only if the copy
        // did not throw.
        FAIL() << "the copy should have failed";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), HasSubstr((dir.Path() / GetParam().namedInError).string()));
    }
}

// The file named is not the same side each time. A folder in the place of settings.json is
// reported by the seed file, while a file in the place of the skin folder is reported by the
// destination. The FIFO has no writer, so a plain blocking open for reading would hang the test
// instead of failing it.
const CopyFailureCase kCopyFailures[] = {
    {"FolderWhereAFileGoes", [](const TempDir& dir) { fs::create_directories(dir.Path() / "data/settings.json/x"); },
     "data", "seed/settings.json"},
    {"FileWhereASubFolderGoes", [](const TempDir& dir) { dir.Write("data/skin", "a file"); }, "data", "data/skin"},
    {"DestinationBelowAFile", [](const TempDir& dir) { dir.Write("file", "a file"); }, "file/data", "file/data"},
    {"FifoInTheSourceIsRefusedNotWaitedOn",
     [](const TempDir& dir) { mkfifo((dir.Path() / "seed/skin/pipe").c_str(), 0600); }, "data", "seed/skin/pipe"},
};

INSTANTIATE_TEST_SUITE_P(Paths, CopyFolderTreeFailure, testing::ValuesIn(kCopyFailures),
                         [](const auto& info) { return info.param.name; });

// --- Writing and reading files ---

std::vector<std::string> FolderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives no fixed order, so sorting lets callers compare with an exact list.
    // Hidden names are listed too, which is how a leftover temporary would be noticed.
    std::sort(names.begin(), names.end());
    return names;
}

// Makes every write to a regular file beyond a few bytes fail (EFBIG), for root too.
class FileSizeLimit {
public:
    // The signal is ignored before the limit is lowered, because the default action of SIGXFSZ
    // ends the process; once ignored, the write returns an error instead. Only the soft limit
    // changes, so raising it again up to the untouched hard limit needs no privilege.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undone in reverse order, so there is no moment with the low limit in force and the signal no
    // longer ignored.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    // A copy would restore the limit and the handler a second time, perhaps while another guard is
    // still meant to hold.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST(WriteFileAtomically, WritesANewPrivateFile) {
    const TempDir dir;
    const fs::path path = dir.Path() / "settings.json";
    // The length counts 8 bytes of JSON, the newline, the NUL and 4 bytes of tail, 14 in all.
    // Without it the string would end at the NUL.
    const std::string content("{\"a\": 1}\n\0tail", 14);
    WriteFileAtomically(path, content);
    EXPECT_EQ(ReadFile(path), content);
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // The exact listing proves that the temporary file is gone as well as that the target is
    // there.
    EXPECT_THAT(FolderEntries(dir.Path()), testing::ElementsAre("settings.json"));
}

TEST(WriteFileAtomically, ReplacesContentAndKeepsPermissions) {
    const TempDir dir;
    // The old text is longer than the new one, so bytes left over from writing in place would
    // show.
    const fs::path path = dir.Write("settings.json", "old content that is longer");
    // Mode 0640 differs from the 0600 a new file gets, so the check below can tell kept
    // permissions from default ones.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    WriteFileAtomically(path, "new");
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_THAT(FolderEntries(dir.Path()), testing::ElementsAre("settings.json"));
}

TEST(WriteFileAtomically, FailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
    const TempDir dir;
    const fs::path path = dir.Write("settings.json", "old");
    {
        // The limit holds for the whole process, so it is confined to this block and set only
        // after the old file is written. Of the 1000 bytes at most 8 fit, which makes the write
        // fail after the temporary file has been started.
        const FileSizeLimit limit(8);
        try {
            WriteFileAtomically(path, std::string(1000, 'x'));
            FAIL() << "the write should have failed";
        } catch (const std::runtime_error& error) {
            EXPECT_THAT(error.what(), HasSubstr(path.string()));
        }
    }
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_THAT(FolderEntries(dir.Path()), testing::ElementsAre("settings.json"));
}

TEST(WriteFileAtomically, FailedRenameKeepsTheTargetAndLeavesNoTemporaryFile) {
    const TempDir dir;
    // Makes settings.json a folder with something in it. A file cannot be renamed over a folder,
    // so the failure comes at the last step, when the new content has already been written.
    dir.Write("settings.json/inside", "kept");
    const fs::path path = dir.Path() / "settings.json";
    try {
        WriteFileAtomically(path, "new");
        FAIL() << "replacing a folder should have failed";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), HasSubstr(path.string()));
    }
    EXPECT_EQ(ReadFile(path / "inside"), "kept");
    EXPECT_THAT(FolderEntries(dir.Path()), testing::ElementsAre("settings.json"));
}

TEST(WriteFileAtomically, MissingFolderNamesTheFile) {
    const TempDir dir;
    const fs::path path = dir.Path() / "missing" / "settings.json";
    // ThrowsMessage checks both the exception type and its text.
    EXPECT_THAT([&] { WriteFileAtomically(path, "x"); },
                testing::ThrowsMessage<std::runtime_error>(HasSubstr(path.string())));
}

TEST(CreateFileAtomically, CreatesOnlyWhenAbsent) {
    const TempDir dir;
    const fs::path path = dir.Path() / "secret.key";
    EXPECT_TRUE(CreateFileAtomically(path, "first"));
    // An existing file is an ordinary outcome reported by false, not an exception, and the first
    // content has to survive.
    EXPECT_FALSE(CreateFileAtomically(path, "second"));
    EXPECT_EQ(ReadFile(path), "first");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_THAT(FolderEntries(dir.Path()), testing::ElementsAre("secret.key"));
}

// Only files named as the atomic writes name their temporaries go, down to the depth asked for.
TEST(RemoveStrandedTemporaries, RemovesOnlyOurOwnUnfinishedFiles) {
    const TempDir dir;
    // The pattern is a leading dot, a name, then .tmp- and exactly six letters or digits, such as
    // a1B2c3.
    const std::vector<std::string> ours = {".settings.json.tmp-a1B2c3", "locale/.locale_en-us.json.tmp-ZZZZZZ"};
    // Each name misses in one respect: no leading dot, five characters, seven characters, a
    // character that is neither letter nor digit, no name before .tmp-, a folder too deep, and a
    // plain file.
    const std::vector<std::string> others = {"settings.json.tmp-a1B2c3",
                                             ".settings.json.tmp-a1B2c",
                                             ".settings.json.tmp-a1B2c34",
                                             ".settings.json.tmp-a1B2c!",
                                             ".tmp-a1B2c3",
                                             "skin/moSkin/deep/.x.tmp-a1B2c3",
                                             "notes.txt"};
    for (const std::string& name : ours) {
        dir.Write(name, "half");
    }
    for (const std::string& name : others) {
        dir.Write(name, "kept");
    }
    // The names of this folder and the link below fit the pattern, but neither is a regular file.
    // The link points to an existing file, so a check that followed links would wrongly take it
    // for one.
    fs::create_directory(dir.Path() / ".folder.tmp-a1B2c3");
    fs::create_symlink(dir.Path() / "notes.txt", dir.Path() / ".link.tmp-a1B2c3");

    // With a depth of 2, the file one folder down in locale is reached, while the one three
    // folders down in skin/moSkin/deep is not.
    EXPECT_EQ(RemoveStrandedTemporaries(dir.Path(), 2), 2);

    for (const std::string& name : ours) {
        EXPECT_FALSE(fs::exists(dir.Path() / name)) << name;
    }
    for (const std::string& name : others) {
        EXPECT_TRUE(fs::exists(dir.Path() / name)) << name;
    }
    EXPECT_TRUE(fs::is_directory(dir.Path() / ".folder.tmp-a1B2c3"));
    EXPECT_TRUE(fs::is_symlink(dir.Path() / ".link.tmp-a1B2c3"));
    // A folder that does not exist counts as nothing to remove and does not throw.
    EXPECT_EQ(RemoveStrandedTemporaries(dir.Path() / "missing"), 0);
}

TEST(ReadFile, ReadsAllBytesOfALargeFile) {
    const TempDir dir;
    std::string content(200000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) {
        // Multiplying by 7 runs through all 256 byte values before repeating, NUL included. For
        // example i = 37 gives 259, which is stored as byte 3.
        content[i] = static_cast<char>(i * 7);
    }
    EXPECT_EQ(ReadFile(dir.Write("big.bin", content)), content);
}

TEST(WriteFileAtomically, PrivateAccessTightensAReplacedFile) {
    const TempDir dir;
    const fs::path path = dir.Write("settings.json", "old");
    // Starts at 0644. Without the Private argument a replaced file keeps its mode, as
    // ReplacesContentAndKeepsPermissions shows; with it the mode must drop to 0600.
    fs::permissions(path,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    WriteFileAtomically(path, "new", FileAccess::Private);
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST(CreatePrivateFolder, MakesParentsAndTheFolder0700AndAcceptsAnExistingOne) {
    const TempDir dir;
    const fs::path folder = dir.Path() / "a" / "pellmara";
    CreatePrivateFolder(folder);
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
    // The second call finds the folder in place and must accept it, so callers need not check
    // first. A file of that name is still an error, as the next lines show.
    EXPECT_NO_THROW(CreatePrivateFolder(folder));
    dir.Write("file", "x");
    EXPECT_THAT([&] { CreatePrivateFolder(dir.Path() / "file"); },
                testing::ThrowsMessage<std::runtime_error>(HasSubstr((dir.Path() / "file").string())));
}

// --- Reading files of unknown kind ---

struct OddFileCase {
    const char* name;
    // Builds the odd file inside the given folder and returns the path to read, which may also lie
    // outside it.
    std::function<fs::path(const TempDir&)> make;
    bool refused; // FileRefused, else another std::runtime_error
};

void PrintTo(const OddFileCase& row, std::ostream* out) {
    *out << row.name;
}

class ReadRegularFileRefuses : public testing::TestWithParam<OddFileCase> {};

// The FileRefused handler has to come before the one for std::runtime_error, its base, which would
// otherwise catch refusals too. Each handler then checks that the row expected its kind of error.
TEST_P(ReadRegularFileRefuses, WithoutBlockingOrReadingWithoutEnd) {
    const TempDir dir;
    const fs::path path = GetParam().make(dir);
    try {
        ReadRegularFile(path, 1024);
        FAIL() << "the read should have been refused";
    } catch (const FileRefused& error) {
        EXPECT_TRUE(GetParam().refused) << error.what();
        EXPECT_THAT(error.what(), HasSubstr(path.string()));
    } catch (const std::runtime_error& error) {
        EXPECT_FALSE(GetParam().refused) << error.what();
        EXPECT_THAT(error.what(), HasSubstr(path.string()));
    }
}

// The link name is fixed, so this can be called once per temporary folder. The target need not
// exist, which DanglingLink uses.
fs::path Link(const TempDir& dir, const fs::path& target) {
    const fs::path link = dir.Path() / "link.json";
    fs::create_symlink(target, link);
    return link;
}

// A refusal means that something is there but is not a regular file within the bound, while an
// absent file is an ordinary error. 1025 bytes is one more than the bound of 1024. The proc file
// reports no size, so the bound has to be applied to the bytes actually read and not to the
// reported size alone.
const OddFileCase kOddFiles[] = {
    {"Fifo",
     [](const TempDir& dir) {
         const fs::path fifo = dir.Path() / "fifo.json";
         mkfifo(fifo.c_str(), 0600);
         return fifo;
     },
     true},
    {"LinkToDevZero", [](const TempDir& dir) { return Link(dir, "/dev/zero"); }, true},
    {"LinkToDevNull", [](const TempDir& dir) { return Link(dir, "/dev/null"); }, true},
    {"Folder", [](const TempDir& dir) { return dir.Path(); }, true},
    {"LargerThanTheBound", [](const TempDir& dir) { return dir.Write("big.json", std::string(1025, ' ')); }, true},
    {"ProcFileThatReportsNoSize", [](const TempDir&) { return fs::path("/proc/self/maps"); }, true},
    {"DanglingLink", [](const TempDir& dir) { return Link(dir, dir.Path() / "missing"); }, false},
    {"Missing", [](const TempDir& dir) { return dir.Path() / "missing.json"; }, false},
};

INSTANTIATE_TEST_SUITE_P(Paths, ReadRegularFileRefuses, testing::ValuesIn(kOddFiles),
                         [](const auto& info) { return info.param.name; });

// Exactly 1024 bytes still pass, the counterpart of the 1025 byte row above. A link is judged by
// its target, so one to a regular file is accepted.
TEST(ReadRegularFile, ReadsARegularFileUpToTheBoundAlsoThroughALink) {
    const TempDir dir;
    const std::string content(1024, 'x');
    const fs::path file = dir.Write("settings.json", content);
    EXPECT_EQ(ReadRegularFile(file, 1024), content);
    EXPECT_EQ(ReadRegularFile(Link(dir, file), 1024), content);
}

// The sizes around the step a file is read in, and none: the text is whole, with the room asked for after it.
TEST(ReadRegularFileWithSpare, ReadsTheWholeTextWithRoomAfterIt) {
    const TempDir dir;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65536}, std::size_t{200003}}) {
        std::string content(size, 'x');
        // The letters run from a to z and start over, so a piece that was lost or put in the wrong
        // place changes the text, which a single repeated letter would hide.
        std::generate(content.begin(), content.end(), [n = 0]() mutable { return static_cast<char>('a' + n++ % 26); });
        const fs::path file = dir.Write("store" + std::to_string(size) + ".json", content);
        // The bound of 1048576 bytes is well above the largest size, so only the 64 bytes of room
        // are at stake here.
        const std::string read = ReadRegularFileWithSpare(file, 1u << 20, 64);
        EXPECT_EQ(read, content) << size;
        // Capacity is compared, not size: the room must not become part of the text. For 65536
        // bytes at least 65600 must be reserved.
        EXPECT_GE(read.capacity(), size + 64) << size;
    }
}

// A file that reports no size is read to its end in steps.
TEST(ReadFile, ReadsAFileThatReportsNoSizeToItsEnd) {
    const std::string maps = ReadFile("/proc/self/maps");
    // More than 4096 bytes makes it likely that one small read would not be enough, and the final
    // newline shows that the last line is whole.
    EXPECT_GT(maps.size(), 4096u);
    EXPECT_EQ(maps.back(), '\n');
}

TEST(ReadFile, UnreadableFileNamesIt) {
    const TempDir dir;
    // The second path is the folder itself. On Linux a folder can be opened for reading and fails
    // only at the read, so that later error must name the path too.
    for (const fs::path& path : {dir.Path() / "missing.json", dir.Path()}) {
        EXPECT_THAT([&] { ReadFile(path); }, testing::ThrowsMessage<std::runtime_error>(HasSubstr(path.string())));
    }
}

} // namespace
} // namespace pellmara
