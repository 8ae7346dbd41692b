/*
 * Loads skins through the Skin constructor and checks the values, pictures and errors that come
 * out. Many tests work on a temporary copy of the fixture folder: an Edit changes the parsed
 * skin.json, the result is written into the copy, and the skin is loaded from there. Other tests
 * put a missing, broken or odd file in a bare temporary folder, or load the default skin to check
 * its sizes and the contrast of its text. A refused skin shows as a SkinError, whose message is
 * matched by the parts that name the member or file at fault.
 */
#include "fakes/temp_dir.h"
#include "view/skin.h"
#include "view/skinpicture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>

namespace pellmara {
namespace {

using ::testing::HasSubstr;
using Edit = std::function<void(nlohmann::json&)>;

// Tests read from this folder and write into copies of it, so one test's changes cannot reach
// another.
const std::filesystem::path kFixture = std::filesystem::path(PELLMARA_VIEW_TEST_DATA) / "skin";

// The message of a load's failure; fails the test when the load succeeds.
std::string LoadErrorOf(const std::string& fileName) {
    // Only SkinError counts as a refusal. Another exception type leaves this function and fails
    // the test through GoogleTest.
    try {
        Skin skin(fileName);
    } catch (const SkinError& error) {
        return error.what();
    }
    // ADD_FAILURE records the failure and goes on, which a function with a return value needs;
    // FAIL would return without one.
    ADD_FAILURE() << "the skin " << fileName << " loaded";
    return {};
}

// A copy of the fixture skin in a temporary folder, with skin.json edited before it is loaded.
class SkinManagerTest : public ::testing::Test {
protected:
    // The target folder already exists, so copy puts the contents of the fixture into it and not a
    // nested "skin" folder. The recursive option brings the pictures subfolder along.
    SkinManagerTest() { std::filesystem::copy(kFixture, folder_.Path(), std::filesystem::copy_options::recursive); }

    // Starts from the fixture's own skin.json on each call, not from the copy written before. Two
    // loads in one test therefore do not add up their edits; the second file replaces the first.
    std::string WriteSkin(const Edit& edit) const {
        std::ifstream file(kFixture / "skin.json");
        nlohmann::json skin = nlohmann::json::parse(file);
        edit(skin);
        return folder_.Write("skin.json", skin.dump(2)).string();
    }

    // Without an argument the edit does nothing, and the fixture loads with its own values. The
    // folder lives as long as the test object, so its pictures are there during the load.
    Skin Load(const Edit& edit = [](nlohmann::json&) {}) const { return Skin(WriteSkin(edit)); }

    // For edits that must be refused: if the edited skin loads after all, LoadErrorOf fails the
    // test.
    std::string LoadError(const Edit& edit) const { return LoadErrorOf(WriteSkin(edit)); }

