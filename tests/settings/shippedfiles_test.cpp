// The program's own files in the data folder after an upgrade: untouched ones replaced, changed ones merged,
// settings.json kept, and a changed file that cannot be merged told once.
#include "fakes/recording_log.h"
#include "platform/encoding.h"
#include "platform/paths.h"
#include "settings/settings_fixture.h"
#include "settings/settingsstore.h"
#include "settings/shippedfiles.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>

namespace pellmara {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

const fs::path kSeedData = PELLMARA_SEED_DATA_DIR;
const fs::path kEarlier = fs::path(PELLMARA_TEST_DATA_DIR) / "earlier";

Json ReadJson(const fs::path& file) {
    return Json::parse(ReadFile(file));
}

class ShippedFilesTest : public SettingsTest {
protected:
    void SetUp() override { fs::copy(kSeedData, Seed(), fs::copy_options::recursive); }
};

// A data folder an earlier build seeded, without a record: its untouched Russian texts and the skin the user changed
// one colour of meet the current seed.
TEST_F(ShippedFilesTest, AnEarlierBuildsFolderTakesTheNewFilesAndKeepsTheUsersChanges) {
    fs::copy(kSeedData, Data(), fs::copy_options::recursive);
    fs::copy_file(kEarlier / "locale_ru-ru.json", Data() / "locale" / "locale_ru-ru.json",
                  fs::copy_options::overwrite_existing);
    Json skin = ReadJson(kEarlier / "skin.json");
    skin["calendar"]["eventlist"]["datetimefont"]["fontcolor"] = "FF0000FF";
    Home().Write("data/skin/moSkin/skin.json", skin.dump(1));
    const std::string settings = R"({"controlsettings": {"Language": "ru-ru", "Transparency": 70}, "calendars": []})";
    WriteSettings(settings);

    SettingsStore store(Locations());

    EXPECT_EQ(ReadFile(Data() / "locale" / "locale_ru-ru.json"), ReadFile(kSeedData / "locale" / "locale_ru-ru.json"))
        << "untouched texts of an earlier build are replaced";
    const Json merged = ReadJson(Data() / "skin" / "moSkin" / "skin.json");
    const Json& list = merged["calendar"]["eventlist"];
    EXPECT_EQ(list["datetimefont"]["fontcolor"], "FF0000FF") << "the user's colour stays";
    EXPECT_EQ(list["selectioncolor"],
              ReadJson(kSeedData / "skin" / "moSkin" / "skin.json")["calendar"]["eventlist"]["selectioncolor"])
        << "a member the earlier skin lacked comes from the shipped one";
    EXPECT_EQ(ReadSettings(), settings);
    EXPECT_THAT(store.TakeUnmergedFilesNotice(), IsEmpty());
    EXPECT_TRUE(fs::is_regular_file(Data() / ShippedFiles::RecordName()));
}

// What a self-update meets: the record names the digest of the previous version of each file.
struct UpgradeCase {
    const char* name;
    std::string present;  // the data folder's file; empty for "the previous version as shipped"
    std::string expected; // the file after the start; empty for "the new version as shipped"
    bool told;
};

void PrintTo(const UpgradeCase& row, std::ostream* out) {
    *out << row.name;
}

const std::string kPrevious = R"({"id": "xx", "translate": {"btnOk": "OK", "gone": "old"}})";
const std::string kShipped = R"({"id": "xx", "translate": {"btnOk": "Ok!", "btnNew": "New"}})";

const UpgradeCase kUpgrades[] = {
    {"Untouched", "", "", false},
    {"AlreadyTheNewVersion", kShipped, "", false},
    {"ChangedByTheUser", R"({"id": "xx", "translate": {"btnOk": "Fine", "mine": "kept"}})",
     Json::parse(R"({"id": "xx", "translate": {"btnOk": "Fine", "btnNew": "New", "mine": "kept"}})").dump(2) + "\n",
     false},
    {"ChangedSoThatItIsNoJson", "{\"id\": \"xx\", broken", "{\"id\": \"xx\", broken", true},
    {"ChangedToAJsonArray", "[1, 2]", "[1, 2]", true},
};

class UpgradeTest : public SettingsTest, public testing::WithParamInterface<UpgradeCase> {};

TEST_P(UpgradeTest, UntouchedFilesAreReplacedChangedOnesMergedOrToldOnce) {
    const UpgradeCase& row = GetParam();
    const test::ScopedLogCapture capture;
    Home().Write("seed/locale/locale_xx.json", kShipped);
    Home().Write("data/locale/locale_xx.json", row.present.empty() ? kPrevious : row.present);
    Home().Write("data/" + ShippedFiles::RecordName().string(),
                 Json{{"files", {{"locale/locale_xx.json", Sha256Hex(kPrevious)}}}}.dump());

    const auto unmerged = ShippedFiles(Seed(), Data()).Update();

    EXPECT_EQ(ReadFile(Data() / "locale" / "locale_xx.json"), row.expected.empty() ? kShipped : row.expected);
    if (row.told) {
        EXPECT_THAT(unmerged, ElementsAre(Data() / "locale" / "locale_xx.json"));
        EXPECT_THAT(capture.Log().TextsAt("error"), ElementsAre(HasSubstr("locale_xx.json")));
    } else {
        EXPECT_THAT(unmerged, IsEmpty());
    }
    EXPECT_THAT(ShippedFiles(Seed(), Data()).Update(), IsEmpty()) << "the next start has nothing to do or tell";
    EXPECT_EQ(ReadFile(Data() / "locale" / "locale_xx.json"), row.expected.empty() ? kShipped : row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, UpgradeTest, testing::ValuesIn(kUpgrades),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, AChangedPictureStaysAndAnUntouchedOneIsReplaced) {
    Home().Write("seed/skin/s/mine.png", "new picture");
    Home().Write("seed/skin/s/plain.png", "new plain");
    Home().Write("data/skin/s/mine.png", "the user's picture");
    Home().Write("data/skin/s/plain.png", "old plain");
    Home().Write(
        "data/" + ShippedFiles::RecordName().string(),
        Json{{"files", {{"skin/s/mine.png", Sha256Hex("old picture")}, {"skin/s/plain.png", Sha256Hex("old plain")}}}}
            .dump());

    EXPECT_THAT(ShippedFiles(Seed(), Data()).Update(), IsEmpty());

    EXPECT_EQ(ReadFile(Data() / "skin" / "s" / "mine.png"), "the user's picture");
    EXPECT_EQ(ReadFile(Data() / "skin" / "s" / "plain.png"), "new plain");
}

// A build that ships double-size pictures meets a data folder of a build without them, at the start.
struct DoublePictureCase {
    const char* name;
    const char* present; // the data folder's single-size picture; nullptr for none
    bool added;          // whether the shipped double-size picture is put beside it
};

void PrintTo(const DoublePictureCase& row, std::ostream* out) {
    *out << row.name;
}

class DoublePictureTest : public SettingsTest, public testing::WithParamInterface<DoublePictureCase> {};

TEST_P(DoublePictureTest, IsAddedOnlyBesideAShippedPicture) {
    const DoublePictureCase& row = GetParam();
    Home().Write("seed/skin/s/tile.png", "new tile");
    Home().Write("seed/skin/s/tile@2x.png", "new double tile");
    Home().Write("seed/skin/s/other@2x.png", "a double picture with no single one");
    if (row.present != nullptr) {
        Home().Write("data/skin/s/tile.png", row.present);
    }
    Home().Write("data/" + ShippedFiles::RecordName().string(),
                 Json{{"files", {{"skin/s/tile.png", Sha256Hex("old tile")}}}}.dump());

    for (int start = 0; start < 2; ++start) {
        SettingsStore store(Locations());
        EXPECT_EQ(fs::exists(Data() / "skin" / "s" / "tile@2x.png"), row.added) << "start " << start;
        // Either the shipped pair, or the user's picture alone.
        EXPECT_EQ(ReadFile(Data() / "skin" / "s" / "tile.png"), row.added ? "new tile" : row.present);
        EXPECT_TRUE(fs::exists(Data() / "skin" / "s" / "other@2x.png"));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, DoublePictureTest,
                         testing::Values(DoublePictureCase{"NoPictureYet", nullptr, true},
                                         DoublePictureCase{"AsTheEarlierBuildShippedIt", "old tile", true},
                                         DoublePictureCase{"AsThisBuildShipsIt", "new tile", true},
                                         DoublePictureCase{"TheUsersOwn", "the user's tile", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pellmara
