/*
 * Checks the two parsers an update check relies on: the comparison of dotted version numbers and
 * the reading of the update manifest. Both are called directly with text, without a site or
 * threads. The tables meet at "0.0", the version a manifest without a usable one is given, which
 * the comparison must not find newer than a real release.
 */
#include "update/updatemanifest.h"
#include "update/updateversion.h"

#include <gtest/gtest.h>
#include <ostream>

namespace pellmara {
namespace {

// The flag answers whether the published version is newer than the running one; equal versions
// give false.
struct VersionCase {
    const char* name;
    const char* running;
    const char* published;
    bool newer;
};

// Lets GoogleTest show a failing row by its name rather than as raw bytes.
void PrintTo(const VersionCase& row, std::ostream* out) {
    *out << row.name;
}

class VersionOrderTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionOrderTest, ComparesNumberByNumber) {
    EXPECT_EQ(IsNewerVersion(GetParam().running, GetParam().published), GetParam().newer);
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionOrderTest,
                         ::testing::Values(VersionCase{"TenAfterNine", "1.0.0.9", "1.0.0.10", true},
                                           VersionCase{"NineBeforeTen", "1.0.0.10", "1.0.0.9", false},
                                           VersionCase{"MinorStep", "1.0.0.5", "1.0.1.0", true},
                                           VersionCase{"Equal", "1.2.0.0", "1.2.0.0", false},
                                           VersionCase{"MissingPartsAreZero", "1.2.0.0", "1.2", false},
                                           VersionCase{"LongerIsNewerOnlyWhenNotZero", "1.2", "1.2.0.1", true},
                                           VersionCase{"OlderMajor", "2.0.0.0", "1.99.99.99", false},
                                           VersionCase{"LeadingZerosCountAsNumbers", "1.0.0.9", "1.0.0.010", true},
                                           VersionCase{"DefaultOfAMissingVersion", "1.0.0.0", "0.0", false}),
                         [](const auto& info) { return std::string(info.param.name); });

class VersionTextTest : public ::testing::TestWithParam<const char*> {};

// Tries the bad text on both sides, with a valid version opposite, so the exception can come only
// from the text under test.
TEST_P(VersionTextTest, IsRefused) {
    EXPECT_THROW(IsNewerVersion("1.0.0.0", GetParam()), VersionError);
    EXPECT_THROW(IsNewerVersion(GetParam(), "1.0.0.0"), VersionError);
}

// Empty parts, signs, letters and spaces are refused rather than skipped. "1.0000000000" has the
// value 1.0, so it is the ten digits of the second part that are too many, and the last text has
// 17 parts.
INSTANTIATE_TEST_SUITE_P(NotVersions, VersionTextTest,
                         ::testing::Values("", "1..2", "1.2.", ".1", "1.0.0.beta", "1.-1", " 1.0", "1.0 ", "+1",
                                           "1.0000000000", "1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17"));

struct ManifestCase {
    const char* name;
    const char* text;
    const char* version;
    const char* path;
};

void PrintTo(const ManifestCase& row, std::ostream* out) {
    *out << row.name;
}

class ManifestTest : public ::testing::TestWithParam<ManifestCase> {};

// Reads as platform "linux64"; a block for another platform must leave the result unchanged.
TEST_P(ManifestTest, ReadsVersionAndThePlatformsPath) {
    const UpdateManifest manifest = ReadUpdateManifest(GetParam().text, "linux64");
    EXPECT_EQ(manifest.Version, GetParam().version);
    EXPECT_EQ(manifest.Path, GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Manifests, ManifestTest,
    ::testing::Values(ManifestCase{"TopLevelOnly", R"({"version":"1.0.1.0","path":"https://a/u.zip"})", "1.0.1.0",
                                   "https://a/u.zip"},
                      ManifestCase{"PlatformBlockWins",
                                   R"({"version":"2","path":"https://a/u.zip","linux64":{"path":"https://a/l.zip"}})",
                                   "2", "https://a/l.zip"},
                      ManifestCase{"PlatformBlockWithoutPathEmptiesIt",
                                   R"({"version":"2","path":"https://a/u.zip","linux64":{}})", "2", ""},
                      ManifestCase{"OtherPlatformIgnored",
                                   R"({"version":"2","path":"https://a/u.zip","win64":{"path":"https://a/w.zip"}})",
                                   "2", "https://a/u.zip"},
                      ManifestCase{"PlatformBlockNotAnObjectIgnored",
                                   R"({"version":"2","path":"https://a/u.zip","linux64":"x"})", "2", "https://a/u.zip"},
                      ManifestCase{"MissingMembers", R"({})", "0.0", ""},
                      ManifestCase{"MembersOfAnotherType", R"({"version":2,"path":["https://a/u.zip"]})", "0.0", ""},
                      ManifestCase{"NotAnObject", R"(["1.0"])", "0.0", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike valid JSON of an unexpected shape, which gives defaults, these texts must throw. The 1000
// nested arrays are well-formed JSON, so it is their depth that is refused.
TEST(ManifestTextTest, NotJsonAndDeepNestingAreRefused) {
    EXPECT_THROW(ReadUpdateManifest("<html>Not found</html>", "linux64"), ManifestError);
    EXPECT_THROW(ReadUpdateManifest("", "linux64"), ManifestError);
    EXPECT_THROW(ReadUpdateManifest(std::string(1000, '[') + std::string(1000, ']'), "linux64"), ManifestError);
}

} // namespace
} // namespace pellmara