    test::TempDir folder_;
};

TEST_F(SkinManagerTest, LoadsEveryPartOfTheFixture) {
    const Skin skin = Load();
    EXPECT_EQ(skin.Folder, folder_.Path().string() + "/");
    EXPECT_EQ(skin.Calendar.Background.size(), QSize(30, 40));
    // The format matters to the next check: colours are stored multiplied by their alpha, so (20,
    // 30, 40) at alpha 127 is held as (10, 15, 20).
    EXPECT_EQ(skin.Calendar.Background.format(), QImage::Format_ARGB32_Premultiplied);
    // pixel() gives the stored, premultiplied value.
    EXPECT_EQ(skin.Calendar.Background.pixel(0, 0), qPremultiply(qRgba(20, 30, 40, 127)));

    // ASSERT stops the test on a wrong count, so the index 2 below cannot reach past the end.
    ASSERT_EQ(skin.Calendar.Buttons.size(), 3u);
    const ButtonStyle& button = skin.Calendar.Buttons[2];
    EXPECT_EQ(button.Left, 5); // the text "5" read as a required integer
    EXPECT_EQ(button.Top, 6);
    EXPECT_EQ(button.Action, "nextyear");
    EXPECT_EQ(button.Cursor, Qt::PointingHandCursor);

    ASSERT_EQ(skin.Calendar.TextOut.size(), 2u);
    const TextStyle& title = skin.Calendar.TextOut[0];
    EXPECT_EQ(title.Text, "%MONTH% %YEAR%");
    EXPECT_EQ(title.Font.X, 15);
    EXPECT_EQ(title.Font.Y, 3);
    EXPECT_EQ(title.Font.Color, qRgba(0, 255, 0, 255));
    EXPECT_EQ(title.Font.Size, 14);
    EXPECT_EQ(title.Font.Name, "DejaVu Sans");
    EXPECT_EQ(title.Font.Align, TextAlignment::Center);
    EXPECT_EQ(title.Font.Style, (FontStyles{true, true, false, false}));
    const TextStyle& second = skin.Calendar.TextOut[1];
    EXPECT_EQ(second.Text, "");
    EXPECT_EQ(second.Font.X, 0);
    EXPECT_EQ(second.Font.Y, 0);
    EXPECT_EQ(second.Font.Size, 9);
    EXPECT_EQ(second.Font.Align, TextAlignment::Right);

    const GridStyle& grid = skin.Calendar.Grid;
    EXPECT_EQ(grid.Left, 2);
    EXPECT_EQ(grid.Top, 10);
    EXPECT_EQ(grid.CellWidth, 4);
    EXPECT_EQ(grid.CellHeight, 3);
    ASSERT_EQ(grid.MainText.size(), 1u);
    EXPECT_EQ(grid.MainText[0].Font.Color, qRgba(255, 255, 255, 255));
    EXPECT_TRUE(grid.WeekendText.empty());
    // Each tile must match the 4 x 3 cell checked above. The list holds pointers, so no picture is
    // copied.
    for (const QImage* tile :
         {&grid.MainTile, &grid.WeekendTile, &grid.CurrentTile, &grid.OtherTile, &grid.SelectedTile}) {
        EXPECT_EQ(tile->size(), QSize(4, 3));
    }
    EXPECT_EQ(grid.EventImage.size(), QSize(4, 3));

    const HintStyle& hint = skin.Calendar.Hint;
    EXPECT_EQ(hint.HeaderImage.size(), QSize(20, 16));
    EXPECT_EQ(hint.BodyImage.size(), QSize(20, 10));
    EXPECT_EQ(hint.FooterImage.size(), QSize(20, 16));
    EXPECT_EQ(hint.Header.Font.Name, "DejaVu Sans");
    EXPECT_EQ(hint.Header.Font.Size, 12);
    EXPECT_TRUE(hint.Header.Font.Style.Bold);
    EXPECT_EQ(hint.Body.Font.Name, "Arial");
    EXPECT_EQ(hint.Body.Font.Size, 10);
    EXPECT_EQ(hint.Body.Font.Color, qRgba(192, 192, 192, 255));

    const EventListStyle& list = skin.Calendar.EventList;
    EXPECT_EQ(list.PosX, 3);
    EXPECT_EQ(list.PosY, 20);
    EXPECT_EQ(list.NodeHeight, 6);
    EXPECT_EQ(list.Width, 12);
    EXPECT_EQ(list.Height, 8);

    EXPECT_EQ(skin.TrayImage.size(), QSize(2, 2));

    const PopupStyle& popup = skin.Notification;
    EXPECT_EQ(popup.Image.size(), QSize(8, 6));
    EXPECT_EQ(popup.Title.Font.Name, "DejaVu Sans");
    EXPECT_EQ(popup.Title.Font.Size, 14);
    EXPECT_TRUE(popup.Title.Font.Style.Bold);
    EXPECT_EQ(popup.Title.Font.X, 10);
    EXPECT_EQ(popup.Description.Font.Name, "Arial");
    EXPECT_EQ(popup.Description.Font.Size, 11);
    EXPECT_EQ(popup.Description.Font.Width, 200);
    EXPECT_EQ(popup.Description.Font.Color, qRgba(128, 128, 128, 255));
    EXPECT_EQ(popup.Time.Font.Width, 90);
    EXPECT_EQ(popup.Time.Font.Align, TextAlignment::Right);
    EXPECT_EQ(popup.Time.Font.Color, qRgba(255, 128, 0, 255));
}

// A missing colour is no error here and gives alpha 0. In a textout record the same omission is
// refused, as the TextRecordWithoutColour case shows.
TEST_F(SkinManagerTest, NotificationFontWithoutColourIsTransparent) {
    const Skin skin = Load([](nlohmann::json& s) { s["notificationwindow"]["titlefont"].erase("fontcolor"); });
    EXPECT_EQ(skin.Notification.Title.Font.Color, qRgba(0, 0, 0, 0));
}

// Reads two fonts of the same list side by side: a loader that gave both the same size or colour
// would fail, since the expected sizes are 0 and 12 and the colours white and black.
TEST_F(SkinManagerTest, ListFontsHaveTheirOwnSizeDefaultsAndColours) {
    const Skin skin = Load();
    const SkinFont& dateTime = skin.Calendar.EventList.DateTime.Font;
    const SkinFont& summary = skin.Calendar.EventList.Summary.Font;
    EXPECT_EQ(dateTime.Size, 0);
    EXPECT_EQ(summary.Size, 12);
    EXPECT_EQ(dateTime.Color, qRgba(255, 255, 255, 255));
    EXPECT_EQ(summary.Color, qRgba(0, 0, 0, 255));
    EXPECT_EQ(dateTime.Name, "DejaVu Sans");
    EXPECT_EQ(summary.Name, "Arial");
    EXPECT_EQ(dateTime.X, 1);
    EXPECT_EQ(summary.Y, 2);
    EXPECT_EQ(dateTime.Width, 5);
    EXPECT_TRUE(dateTime.AntiAlias);
    EXPECT_FALSE(summary.AntiAlias);
    EXPECT_EQ(dateTime.Align, TextAlignment::Left);
    EXPECT_EQ(summary.Align, TextAlignment::Right);
    EXPECT_EQ(dateTime.Style, FontStyles{});
    EXPECT_EQ(summary.Style, FontStyles{});
}

TEST_F(SkinManagerTest, ListSelectionAndDotColoursAreSkinValuesWithTheirFormerDefaults) {
    const Skin plain = Load();
    EXPECT_EQ(plain.Calendar.EventList.SelectionColor, qRgba(190, 190, 190, 170));
    EXPECT_EQ(plain.Calendar.EventList.DotColor, qRgba(200, 50, 200, 255));
    // Two spellings of a colour are covered. "102030FF" has no hash and ends in its alpha: 10, 20,
    // 30 and FF in hexadecimal are 16, 32, 48 and 255. In "#0F0" each digit stands for a doubled
    // one, so it reads as 00FF00, and the alpha left out becomes 255.
    const Skin own = Load([](nlohmann::json& s) {
        s["calendar"]["eventlist"]["selectioncolor"] = "102030FF";
        s["calendar"]["eventlist"]["dotcolor"] = "#0F0";
    });
    EXPECT_EQ(own.Calendar.EventList.SelectionColor, qRgba(16, 32, 48, 255));
    EXPECT_EQ(own.Calendar.EventList.DotColor, qRgba(0, 255, 0, 255));
}

TEST_F(SkinManagerTest, CalendarDotsAreSkinValuesAndAnOlderSkinDrawsNone) {
    const Skin plain = Load();
    EXPECT_EQ(plain.Calendar.Grid.DotSize, 0) << "an older skin keeps its marker picture alone";
    // The three dot members belong to the grid's "event" object, beside the marker picture.
    // Leaving them out is valid and gives a dot size of 0.
    const Skin own = Load([](nlohmann::json& s) {
        s["calendar"]["grid"]["event"]["dotsize"] = 6;
        s["calendar"]["grid"]["event"]["dotspacing"] = 2;
        s["calendar"]["grid"]["event"]["dottop"] = 30;
    });
    EXPECT_EQ(own.Calendar.Grid.DotSize, 6);
    EXPECT_EQ(own.Calendar.Grid.DotSpacing, 2);
    EXPECT_EQ(own.Calendar.Grid.DotTop, 30);
}

// An older skin gets its week numbers left of the grid, in its days' font and a quieter colour of theirs; a skin may
// place and colour them itself.
TEST_F(SkinManagerTest, WeekNumbersAreSkinValuesWithDefaultsFromTheDays) {
    const Skin plain = Load();
    const GridStyle& grid = plain.Calendar.Grid;
    // front() on an empty vector is undefined, so the test stops here if the grid has no day text.
    ASSERT_FALSE(grid.MainText.empty());
    const SkinFont& day = grid.MainText.front().Font;
    const SkinFont& week = grid.WeekNumber.Font;
    // The number is placed at the middle of a strip that lies left of the grid, hence the negative
    // X.
    EXPECT_EQ(week.X, -Skin::kWeekNumberWidth / 2);
    // Integer division: the fixture's cell height of 3 gives 1.
    EXPECT_EQ(week.Y, grid.CellHeight / 2);
    EXPECT_EQ(week.Size, Skin::kWeekNumberSize);
    EXPECT_EQ(week.Name, day.Name);
    // qRgb sets alpha to 255 on both sides, so this compares red, green and blue alone; the alpha,
    // which should differ, is checked next.
    EXPECT_EQ(qRgb(qRed(week.Color), qGreen(week.Color), qBlue(week.Color)),
              qRgb(qRed(day.Color), qGreen(day.Color), qBlue(day.Color)));
    // The quieter colour is the day colour at half its alpha. The fixture's days are opaque white,
    // so 255 / 2 gives 127.
    EXPECT_EQ(qAlpha(week.Color), qAlpha(day.Color) / 2);

    const Skin own = Load([](nlohmann::json& s) {
        // The JSON library turns a braced list of pairs that each start with a string into an
        // object. "posy" is left out on purpose, to show that defaults are filled in member by
        // member.
        s["calendar"]["grid"]["weeknumber"] = {{"posx", -14}, {"fontcolor", "#808080"}, {"fontstyle", "italic"}};
    });
    const SkinFont& ownWeek = own.Calendar.Grid.WeekNumber.Font;
    EXPECT_EQ(ownWeek.X, -14);
    EXPECT_EQ(ownWeek.Y, own.Calendar.Grid.CellHeight / 2) << "what the skin leaves out keeps its default";
    EXPECT_EQ(ownWeek.Color, qRgba(128, 128, 128, 255));
    EXPECT_TRUE(ownWeek.Style.Italic);
}

// One strip picture, chosen by its width: the test builds the file name from the number, so a new
// row needs a matching picture in the fixture.
struct StripCase {
    const char* name;
    int width;
};

void PrintTo(const StripCase& row, std::ostream* out) {
    *out << row.name;
}

// SkinManagerTest already derives from testing::Test, so the parameter comes from
// WithParamInterface. TestWithParam would bring in a second Test base.
class ButtonStripTest : public SkinManagerTest, public ::testing::WithParamInterface<StripCase> {};

// The strips are red, green and blue thirds of 50 columns, with white columns beyond 150.
TEST_P(ButtonStripTest, SlicesThreeStatesOfAThirdEach) {
    // The lambda needs no capture because GetParam is static.
    const Skin skin = Load([](nlohmann::json& s) {
        s["calendar"]["buttons"][0]["text"] = "pictures/strip" + std::to_string(GetParam().width) + ".png";
    });
    const ButtonStyle& button = skin.Calendar.Buttons[0];
    // Widths of 150, 151 and 152 all give 50 columns a state, as the division drops the remainder;
    // the one or two spare columns at the right belong to no state.
    for (const QImage* state : {&button.Normal, &button.Hover, &button.Pressed}) {
        EXPECT_EQ(state->size(), QSize(50, 10));
    }
    // The first and last columns of each state are read because a cut that is off by one column
    // would show the neighbour's colour there, or white at the end of the last state.
    EXPECT_EQ(button.Normal.pixel(0, 0), qRgba(255, 0, 0, 255));
    EXPECT_EQ(button.Normal.pixel(49, 9), qRgba(255, 0, 0, 255));
    EXPECT_EQ(button.Hover.pixel(0, 0), qRgba(0, 255, 0, 255));
    EXPECT_EQ(button.Hover.pixel(49, 9), qRgba(0, 255, 0, 255));
    EXPECT_EQ(button.Pressed.pixel(0, 0), qRgba(0, 0, 255, 255));
    EXPECT_EQ(button.Pressed.pixel(49, 9), qRgba(0, 0, 255, 255));
}

INSTANTIATE_TEST_SUITE_P(Widths, ButtonStripTest,
                         ::testing::Values(StripCase{"Exact", 150}, StripCase{"OneSpare", 151},
                                           StripCase{"TwoSpare", 152}),
                         [](const ::testing::TestParamInfo<StripCase>& info) { return std::string(info.param.name); });

// A third of 2 columns is 0 in integer division, and a QImage without columns is a null image. The
// pixels are left unset, since only the size matters.
TEST(ButtonStripSlicing, StripNarrowerThanThreeGivesEmptyStates) {
    const QImage strip(2, 5, QImage::Format_ARGB32_Premultiplied);
    const ButtonStates states = SliceButtonStrip(strip);
    EXPECT_TRUE(states.Normal.isNull());
    EXPECT_TRUE(states.Hover.isNull());
    EXPECT_TRUE(states.Pressed.isNull());
}

// A change to the "skinformat" member that must make the loader refuse the skin.
struct FormatCase {
    const char* name;
    Edit edit;
};

void PrintTo(const FormatCase& row, std::ostream* out) {
    *out << row.name;
}

class SkinFormatTest : public SkinManagerTest, public ::testing::WithParamInterface<FormatCase> {};

// The value is compared as exact text. "1.00" and " 1.0" are refused although they mean the same
// number, and so is the JSON number 1.0, which dump writes without quotes. A missing member gives
// the same message, so one expectation serves all rows.
TEST_P(SkinFormatTest, OnlyExactlyOnePointZeroLoads) {
    EXPECT_THAT(LoadError(GetParam().edit), ::testing::HasSubstr("is not of skinformat \"1.0\""));
}

INSTANTIATE_TEST_SUITE_P(
    Values, SkinFormatTest,
    ::testing::Values(FormatCase{"TrailingZero", [](nlohmann::json& s) { s["skinformat"] = "1.00"; }},
                      FormatCase{"LeadingBlank", [](nlohmann::json& s) { s["skinformat"] = " 1.0"; }},
                      FormatCase{"Number", [](nlohmann::json& s) { s["skinformat"] = 1.0; }},
                      FormatCase{"Missing", [](nlohmann::json& s) { s.erase("skinformat"); }}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// One way to spoil the fixture skin, with the text its refusal must contain. Each edit breaks a
// single thing, so the message can only come from that.
struct FailureCase {
    const char* name;
    Edit edit;
    std::string message; // a part of the error message that names what failed
};

void PrintTo(const FailureCase& row, std::ostream* out) {
    *out << row.name;
}

class SkinFailureTest : public SkinManagerTest, public ::testing::WithParamInterface<FailureCase> {};

// Required members differ by place. A hint header without "image" is reported as a missing member,
// while a hint body without it, or a background that is a number, is reported as an empty picture
// name.
TEST_P(SkinFailureTest, FailsNamingWhatFailed) {
    EXPECT_THAT(LoadError(GetParam().edit), HasSubstr(GetParam().message));
}

// Works on the first textout record, which is why the rows using it expect "calendar.textout[0]"
// in the message.
void EraseFromTextRecord(nlohmann::json& skin, const char* key) {
    skin["calendar"]["textout"][0].erase(key);
}

// The expected texts show how a place is named: members joined by dots, array elements by an index
// from 0, and the top level as "the root". A missing member is reported at the object that should
// hold it, as in "calendar.textout[0]: member "fontsize" is missing", but a bad value at the
// member itself, as in "calendar.textout[0].fontsize". The value 1e12 is a number, yet too large
// for a 32-bit int, so it is refused and not cut down.
INSTANTIATE_TEST_SUITE_P(
    Cases, SkinFailureTest,
    ::testing::Values(
        FailureCase{"TextRecordWithoutColour", [](nlohmann::json& s) { EraseFromTextRecord(s, "fontcolor"); },
                    "calendar.textout[0]: member \"fontcolor\" is missing"},
        FailureCase{"TextRecordWithoutSize", [](nlohmann::json& s) { EraseFromTextRecord(s, "fontsize"); },
                    "calendar.textout[0]: member \"fontsize\" is missing"},
        FailureCase{"TextRecordWithoutName", [](nlohmann::json& s) { EraseFromTextRecord(s, "fontname"); },
                    "calendar.textout[0]: member \"fontname\" is missing"},
        FailureCase{"TextRecordWithoutAlign", [](nlohmann::json& s) { EraseFromTextRecord(s, "align"); },
                    "calendar.textout[0]: member \"align\" is missing"},
        FailureCase{"TextRecordWithoutStyle", [](nlohmann::json& s) { EraseFromTextRecord(s, "fontstyle"); },
                    "calendar.textout[0]: member \"fontstyle\" is missing"},
        FailureCase{"TileTextRecordWithoutColour",
                    [](nlohmann::json& s) { s["calendar"]["grid"]["maintile"]["text"][0].erase("fontcolor"); },
                    "calendar.grid.maintile.text[0]: member \"fontcolor\" is missing"},
        FailureCase{"SizeNotANumber", [](nlohmann::json& s) { s["calendar"]["textout"][0]["fontsize"] = "big"; },
                    "calendar.textout[0].fontsize: \"big\" cannot be read as an integer"},
        FailureCase{"SizeOutOfRange", [](nlohmann::json& s) { s["calendar"]["textout"][0]["fontsize"] = 1e12; },
                    "calendar.textout[0].fontsize"},
        FailureCase{"ColourNotText", [](nlohmann::json& s) { s["calendar"]["textout"][0]["fontcolor"] = {1}; },
                    "calendar.textout[0].fontcolor: a JSON array cannot be read as text"},
        FailureCase{"ButtonWithoutLeft", [](nlohmann::json& s) { s["calendar"]["buttons"][1].erase("left"); },
                    "calendar.buttons[1]: member \"left\" is missing"},
        FailureCase{"ButtonWithoutAction", [](nlohmann::json& s) { s["calendar"]["buttons"][1].erase("action"); },
                    "calendar.buttons[1]: member \"action\" is missing"},
        FailureCase{"ButtonNotAnObject", [](nlohmann::json& s) { s["calendar"]["buttons"][2] = "button"; },
                    "calendar.buttons[2] is not a JSON object"},
        FailureCase{"WithoutGrid", [](nlohmann::json& s) { s["calendar"].erase("grid"); },
                    "calendar: object \"grid\" is missing"},
        FailureCase{"GridNotAnObject", [](nlohmann::json& s) { s["calendar"]["grid"] = 3; },
                    "calendar.grid is not a JSON object"},
        FailureCase{"WithoutButtons", [](nlohmann::json& s) { s["calendar"].erase("buttons"); },
                    "calendar: array \"buttons\" is missing"},
        FailureCase{"TextoutNotAnArray", [](nlohmann::json& s) { s["calendar"]["textout"] = nlohmann::json::object(); },
                    "calendar.textout is not a JSON array"},
        FailureCase{"WithoutNotificationWindow", [](nlohmann::json& s) { s.erase("notificationwindow"); },
                    "the root: object \"notificationwindow\" is missing"},
        FailureCase{"HintBandWithoutText", [](nlohmann::json& s) { s["calendar"]["hint"]["header"].erase("text"); },
                    "calendar.hint.header: object \"text\" is missing"},
        FailureCase{"ListFontWithoutAlign",
                    [](nlohmann::json& s) { s["calendar"]["eventlist"]["summaryfont"].erase("Align"); },
                    "calendar.eventlist.summaryfont: member \"Align\" is missing"},
        FailureCase{"NotificationFontWithoutAlign",
                    [](nlohmann::json& s) { s["notificationwindow"]["timefont"].erase("Align"); },
                    "notificationwindow.timefont: member \"Align\" is missing"},
        FailureCase{"HeaderImageMissing", [](nlohmann::json& s) { s["calendar"]["hint"]["header"].erase("image"); },
                    "calendar.hint.header: member \"image\" is missing"},
        FailureCase{"BodyImageMissing", [](nlohmann::json& s) { s["calendar"]["hint"]["body"].erase("image"); },
                    "calendar.hint.body.image: the picture name is empty"},
        FailureCase{"BackgroundNameNotText", [](nlohmann::json& s) { s["calendar"]["background"] = 5; },
                    "calendar.background: the picture name is empty"},
        FailureCase{"PictureFileMissing", [](nlohmann::json& s) { s["calendar"]["background"] = "nothing.png"; },
                    "calendar.background: picture \""},
        FailureCase{"PictureIsAFolder", [](nlohmann::json& s) { s["calendar"]["background"] = "pictures"; },
                    "calendar.background: picture \""},
        FailureCase{"PictureNotAnImage",
                    [](nlohmann::json& s) { s["tray"]["calendar"]["image"] = "pictures/notapicture.png"; },
                    "pictures/notapicture.png\": it is not a PNG, BMP, JPEG, GIF, ICO, TIFF or PNM picture"},
        FailureCase{"PictureEmptyFile",
                    [](nlohmann::json& s) { s["calendar"]["grid"]["event"]["image"] = "pictures/empty.png"; },
                    "calendar.grid.event.image: cannot read picture \""},
        FailureCase{"RootNotAnObject", [](nlohmann::json& s) { s = nlohmann::json::array({1, 2}); },
                    "the root is not a JSON object"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// What nothing draws is not read: a skin may carry it or leave it out.
TEST_F(SkinManagerTest, PartsNothingDrawsAreOptional) {
    // The footer may lose its "text", whereas the header may not: the HintBandWithoutText case
    // expects an error for that. Keep the two in step when a part starts or stops being drawn.
    const Skin skin = Load([](nlohmann::json& s) {
        s["calendar"].erase("clock");
        s["calendar"]["grid"].erase("eventbar");
        s["calendar"]["grid"].erase("task");
        s["calendar"]["grid"]["selectedtile"].erase("text");
        s["calendar"]["hint"]["footer"].erase("text");
    });
    EXPECT_EQ(skin.Calendar.Buttons.size(), 3u);
    EXPECT_EQ(skin.Calendar.Grid.SelectedTile.size(), QSize(4, 3));
    EXPECT_EQ(skin.Calendar.Hint.FooterImage.size(), QSize(20, 16));
}

// Position members are optional, so a value of the wrong type falls back to 0 like a missing one.
// A required integer is read more freely: the fixture's button gives its left as the text "5" and
// gets 5.
TEST_F(SkinManagerTest, TextRecordWithoutTextOrPositionLoadsEmptyAtOrigin) {
    const Skin skin = Load([](nlohmann::json& s) {
        auto& record = s["calendar"]["textout"][0];
        record.erase("text");
        record["posx"] = "12"; // text where a number is expected gives the default
        record.erase("posy");
    });
    const TextStyle& record = skin.Calendar.TextOut[0];
    EXPECT_EQ(record.Text, "");
    EXPECT_EQ(record.Font.X, 0);
    EXPECT_EQ(record.Font.Y, 0);
}

// The counterpart of reading the text "5" as an integer: the JSON number 12 becomes the font name
// "12". Arrays are still refused, as the ColourNotText case shows.
TEST_F(SkinManagerTest, RequiredTextAcceptsANumber) {
    const Skin skin = Load([](nlohmann::json& s) { s["calendar"]["textout"][0]["fontname"] = 12; });
    EXPECT_EQ(skin.Calendar.TextOut[0].Font.Name, "12");
}

// One value goes up and one goes down, 2.6 to 3 and 13.4 to 13. Cutting off the fraction would
// fail the first, and rounding up would fail the second.
TEST_F(SkinManagerTest, FractionalNumbersRoundToTheNearestInteger) {
    const Skin skin = Load([](nlohmann::json& s) {
        s["calendar"]["grid"]["left"] = 2.6;
        s["calendar"]["textout"][0]["fontsize"] = 13.4;
    });
    EXPECT_EQ(skin.Calendar.Grid.Left, 3);
    EXPECT_EQ(skin.Calendar.TextOut[0].Font.Size, 13);
}

// Being empty differs from being absent: without the "buttons" member the load fails, but with an
// array of no elements it gives an empty vector.
TEST_F(SkinManagerTest, EmptyArraysLoad) {
    const Skin skin = Load([](nlohmann::json& s) {
        s["calendar"]["buttons"] = nlohmann::json::array();
        s["calendar"]["textout"] = nlohmann::json::array();
    });
    EXPECT_TRUE(skin.Calendar.Buttons.empty());
    EXPECT_TRUE(skin.Calendar.TextOut.empty());
}

// The 4 x 3 size proves that the named tile was read, since the fixture's own background is 30 x
// 40.
TEST_F(SkinManagerTest, PicturesMayLieInSubfoldersOfTheSkinFolder) {
    const Skin skin = Load([](nlohmann::json& s) { s["calendar"]["background"] = "pictures/tile.png"; });
    EXPECT_EQ(skin.Calendar.Background.size(), QSize(4, 3));
}

// A double-size picture beside the fixture's 30 x 40 background, and the screen's ratio.
struct DoublePictureRow {
    const char* name;
    qreal deviceRatio;
    QSize doubleSize; // empty: no double-size picture
    // Not looked at in a row with an error, because the test returns before any ratio is compared.
    qreal expectedRatio;
    const char* error; // nullptr: the skin loads
};

void PrintTo(const DoublePictureRow& row, std::ostream* out) {
    *out << row.name;
}

class DoublePictureTest : public SkinManagerTest, public testing::WithParamInterface<DoublePictureRow> {};

TEST_P(DoublePictureTest, IsTakenAboveRatioOne) {
    const DoublePictureRow& row = GetParam();
    const std::filesystem::path doubled = folder_.Path() / "pictures" / "background@2x.png";
    // The file has to exist before the skin is loaded. QSize() is invalid and counts as empty, so
    // that row writes no second picture.
    if (!row.doubleSize.isEmpty()) {
        QImage picture(row.doubleSize, QImage::Format_ARGB32_Premultiplied);
        // A red of 200 marks the double-size picture; the fixture's own background has a much
        // lower red in its first pixel.
        picture.fill(QColor(200, 10, 10));
        ASSERT_TRUE(picture.save(QString::fromStdString(doubled.string()), "PNG"));
    }
    const std::string file = WriteSkin([](nlohmann::json&) {});
    if (row.error != nullptr) {
        // LoadErrorOf does not fit here, as it takes no device ratio, so the catch is written out.
        // The message must name the double-size file and not the single one.
        try {
            const Skin skin(file, row.deviceRatio);
            ADD_FAILURE() << "the skin loaded";
        } catch (const SkinError& error) {
            EXPECT_THAT(error.what(), testing::AllOf(HasSubstr(doubled.string()), HasSubstr(row.error)));
        }
        return;
    }
    const Skin skin(file, row.deviceRatio);
    const QImage& background = skin.Calendar.Background;
    EXPECT_EQ(background.devicePixelRatio(), row.expectedRatio);
    // With the double picture the pixels are 60 x 80 at ratio 2, and LogicalSize divides that back
    // to 30 x 40. With the single one both sizes are 30 x 40.
    EXPECT_EQ(background.size(), QSize(30, 40) * row.expectedRatio);
    EXPECT_EQ(LogicalSize(background), QSize(30, 40)) << "the window's layout stays";
    // Compares two truth values, so it checks both directions: the marked picture is used when the
    // expected ratio is 2, and is not used otherwise.
    EXPECT_EQ(qRed(background.pixel(0, 0)) == 200, row.expectedRatio == 2);
}

// At 1.5 the double picture is taken whole and keeps its own ratio of 2, not the screen's. Without
// a double picture a screen at 2 gets the single one at ratio 1. The size has to be exact: 61 x 80
// is refused where 60 x 80 is twice 30 x 40.
INSTANTIATE_TEST_SUITE_P(
    Rows, DoublePictureTest,
    testing::Values(DoublePictureRow{"RatioOneKeepsTheSinglePicture", 1, QSize(60, 80), 1, nullptr},
                    DoublePictureRow{"RatioOneAndAHalfTakesTheDouble", 1.5, QSize(60, 80), 2, nullptr},
                    DoublePictureRow{"RatioTwoTakesTheDouble", 2, QSize(60, 80), 2, nullptr},
                    DoublePictureRow{"NoDoublePictureScalesTheSingle", 2, QSize(), 1, nullptr},
                    DoublePictureRow{"ADoubleOfTheWrongSizeIsRefused", 2, QSize(61, 80), 0,
                                     "is 61x80, not twice the 30x40"}),
    [](const auto& info) { return std::string(info.param.name); });

// A picture is read in the format its bytes show, whatever its name says.
TEST_F(SkinManagerTest, PicturesOfEveryReadFormatLoad) {
    // Each turn overwrites background.png with another format, so the name stays wrong on purpose
    // and only the content can lead the loader to the right reader.
    for (const char* format : {"BMP", "JPEG", "ICO", "TIFF", "PPM", "PGM", "PBM"}) {
        QImage picture(30, 40, QImage::Format_RGB32);
        picture.fill(QColor(200, 200, 200));
        // Stops if Qt cannot write the format; otherwise the load below would be tested on a file
        // that was not properly written.
        ASSERT_TRUE(
            picture.save(QString::fromStdString((folder_.Path() / "pictures" / "background.png").string()), format))
            << format;
        EXPECT_EQ(Load().Calendar.Background.size(), QSize(30, 40)) << format;
    }
}

TEST(SkinManagerFiles, MissingFileAndBrokenJsonNameTheFile) {
    // A bare folder is enough: both loads fail on skin.json itself, before a picture is needed.
    const test::TempDir folder;
    const std::string missing = (folder.Path() / "missing.json").string();
    EXPECT_THAT(LoadErrorOf(missing), HasSubstr("cannot open skin file \"" + missing + "\""));
    // The text ends after a comma with the object still open, so parsing fails although
    // "skinformat" is right.
    const std::string broken = folder.Write("skin.json", "{\"skinformat\": \"1.0\",").string();
    EXPECT_THAT(LoadErrorOf(broken), HasSubstr("skin file \"" + broken + "\" is not valid JSON"));
}

// skin.json that is no usable file: refused with an error naming it, without blocking or reading without end.
struct OddSkinFileRow {
    const char* name;
    // Creates the odd file inside the given folder and returns the path to load. The folder
    // belongs to the test and has to outlive the load.
    std::function<std::filesystem::path(const test::TempDir&)> make;
    const char* error;
};

void PrintTo(const OddSkinFileRow& row, std::ostream* out) {
    *out << row.name;
}

class OddSkinFile : public testing::TestWithParam<OddSkinFileRow> {};

TEST_P(OddSkinFile, IsRefused) {
    const test::TempDir folder;
    const std::string file = GetParam().make(folder).string();
    // The message has to contain the path as it was passed in, so for the link it is the link's
    // path and not its target.
    EXPECT_THAT(LoadErrorOf(file), testing::AllOf(HasSubstr(file), HasSubstr(GetParam().error)));
}

const OddSkinFileRow kOddSkinFiles[] = {
    {"Fifo",
     [](const test::TempDir& folder) {
         const std::filesystem::path fifo = folder.Path() / "skin.json";
         // Opening a FIFO for reading normally waits until someone opens it for writing. Nobody
         // does here, so a loader that opened it that way before checking its type would hang the
         // test.
         mkfifo(fifo.c_str(), 0600);
         return fifo;
     },
     "not a regular file"},
    {"LinkToDevZero",
     [](const test::TempDir& folder) {
         // The link leads to a device that gives zero bytes without end, so reading up to the end
         // of the file would never finish. The type that counts is that of the target.
         std::filesystem::create_symlink("/dev/zero", folder.Path() / "skin.json");
         return folder.Path() / "skin.json";
     },
     "not a regular file"},
    {"NestedTooDeeply",
     [](const test::TempDir& folder) {
         // The brackets balance and the format is "1.0", so the depth is the only fault. At 100000
         // levels it is far above the limit of 256, and deep enough to make unbounded recursion
         // over it a risk to the stack.
         return folder.Write("skin.json", R"({"skinformat":"1.0","calendar":)" + std::string(100000, '[') +
                                              std::string(100000, ']') + "}");
     },
     "nests arrays and objects more than 256 levels deep"},
};

INSTANTIATE_TEST_SUITE_P(Rows, OddSkinFile, testing::ValuesIn(kOddSkinFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// The committed default skin is complete: every picture it names loads, at the sizes the layout was drawn for.
TEST(DefaultSkin, LoadsWithEveryPicture) {
    // No device ratio is passed, so the constructor's default applies and the sizes below are
    // those of the single pictures.
    const Skin skin(PELLMARA_DEFAULT_SKIN);
    EXPECT_EQ(skin.Calendar.Background.size(), QSize(300, 420));
    ASSERT_EQ(skin.Calendar.Buttons.size(), 4u);
    EXPECT_EQ(skin.Calendar.Buttons[0].Normal.size(), QSize(28, 28));
    // A day tile has to fill its cell exactly, so changing the cell size in the skin means
    // redrawing the tile.
    EXPECT_EQ(skin.Calendar.Grid.MainTile.size(), QSize(skin.Calendar.Grid.CellWidth, skin.Calendar.Grid.CellHeight));
    EXPECT_EQ(skin.Calendar.Hint.HeaderImage.height(), skin.Calendar.Hint.BodyImage.height());
    EXPECT_FALSE(skin.TrayImage.isNull());
    EXPECT_FALSE(skin.Notification.Image.isNull());
}

// WCAG relative luminance of an opaque colour.
double Luminance(QRgb colour) {
    // Undoes the sRGB curve for one channel: 0 to 255 is scaled to 0 to 1, then very dark values
    // follow a straight line and the others a power.
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so white gives 1 and black gives 0. Alpha is not read, which is why
    // translucent colours must go through Over first.
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) + 0.0722 * channel(qBlue(colour));
}

// The order of the arguments does not matter. Equal colours give 1, and black on white gives (1 +
// 0.05) / (0 + 0.05) = 21; the added 0.05 also keeps the divisor above zero.
double Contrast(QRgb a, QRgb b) {
    const double lighter = std::max(Luminance(a), Luminance(b));
    const double darker = std::min(Luminance(a), Luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

// Straight (not premultiplied) source over an opaque backdrop.
QRgb Over(QRgb top, QRgb below) {
    // For the colour (190, 190, 190, 170), alpha is 170 / 255, about 0.667. Over black each
    // channel becomes 127, and over white 212. The result is opaque, so it can serve as the
    // backdrop of the next layer.
    const double alpha = qAlpha(top) / 255.0;
    const auto mix = [&](int a, int b) { return static_cast<int>(std::lround(a * alpha + b * (1 - alpha))); };
    return qRgb(mix(qRed(top), qRed(below)), mix(qGreen(top), qGreen(below)), mix(qBlue(top), qBlue(below)));
}

struct SelectionContrastCase {
    const char* name;
    // A pointer to a member picks which text of the list is tested, so the same test body serves
    // the summary and the times.
    TextStyle EventListStyle::*record;
    QRgb desktop; // what shows through the translucent window
};

void PrintTo(const SelectionContrastCase& row, std::ostream* out) {
    *out << row.name;
}

class SelectionContrastTest : public testing::TestWithParam<SelectionContrastCase> {};

// The selected row of the default skin as the screen shows it: the desktop, the window's background, the list's
// background and the selection over each other, in the middle of the first row, against each text colour.
TEST_P(SelectionContrastTest, DefaultSkinSelectionIsReadable) {
    const Skin skin(PELLMARA_DEFAULT_SKIN);
    const EventListStyle& list = skin.Calendar.EventList;
    // A point relative to the list; the background lookup below adds the list's position in the
    // window. With the fixture's numbers, 12 wide and 6 high a row at (3, 20), it would be (6, 3)
    // in the list and (9, 23) in the window.
    const QPoint inList(list.Width / 2, list.NodeHeight / 2);
    QRgb shown = GetParam().desktop;
    // The layers are laid from the bottom up, and their order changes the result. pixel() gives
    // premultiplied values while Over multiplies by alpha itself, so without qUnpremultiply the
    // alpha would count twice and the layer would come out too dark.
    shown = Over(qUnpremultiply(skin.Calendar.Background.pixel(QPoint(list.PosX, list.PosY) + inList)), shown);
    shown = Over(qUnpremultiply(list.Background.pixel(inList)), shown);
    // The selection colour comes from the skin as a straight colour, not from a picture, so it is
    // not converted.
    shown = Over(list.SelectionColor, shown);
    const QRgb text = (list.*(GetParam().record)).Font.Color;
    // 4.5 is the WCAG minimum for text of normal size. On failure both colours are printed in
    // hexadecimal, alpha first.
    EXPECT_GE(Contrast(text, shown), 4.5) << std::hex << text << " on " << shown;
}

// Black and white are the two extremes of a desktop. Every other one gives a shown colour whose
// channels lie between those two results.
INSTANTIATE_TEST_SUITE_P(
    TextOnSelection, SelectionContrastTest,
    testing::Values(SelectionContrastCase{"SummaryOverBlack", &EventListStyle::Summary, qRgb(0, 0, 0)},
                    SelectionContrastCase{"SummaryOverWhite", &EventListStyle::Summary, qRgb(255, 255, 255)},
                    SelectionContrastCase{"TimesOverBlack", &EventListStyle::DateTime, qRgb(0, 0, 0)},
                    SelectionContrastCase{"TimesOverWhite", &EventListStyle::DateTime, qRgb(255, 255, 255)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DefaultSkin, SummaryBoxFitsTheListPicture) {
    const Skin skin(PELLMARA_DEFAULT_SKIN);
    const SkinFont& summary = skin.Calendar.EventList.Summary.Font;
    // X counts from the left edge of the list, so the sum is the right edge of the summary's box;
    // ending exactly at the list's edge is allowed.
    EXPECT_LE(summary.X + summary.Width, skin.Calendar.EventList.Width);
}

} // namespace
} // namespace pellmara
