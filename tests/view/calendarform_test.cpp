/*
 * Drives a real CalendarWindow with clicks, keys, activation changes and accessibility queries,
 * and checks the pictures it paints, its event list, its hint and its day menu. The main fixture
 * builds one window with its settings, skin and translations and a clock stopped at noon on 15 May
 * 2024, so the tests can name cells and dates outright. A typical test puts occurrences into the
 * grid, then paints, clicks or sends a key, and reads pixels or list rows back; the list follows
 * the selected day, so events go in before the click that selects it. The drawing's sharpness at
 * several screen ratios and the placement beside a taskbar or tray icon are checked by
 * parameterised tests, the placement ones without a window.
 */
#include "fakes/manual_main_loop.h"
#include "settings/settings_fixture.h"
#include "settings/translations.h"
#include "view/calendarwindow.h"
#include "view/skinpicture.h"
#include "view/taskbar.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>

namespace pellmara {
namespace {

namespace fs = std::filesystem;

// Wednesday 15 May 2024, 12:00. Monday-first, May's grid starts on Monday 29 April.
const TDateTime kNow = EncodeDateTime(2024, 5, 15, 12, 0, 0);

// Files the occurrence under the calendar "work"; a test that needs another calendar changes
// calendarid afterwards. Times are fractions of a day: 0.375 is 9:00, 0.4375 is 10:30 and 0.5 is
// noon.
Occurrence Event(const std::string& id, TDateTime day, TDateTime start, TDateTime end) {
    return Occurrence{id, "work", day, start, end, "About " + id};
}

// The members are built before the constructor's body runs, so the settings file is written after
// the store and the window exist but before ApplySkin. FirstDay 0 goes with the Monday-first grid
// that the tests' columns count on.
class CalendarFormTest : public SettingsTest {
protected:
    CalendarFormTest() {
        WriteSettings(R"({"controlsettings":{"FirstDay":0,"Transparency":100},"calendars":[]})");
        form_.ApplySkin();
    }

    // Pixel positions are worked out from the skin's own measures, so a test keeps pointing at the
    // same part of a cell when the skin's sizes change.
    const GridStyle& GridSkin() const { return skin_.Calendar.Grid; }
    // The middle of a cell, relative to the grid.
    QPoint CellCentre(int column, int row) const {
        // Columns and rows count from 0. While May 2024 is shown, a cell is the day 7 * row +
        // column days after 29 April: cell (1, 2) is 15 days on, which is 14 May.
        return {column * GridSkin().CellWidth + GridSkin().CellWidth / 2,
                row * GridSkin().CellHeight + GridSkin().CellHeight / 2};
    }
    // Here x and y count from the cell's top left corner. They index the image's own pixels
    // without applying a ratio, so the result is the intended spot where one window unit is one
    // device pixel.
    QRgb GridPixel(int column, int row, int x, int y) const {
        return form_.GridImage().pixel(column * GridSkin().CellWidth + x, row * GridSkin().CellHeight + y);
    }

    // The order of these members matters: C++ builds them as declared and destroys them in
    // reverse. The translations take the settings, and the window takes all the others, so it has
    // to come last and go first.
    SettingsStore settings_{Locations()};
    Translations localization_{settings_};
    // Time stands still until a test calls Set, so today remains 15 May and no test depends on how
    // long it runs.
    test::SettableClock clock_{kNow};
    Skin skin_{PELLMARA_DEFAULT_SKIN, qGuiApp->devicePixelRatio()};
    CalendarWindow form_{skin_, settings_.Common(), localization_, clock_};
};

// Checks single pixels where the marker and the selection ring must or must not show, first in the
// grid's picture and then at the matching place in the window's picture.
TEST_F(CalendarFormTest, GridShowsMarkersOnDaysWithEventsAndTheSelectedTile) {
    EXPECT_EQ(form_.GridImage().size(), QSize(7 * GridSkin().CellWidth, 6 * GridSkin().CellHeight));
    form_.Grid().AddEvent(Event("a", EncodeDate(2024, 5, 14), 0.375, 0.4375)); // column 1, row 2
    form_.Grid().SetSelectedDate(EncodeDate(2024, 5, 20));                     // column 0, row 3
    // The window is not shown here, so the test paints by hand; the pixels below are read from the
    // pictures this call leaves.
    form_.FormPaint();

    // The default skin's marker is an amber dot low in the middle of the cell.
    const QRgb marker = GridPixel(1, 2, GridSkin().CellWidth / 2, GridSkin().CellHeight - 6);
    EXPECT_GT(qRed(marker), 200);
    EXPECT_LT(qBlue(marker), 120);
    // The next cell is today, 15 May, which has no event. The same spot there must lack the
    // marker's strong red, which shows that the amber belongs to the event and not to the cell.
    const QRgb noMarker = GridPixel(2, 2, GridSkin().CellWidth / 2, GridSkin().CellHeight - 6);
    EXPECT_LT(qRed(noMarker), 100);

    // The selected tile is a light ring: its left edge shows on the selected cell only.
    EXPECT_GT(qAlpha(GridPixel(0, 3, 3, 15)), 150);
    // Cell (0, 4) is 27 May, one row below the selected day, read at the same offset within the
    // cell.
    EXPECT_LT(qAlpha(GridPixel(0, 4, 3, 15)), 60);

    // The window picture holds the grid at the skin's grid position.
    EXPECT_EQ(form_.Buffer.size(), skin_.Calendar.Background.size());
    // The same pixel as the marker above, moved by the grid's position: one whole cell and a half
    // across for column 1, two whole cells down for row 2.
    EXPECT_EQ(qRed(form_.Buffer.pixel(GridSkin().Left + GridSkin().CellWidth + GridSkin().CellWidth / 2,
                                      GridSkin().Top + 2 * GridSkin().CellHeight + GridSkin().CellHeight - 6)),
              qRed(marker));

    // Moving the selection leaves no ring behind on a cell whose tile is empty.
    form_.Grid().SetSelectedDate(EncodeDate(2024, 5, 14));
    form_.FormPaint();
    EXPECT_LT(qAlpha(GridPixel(0, 3, 3, 15)), 60);
}

// A day's marker shows a dot per calendar, in the order of the day's list, at most three; list rows show theirs.
TEST_F(CalendarFormTest, DaysAndRowsShowTheirCalendarsColours) {
    // The calendar "plain" is left out on purpose, so its rows and its dot show the fallback
    // colour.
    form_.Grid().CalendarColors = {{"red", "#D50000"}, {"green", "#0B8043"}, {"blue", "#039BE5"}};
    const TDateTime day = EncodeDate(2024, 5, 14); // column 1, row 2
    // Builds a one-hour event whose id joins calendar and hour, such as "red9" and "red13", so two
    // events of one calendar stay distinct.
    const auto event = [&](const std::string& calendar, int hour) {
        return Occurrence{calendar + std::to_string(hour), calendar, day, EncodeTime(hour, 0, 0),
                          EncodeTime(hour + 1, 0, 0),      calendar};
    };
    // The events go in out of time order, and a second one at 9:00 follows last. The rows expected
    // below therefore prove sorting by start, and that the tie at 9:00 is not settled by the order
    // of adding: plain comes before red.
    for (const Occurrence& added :
         {event("blue", 11), event("red", 9), event("green", 10), event("plain", 12), event("red", 13)}) {
        form_.Grid().AddEvent(added);
    }
    form_.Grid().AddEvent(event("plain", 9));
    form_.FormPaint();

    // The distance from one dot's centre to the next. With three dots the middle one sits at the
    // cell's centre and the others one step to either side.
    const int step = GridSkin().DotSize + GridSkin().DotSpacing;
    ASSERT_GT(GridSkin().DotSize, 0) << "the default skin draws the dots";
    const auto dotAt = [&](int column, int offset) {
        return QColor(GridPixel(column, 2, GridSkin().CellWidth / 2 + offset, GridSkin().DotTop));
    };
    // Selecting the day fills the list, whose row colours then serve as the expected colours of
    // the dots.
    form_.GridAreaClick(CellCentre(1, 2));
    ASSERT_EQ(form_.ListView().RowCount(), 6);
    std::vector<QColor> rows; // 9:00 plain, 9:00 red, 10:00 green, 11:00 blue, 12:00 plain, 13:00 red
    for (int row = 0; row < form_.ListView().RowCount(); ++row) {
        rows.push_back(QColor::fromRgba(form_.ListView().Item(row).Color));
    }
    const QColor amber = QColor::fromRgba(skin_.Calendar.EventList.DotColor);
    EXPECT_EQ(rows[0], amber) << "a calendar without a colour takes the skin's";
    EXPECT_EQ(rows[4], amber);
    // Both rows belong to the calendar "red", at 13:00 and at 9:00, so one calendar gives one
    // colour wherever it stands in the list.
    EXPECT_EQ(rows[5], rows[1]);
    // Hue is compared, not the exact colour, which leaves lightness and saturation free to differ
    // from the setting. #0B8043 has a hue of about 149, within 8 of 145.
    for (const auto& [row, hue] : {std::pair{1, 0}, std::pair{2, 145}, std::pair{3, 199}}) {
        EXPECT_NEAR(rows[row].hue(), hue, 8) << "row " << row << " keeps its calendar's hue";
    }
    // The marker: the first three calendars of the list, plain, red and green, in the colours of their rows.
    EXPECT_EQ(dotAt(1, -step), amber);
    EXPECT_EQ(dotAt(1, 0), rows[1]);
    EXPECT_EQ(dotAt(1, step), rows[2]);
    // Blue is the fourth calendar of the day, first met at 11:00, so its colour must not appear
    // where a fourth dot would lie. The later plain and red events repeat calendars that already
    // have a dot.
    EXPECT_NE(dotAt(1, 2 * step), rows[3]) << "no fourth dot";
}

// A dot keeps its edge on today's blue tile: a light ring lies around it, where the tile would show otherwise.
TEST_F(CalendarFormTest, ADotOnTodaysTileHasALightRing) {
    form_.Grid().CalendarColors = {{"blue", "#039BE5"}};
    // kNow is noon, so the time is dropped to get the day itself. 15 May is 16 days after 29
    // April, and 16 = 2 * 7 + 2.
    const TDateTime today = DateOf(kNow); // column 2, row 2
    form_.Grid().AddEvent(Occurrence{"standup", "blue", today, EncodeTime(9, 0, 0), EncodeTime(10, 0, 0), "blue"});
    form_.FormPaint();
    const int middle = GridSkin().CellWidth / 2;
    // The integer division rounds half the dot's size up, so the offset clears the dot for odd and
    // even sizes alike: sizes 5 and 6 both give 3.
    const int edge = (GridSkin().DotSize + 1) / 2; // the first pixel beyond the dot's own colour
    // How near white a pixel is: its weakest channel.
    const auto whiteness = [&](int x) {
        const QRgb pixel = GridPixel(2, 2, middle + x, GridSkin().DotTop);
        // Pure white gives 255, while a saturated colour gives little: #039BE5 as written has
        // channels 3, 155 and 229 and so gives 3. That makes a light ring stand out from a blue
        // tile and a blue dot by one number.
        return std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    };
    // Four pixels beyond the ring the tile shows again. The margin of 40 asks for a clear
    // difference, not one that smoothing at the edge could produce.
    EXPECT_GT(whiteness(edge), whiteness(edge + 4) + 40) << "the ring stands out from the tile";
    EXPECT_GT(whiteness(edge), whiteness(0) + 40) << "and from the dot";
}

// Week numbers stand left of the rows, in the band the default skin keeps for them, only while the option is on.
TEST_F(CalendarFormTest, WeekNumbersShowBesideEachRowOnlyWhenChosen) {
    const GridStyle& grid = GridSkin();
    // The number's X is an offset from the grid's left edge, so a negative value puts it outside
    // the cells. Both assertions check what the bands below rely on, and stop the test if another
    // skin breaks it.
    ASSERT_LT(grid.WeekNumber.Font.X, 0) << "the default skin puts them left of the grid";
    ASSERT_GE(grid.Left + grid.WeekNumber.Font.X - 6, 0) << "and keeps room for them";
    // The band beside each row, as a picture of its own.
    const auto bands = [&] {
        std::vector<QImage> pictures;
        const qreal ratio = form_.Buffer.devicePixelRatio();
        for (int row = 0; row < MonthGrid::kRows; ++row) {
            // The band is 16 units wide with the number's X in its middle. It may begin up to 2
            // units left of the picture, where QImage::copy fills in transparent pixels.
            const QRect band(grid.Left + grid.WeekNumber.Font.X - 8, grid.Top + row * grid.CellHeight, 16,
                             grid.CellHeight);
            // QImage::copy counts device pixels while the band is in window units, so both corner
            // and size are multiplied by the ratio: at 1.5 the 16 units become 24 pixels.
            pictures.push_back(form_.Buffer.copy(QRectF(band.topLeft() * ratio, band.size() * ratio).toRect()));
        }
        return pictures;
    };
    form_.FormPaint();
    // The pictures with the option off are the baseline twice: each row must differ from them with
    // the option on, and match them exactly once it is off again.
    const std::vector<QImage> off = bands();
    settings_.Common().SetShowWeekNumbers(true);
    form_.FormPaint();
    const std::vector<QImage> on = bands();
    for (int row = 0; row < MonthGrid::kRows; ++row) {
        EXPECT_NE(on[row], off[row]) << "row " << row << " shows its number";
        // The remainder makes the last row compare with the first. The six rows are six different
        // weeks, so a number drawn the same in neighbouring rows would show up here.
        EXPECT_NE(on[row], on[(row + 1) % MonthGrid::kRows]) << "row " << row << " differs from the next";
    }
    settings_.Common().SetShowWeekNumbers(false);
    form_.FormPaint();
    EXPECT_EQ(bands(), off);
}

// The later event is added first, so the expected order can come from the start times alone. The
// second click goes to 16 May, which has no events, and must leave no rows of the day before.
TEST_F(CalendarFormTest, ClickingADayFillsTheListInTimeOrderAndAnEmptyDayEmptiesIt) {
    form_.Grid().AddEvent(Event("second", EncodeDate(2024, 5, 14), 0.5, 0.55));
    form_.Grid().AddEvent(Event("first", EncodeDate(2024, 5, 14), 0.375, 0.4375));
    form_.GridAreaClick(CellCentre(1, 2));
    ASSERT_EQ(form_.ListView().RowCount(), 2);
    EXPECT_EQ(form_.ListView().Item(0).EventId, "first");
    EXPECT_EQ(form_.ListView().Item(1).Summary, "About second");
    EXPECT_EQ(form_.Grid().SelectedDate(), EncodeDate(2024, 5, 14));
    // The caption of the selected day is the last of the grid's texts; a text added after it would
    // break this line.
    EXPECT_EQ(form_.Grid().Texts().back().Text, "14 MAY 2024");

    form_.GridAreaClick(CellCentre(3, 2));
    EXPECT_EQ(form_.ListView().RowCount(), 0);
    EXPECT_EQ(form_.Grid().SelectedDate(), EncodeDate(2024, 5, 16));
}

// Focusing a row opens the hint, focusing another one changes what it says, and the pointer
// leaving the days closes it. The test asks for Hint() again after each step and keeps no pointer,
// so the window may replace the object.
TEST_F(CalendarFormTest, ListSelectionOpensOneHintWithTheTimes) {
    form_.Grid().AddEvent(Event("a", EncodeDate(2024, 5, 14), EncodeTime(9, 0, 0), EncodeTime(10, 30, 0)));
    form_.Grid().AddEvent(Event("b", EncodeDate(2024, 5, 14), EncodeTime(13, 5, 0), EncodeTime(14, 0, 0)));
    form_.GridAreaClick(CellCentre(1, 2));
    form_.ListView().SetFocusedRow(0);
    ASSERT_NE(form_.Hint(), nullptr);
    EXPECT_EQ(form_.Hint()->Caption, "09:00 - 10:30");
    EXPECT_EQ(form_.Hint()->Lines, std::vector<std::string>{"About a"});
    EXPECT_TRUE(form_.Hint()->AutoHide);
    EXPECT_EQ(form_.Hint()->HideInterval, 5000);

    form_.ListView().SetFocusedRow(1);
    ASSERT_NE(form_.Hint(), nullptr);
    EXPECT_EQ(form_.Hint()->Caption, "13:05 - 14:00");

    // The event is sent straight to the grid area and handled before sendEvent returns, so the
    // test needs neither a real pointer nor a wait.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&form_.GridArea(), &leave);
    EXPECT_EQ(form_.Hint(), nullptr);
}

// The handler must receive the occurrence's calendar, id and original start together with the
// date. The original start tells apart occurrences that share an id, so it has to come through
// unchanged.
TEST_F(CalendarFormTest, DoubleClickOnAListRowOpensTheOccurrence) {
    Occurrence occurrence = Event("a", EncodeDate(2024, 5, 14), 0.375, 0.4375);
    occurrence.originalstart = "20240514T090000";
    form_.Grid().AddEvent(occurrence);
    form_.GridAreaClick(CellCentre(1, 2));
    std::vector<std::string> opened;
    form_.OnShowEvent = [&](const std::string& calendar, const std::string& event, const std::string& originalStart,
                            std::uint16_t year, std::uint16_t month, std::uint8_t) {
        opened.push_back(calendar + " " + event + " " + originalStart + " " + std::to_string(year) + "-" +
                         std::to_string(month));
    };
    // Clicking the day filled the list but focused no row, so this double click has nothing to
    // open and must not call the handler.
    form_.ListView().OnDoubleClick();
    EXPECT_TRUE(opened.empty()) << "no row is focused yet";
    form_.ListView().SetFocusedRow(0);
    form_.ListView().OnDoubleClick();
    EXPECT_EQ(opened, std::vector<std::string>{"work a 20240514T090000 2024-5"});
}

// An occurrence the grid files under several days: the rows of each day say how much of it they hold.
TEST_F(CalendarFormTest, AllDayAndMultiDayRowsShowWhatTheyCoverInPlaceOfTimes) {
    Occurrence trip = Event("trip", EncodeDate(2024, 4, 20), 0, 0);
    trip.enddate = EncodeDate(2024, 5, 1); // began before the grid's first day, 29 April
    trip.allday = true;
    // The end time lies before the start time and makes sense only with the end date: from 14 May
    // at 22:00 to 16 May at 02:00, which leaves 15 May covered from end to end.
    Occurrence night = Event("night", EncodeDate(2024, 5, 14), EncodeTime(22, 0, 0), EncodeTime(2, 0, 0));
    night.enddate = EncodeDate(2024, 5, 16);
    form_.Grid().ReplaceEvents("work", {trip, night});
    // The end date is included: the trip is filed under 1 May and no longer under 2 May. Its days
    // before the grid begins are dropped, and 29 April, the first cell, still holds it.
    EXPECT_EQ(form_.Grid().CellAt(EncodeDate(2024, 4, 29))->Count(), 1);
    EXPECT_EQ(form_.Grid().CellAt(EncodeDate(2024, 5, 1))->Count(), 1);
    EXPECT_EQ(form_.Grid().CellAt(EncodeDate(2024, 5, 2))->Count(), 0);

    // Clicks the day to refill the list, then joins the two time lines of each row with a bar. An
    // empty second line stays visible that way, as in "All day|".
    const auto timeLines = [&](int column, int row) {
        form_.GridAreaClick(CellCentre(column, row));
        std::vector<std::string> lines;
        for (int i = 0; i < form_.ListView().RowCount(); ++i) {
            const auto [first, second] = ItemTimeLines(form_.ListView().Item(i), form_.ListView().Texts);
            lines.push_back(first + "|" + second);
        }
        return lines;
    };
    EXPECT_EQ(timeLines(0, 0), std::vector<std::string>{"All day|"}); // 29 April
    EXPECT_EQ(timeLines(1, 2), std::vector<std::string>{"22:00|…"});  // 14 May
    EXPECT_EQ(timeLines(2, 2), std::vector<std::string>{"All day|"}); // 15 May
    EXPECT_EQ(timeLines(3, 2), std::vector<std::string>{"…|02:00"});  // 16 May
    // The list still holds 16 May from the last timeLines call, so this check depends on that
    // order. The hint puts the same ellipsis in place of the start.
    form_.ListView().SetFocusedRow(0);
    ASSERT_NE(form_.Hint(), nullptr);
    EXPECT_EQ(form_.Hint()->Caption, "… - 02:00");
}

// A calendar's new events replace its old ones on every day, and the list of the selected day follows at once.
TEST_F(CalendarFormTest, EventsArrivingWhileShownRepaintTheGridAndRefillTheList) {
    form_.show();
    form_.Grid().SetSelectedDate(EncodeDate(2024, 5, 15));
    form_.Grid().ReplaceEvents("work", {Event("old", EncodeDate(2024, 5, 15), 0.375, 0.4375)});
    Occurrence home = Event("home", EncodeDate(2024, 5, 15), 0.5, 0.55);
    // Event files everything under "work". Without this change the next ReplaceEvents for "work"
    // would be expected to remove this event too, and the test could not show that the other
    // calendar's events stay.
    home.calendarid = "home";
    form_.Grid().ReplaceEvents("home", {home});
    form_.EventsChanged();
    ASSERT_EQ(form_.ListView().RowCount(), 2);

    // The two occurrences share id, calendar, day and times and differ in their original start
    // alone. Both must be kept, so a grid that told events apart by id would count one here where
    // two are expected.
    Occurrence twice = Event("twice", EncodeDate(2024, 5, 14), EncodeTime(9, 0, 0), EncodeTime(10, 0, 0));
    twice.originalstart = "20240514T090000";
    Occurrence again = twice;
    again.originalstart = "20240514T170000";
    form_.Grid().ReplaceEvents("work", {Event("new", EncodeDate(2024, 5, 15), 0.375, 0.4375), twice, again});
    form_.EventsChanged();

    // Two rows again: "old" is gone, "new" took its place and "home" was left alone. No click came
    // in between, so EventsChanged itself must have refilled the list.
    ASSERT_EQ(form_.ListView().RowCount(), 2);
    EXPECT_EQ(form_.ListView().Item(0).EventId, "new") << "at 9:00, above home's at 12:00";
    EXPECT_EQ(form_.ListView().Item(1).EventId, "home");
    EXPECT_EQ(form_.Grid().CellAt(EncodeDate(2024, 5, 14))->Count(), 2) << "two occurrences of one day";
    const QRgb marker = GridPixel(1, 2, GridSkin().CellWidth / 2, GridSkin().CellHeight - 6);
    EXPECT_GT(qRed(marker), 200) << "the grid was not repainted";
}

TEST_F(CalendarFormTest, ClickPanelIsExactlyTheCellsAndTheListKeepsItsRows) {
    // A grid area larger than the cells would take clicks meant for what lies around it, and a
    // smaller one would leave the outer days without clicks.
    EXPECT_EQ(form_.GridArea().geometry(),
              QRect(GridSkin().Left, GridSkin().Top, 7 * GridSkin().CellWidth, 6 * GridSkin().CellHeight));
    // Just below the last row lies the selected day's caption: a click there must not select today.
    const QPoint belowGrid(GridSkin().Left + GridSkin().CellWidth, GridSkin().Top + 6 * GridSkin().CellHeight + 2);
    EXPECT_NE(form_.childAt(belowGrid), &form_.GridArea());
    const EventListView& list = form_.ListView();
    // The middle of the first row: half the list's width across and half a row's height down.
    // Finding the list itself there shows that no other control covers the row.
    const QPoint firstRow = list.geometry().topLeft() + QPoint(list.width() / 2, list.DefaultNodeHeight / 2);
    EXPECT_EQ(form_.childAt(firstRow), &list);
}

// The window's mask decides where it takes input, and it must match the skin's picture pixel for
// pixel. The two assertions first make sure that the skin offers both a transparent corner and a
// visible middle to test with.
TEST_F(CalendarFormTest, TransparentPixelsTakeNoInput) {
    const QImage& background = skin_.Calendar.Background;
    ASSERT_EQ(qAlpha(background.pixel(0, 0)), 0) << "the default skin has rounded corners";
    const QPoint inside(background.width() / 2, background.height() / 2);
    ASSERT_GT(qAlpha(background.pixel(inside)), 0);
    EXPECT_FALSE(form_.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(form_.mask().contains(inside));
    EXPECT_EQ(form_.mask(), OpaqueRegion(background));
}

// The sum of the squared grey steps between neighbouring device pixels (premultiplied: over black), per window unit
// of edge. A sharp edge makes its step within one pixel; scaled up, the same step spreads over several, whose
// squares add up to less.
double EdgeSharpness(const QImage& picture) {
    // A step of 200 made within one pixel adds 200 * 200 = 40000. Spread over two pixels as 100
    // and 100 it adds 2 * 10000 = 20000, so the blurred edge counts half as much.
    double sum = 0;
    // Both loops stop one pixel short, because each pixel is compared with the ones to its right
    // and below. A picture one pixel wide or high therefore gives 0.
    for (int y = 0; y + 1 < picture.height(); ++y) {
        for (int x = 0; x + 1 < picture.width(); ++x) {
            const int grey = qGray(picture.pixel(x, y));
            const int right = qGray(picture.pixel(x + 1, y)) - grey;
            const int below = qGray(picture.pixel(x, y + 1)) - grey;
            sum += right * right + below * below;
        }
    }
    // An edge one window unit long runs along as many pixels as the ratio says and is counted once
    // for each, so at ratio 2 the sum holds it twice. Dividing makes pictures of different ratios
    // comparable.
    return sum / picture.devicePixelRatio();
}

// One screen ratio and the least gain in sharpness expected there. The gain grows with the ratio,
// since scaling up further blurs more.
struct SharpnessCase {
    const char* name;
    qreal ratio;
    double gain; // the least sharpness over the single-size drawing scaled up
};

// GoogleTest finds this overload through the type's namespace and prints the case's name in place
// of its raw bytes.
void PrintTo(const SharpnessCase& row, std::ostream* out) {
    *out << row.name;
}

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class SharpGridTest : public CalendarFormTest, public testing::WithParamInterface<SharpnessCase> {};

// The grid of May 2024 drawn at the ratio against the same grid drawn at 1 and scaled up smoothly, as the screen
// would show a picture of window size: the day numbers' edges are much sharper drawn at the ratio.
TEST_P(SharpGridTest, DayNumbersAreDrawnAtTheRatio) {
    const SharpnessCase& row = GetParam();
    const QSize size(MonthGrid::kColumns * GridSkin().CellWidth, MonthGrid::kRows * GridSkin().CellHeight);
    const CalendarPalette palette(form_.Grid().CalendarColors, skin_.Calendar.EventList.DotColor, Qt::black);
    QImage single = BlankPicture(size, 1);
    DrawMonthGrid(single, form_.Grid(), GridSkin(), palette);
    QImage native = BlankPicture(size, row.ratio);
    DrawMonthGrid(native, form_.Grid(), GridSkin(), palette);
    ASSERT_EQ(native.size(), size * row.ratio);

    // At ratio 1 both pictures are the same drawing and their sharpness would tie, which the
    // strict comparison below would reject. Equality is the stronger check here, and the gain in
    // this row goes unused.
    if (row.ratio == 1) {
        EXPECT_EQ(native, single);
        return;
    }
    QImage scaled = single.scaled(native.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The scaled picture must carry the same ratio as the native one, since EdgeSharpness divides
    // by it. Left at 1, the blurred value would come out too high by that factor.
    scaled.setDevicePixelRatio(row.ratio);
    const double sharp = EdgeSharpness(native);
    const double blurred = EdgeSharpness(scaled);
    EXPECT_GT(sharp, row.gain * blurred) << "drawn at the ratio " << sharp << ", scaled up " << blurred;
    // The same texts in the same places: the drawing at the ratio scaled down is close to the one at 1.
    const QImage back = native.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double difference = 0;
    // Both pictures now have one pixel per window unit, so the same coordinates mean the same
    // spot. A text shifted or drawn at another size at this ratio would raise the mean, even
    // though it might be just as sharp.
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            difference += std::abs(qGray(back.pixel(x, y)) - qGray(single.pixel(x, y)));
        }
    }
    EXPECT_LT(difference / (size.width() * size.height()), 6) << "mean grey difference";
}

// The function at the end turns each case's name into the test's suffix, so the names must be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Ratios, SharpGridTest,
                         testing::Values(SharpnessCase{"One", 1, 1}, SharpnessCase{"OneAndAHalf", 1.5, 1.2},
                                         SharpnessCase{"Two", 2, 1.4}),
                         [](const auto& info) { return std::string(info.param.name); });

// Run once more at each screen ratio (QT_SCALE_FACTOR) by CTest: the window is of the skin's size in window units,
// its picture of as many device pixels as the ratio asks, and its shape and clicks follow the skin's picture.
TEST_F(CalendarFormTest, ScaledWindowKeepsItsLayoutShapeAndClicks) {
    const qreal ratio = form_.devicePixelRatioF();
    const QSize size = LogicalSize(skin_.Calendar.Background);
    EXPECT_EQ(size, QSize(300, 420));
    EXPECT_EQ(form_.size(), size);
    EXPECT_EQ(form_.Buffer.devicePixelRatio(), ratio);
    // The size is rounded up so that a partly used last pixel still belongs to the picture. At
    // 1.25 it is 375 by 525 pixels, at 1.5 it is 450 by 630.
    EXPECT_EQ(form_.Buffer.size(),
              QSize(static_cast<int>(std::ceil(300 * ratio)), static_cast<int>(std::ceil(420 * ratio))));
    EXPECT_EQ(form_.GridImage().devicePixelRatio(), ratio);

    // The mask is in window units at every ratio, so its bounds stay 300 by 420 and the last unit
    // is (299, 419). A mask left in device pixels would fail on the bounds at any ratio above 1.
    const QRegion shape = form_.mask();
    EXPECT_EQ(shape.boundingRect(), QRect(QPoint(0, 0), size));
    EXPECT_FALSE(shape.contains(QPoint(0, 0))) << "the rounded corner lets clicks through";
    EXPECT_FALSE(shape.contains(QPoint(299, 419)));
    EXPECT_TRUE(shape.contains(QPoint(150, 1)));
    EXPECT_TRUE(shape.contains(QPoint(150, 210)));

    // childAt on the window takes window coordinates, so the grid's position is added here. The
    // click below goes to the grid area itself and uses the cell's position within it.
    const QPoint cell(GridSkin().Left + CellCentre(3, 2).x(), GridSkin().Top + CellCentre(3, 2).y());
    EXPECT_EQ(form_.childAt(cell), &form_.GridArea());
    QTest::mouseClick(&form_.GridArea(), Qt::LeftButton, {}, CellCentre(3, 2));
    EXPECT_EQ(form_.Grid().SelectedDate(), EncodeDate(2024, 5, 16)); // Thursday of the third row
}

// A pixel counts as soon as its alpha is not 0, so even the one with alpha 1 is in the region. The
// two neighbours in the first row form one rectangle of 2 by 1, and the pixel in the last row
// stands alone.
TEST(OpaqueRegion, HoldsEveryPixelWithAnyAlpha) {
    QImage picture(4, 3, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    picture.setPixel(1, 0, qRgba(0, 0, 0, 1));
    picture.setPixel(2, 0, qRgba(9, 9, 9, 255));
    picture.setPixel(3, 2, qRgba(1, 1, 1, 20));
    EXPECT_EQ(OpaqueRegion(picture), QRegion(1, 0, 2, 1) + QRegion(3, 2, 1, 1));
    picture.fill(Qt::transparent);
    EXPECT_TRUE(OpaqueRegion(picture).isEmpty());
}

// The control with the keyboard carries the focus mark: the selected day's cell, then the list; none while the
// window is not active.
TEST_F(CalendarFormTest, TheFocusMarkFollowsTheKeyboard) {
    form_.Grid().SetSelectedDate(EncodeDate(2024, 5, 20)); // column 0, row 3
    form_.show();
    form_.activateWindow();
    // Activation arrives some time after it is asked for, and without it no control has the focus,
    // so the test waits and stops here if it does not come.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
    const QPoint cellCorner(GridSkin().Left, GridSkin().Top + 3 * GridSkin().CellHeight);
    const QPoint listCorner = form_.ListView().pos();
    // The mark is a dark, nearly opaque line at the corner with a light pixel just inside it. Both
    // are required, so a corner that is merely dark or merely light is not taken for the mark.
    const auto marked = [&](QPoint corner) {
        QApplication::processEvents(); // the window repaints after the control has the focus
        return qGray(form_.Buffer.pixel(corner)) < 40 && qAlpha(form_.Buffer.pixel(corner)) > 200 &&
               qGray(form_.Buffer.pixel(corner + QPoint(1, 1))) > 200;
    };
    ASSERT_EQ(QApplication::focusWidget(), &form_.GridArea());
    EXPECT_TRUE(marked(cellCorner));
    EXPECT_FALSE(marked(listCorner));
    QTest::keyClick(&form_.GridArea(), Qt::Key_Tab);
    EXPECT_FALSE(marked(cellCorner));
    EXPECT_TRUE(marked(listCorner)) << "an empty list is marked as a whole";
    // Another window is about to become active, which would normally hide the calendar. With this
    // off it stays shown and must repaint without the mark.
    form_.HideOnDeactivate = false;
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(marked(listCorner));
    form_.hide();
}

// The menu key and Shift+F10 open the day menu over the selected day.
TEST_F(CalendarFormTest, TheKeyboardOpensTheDayMenuOverTheSelectedDay) {
    std::vector<TDateTime> asked;
    // The handler is set before the menu is opened, because without one the day menu has nothing
    // to offer and does not open.
    form_.OnNewEvent = [&](std::uint16_t year, std::uint16_t month, std::uint8_t day) {
        asked.push_back(EncodeDate(year, month, day));
    };
    form_.show();
    form_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
    // Moves the selection from 15 to 22 May, which is cell (2, 3). The menu must follow the
    // selection, so a day other than today is used.
    QTest::keyClick(&form_.GridArea(), Qt::Key_Down);
    // This event carries the position (0, 0), so a menu placed by the event's own position would
    // fail the check below.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(0, 0));
    QApplication::sendEvent(&form_.GridArea(), &menuKey);
    ASSERT_TRUE(form_.DayMenu().isVisible());
    const QPoint cellCentre = form_.mapToGlobal(QPoint(GridSkin().Left, GridSkin().Top) + CellCentre(2, 3));
    EXPECT_EQ(form_.DayMenu().pos(), cellCentre) << "not where the pointer happens to be";
    form_.DayMenu().hide();
    QTest::keyClick(&form_.GridArea(), Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(form_.DayMenu().isVisible());
    // Triggering the first item reports the selected day. The menu opened by the menu key was
    // hidden without a choice, so exactly one date is expected.
    form_.DayMenu().actions().front()->trigger();
    form_.DayMenu().hide();
    EXPECT_EQ(asked, std::vector<TDateTime>{EncodeDate(2024, 5, 22)});
    form_.hide();
}

// What a screen reader reads, through Qt's accessibility interfaces as the platform bridge asks them.
class CalendarAccessibilityTest : public CalendarFormTest {
protected:
    // Qt keeps the interface it returns here in its own cache and deletes it with the widget, so
    // the tests must not delete it.
    static QAccessibleInterface* Of(QWidget& widget) { return QAccessible::queryAccessibleInterface(&widget); }
    // A missing item gives "(none)", so a failed comparison prints a readable text where reading
    // the name through a null pointer would crash.
    static std::string Name(const QAccessibleInterface* item) {
        return item != nullptr ? item->text(QAccessible::Name).toStdString() : "(none)";
    }
    // The language file is copied into the test's home folder before the switch, in that order, so
    // that it is there when the language is set. The code "ru-ru" means the file
    // locale_ru-ru.json.
    void UseLanguage(const std::string& code) {
        const std::string file = "locale_" + code + ".json";
        Home().Write("data/locale/" + file, ReadFile(fs::path(PELLMARA_SEED_LOCALE_DIR) / file));
        localization_.SetLanguage(code);
    }
    // The ids join the day and a running number, so as many distinct events are added as asked
    // for; the times are the same for all.
    void AddEvents(TDateTime day, int count) {
        for (int i = 0; i < count; ++i) {
            form_.Grid().AddEvent(Event(std::to_string(day) + "-" + std::to_string(i), day, 0.375, 0.4375));
        }
    }
};

// The name becomes the test's suffix, and the two texts are the full names expected of today's
// cell and of the cell after it.
struct DayNameRow {
    const char* name;
    std::string language;
    int events; // on Thursday 16 May 2024, the day after today
    std::string today;
    std::string nextDay;
};

class DayNameTest : public CalendarAccessibilityTest, public ::testing::WithParamInterface<DayNameRow> {};

TEST_P(DayNameTest, TheGridIsATableOfDaysNamedByDateTodayAndEvents) {
    const DayNameRow& row = GetParam();
    UseLanguage(row.language);
    AddEvents(EncodeDate(2024, 5, 16), row.events);
    form_.FormPaint();
    QAccessibleInterface* grid = Of(form_.GridArea());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->role(), QAccessible::Table);
    QAccessibleTableInterface* table = grid->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 6);
    EXPECT_EQ(table->columnCount(), 7);
    ASSERT_EQ(grid->childCount(), 42);
    // Monday first: 15 May is the third day of the third row, index 16.
    QAccessibleInterface* today = table->cellAt(2, 2);
    // The table and the child list must hand out the same interface for a cell: row 2, column 2 is
    // child 2 * 7 + 2 = 16.
    ASSERT_EQ(today, grid->child(16));
    EXPECT_EQ(today->role(), QAccessible::Cell);
    EXPECT_EQ(Name(today), row.today);
    EXPECT_EQ(Name(grid->child(17)), row.nextDay);
    // Nothing has been clicked, so this also checks that the window starts with today selected.
    EXPECT_TRUE(today->state().selected);
    EXPECT_FALSE(grid->child(17)->state().selected);
    EXPECT_EQ(today->tableCellInterface()->rowIndex(), 2);
    EXPECT_EQ(today->tableCellInterface()->columnIndex(), 2);
    EXPECT_EQ(grid->indexOfChild(grid->child(17)), 17);
    EXPECT_EQ(today->rect().size(), QSize(GridSkin().CellWidth, GridSkin().CellHeight));
}

// The counts cover the plural forms. English has one form for 1 and one for the rest; Russian has
// three, and 21 takes the same one as 1, which a rule that merely compared the count with 1 would
// get wrong.
INSTANTIATE_TEST_SUITE_P(
    Rows, DayNameTest,
    ::testing::Values(DayNameRow{"English", "en-us", 3, "Wednesday, 15 May 2024, today, no events",
                                 "Thursday, 16 May 2024, 3 events"},
                      DayNameRow{"EnglishOne", "en-us", 1, "Wednesday, 15 May 2024, today, no events",
                                 "Thursday, 16 May 2024, 1 event"},
                      DayNameRow{"RussianFew", "ru-ru", 2, "среда, 15 мая 2024, сегодня, нет событий",
                                 "четверг, 16 мая 2024, 2 события"},
                      DayNameRow{"RussianMany", "ru-ru", 5, "среда, 15 мая 2024, сегодня, нет событий",
                                 "четверг, 16 мая 2024, 5 событий"},
                      DayNameRow{"RussianOne", "ru-ru", 21, "среда, 15 мая 2024, сегодня, нет событий",
                                 "четверг, 16 мая 2024, 21 событие"}),
    [](const auto& info) { return std::string(info.param.name); });

// The table is named by the month it shows; the keyboard moving the selection moves the focused cell; the selected
// day stays selected but not focused while the days lack the keyboard.
TEST_F(CalendarAccessibilityTest, TheSelectionMovesTheFocusedCell) {
    form_.show();
    form_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
    QAccessibleInterface* grid = Of(form_.GridArea());
    EXPECT_EQ(Name(grid), "May 2024");
    EXPECT_EQ(Name(grid->focusChild()), "Wednesday, 15 May 2024, today, no events");
    QTest::keyClick(&form_.GridArea(), Qt::Key_Right);
    EXPECT_EQ(Name(grid->focusChild()), "Thursday, 16 May 2024, no events");
    EXPECT_TRUE(grid->child(17)->state().focused);
    EXPECT_FALSE(grid->child(16)->state().focused);
    // Page Down keeps the day of the month, so 16 May becomes 16 June. The table's name changes
    // with the month shown, while the interface fetched at the start stays in use.
    QTest::keyClick(&form_.GridArea(), Qt::Key_PageDown);
    EXPECT_EQ(Name(grid), "June 2024");
    QTest::keyClick(&form_.GridArea(), Qt::Key_Tab);
    // After Tab the days no longer have the keyboard, so the selected cell is found through the
    // table's selection and not through focusChild.
    const QAccessibleInterface* selected = grid->tableInterface()->selectedCells().value(0);
    EXPECT_EQ(Name(selected), "Sunday, 16 June 2024, no events");
    EXPECT_TRUE(selected->state().selected);
    EXPECT_FALSE(selected->state().focused) << "the list has the keyboard";
    form_.hide();
}

// The list's rows read their times, title and calendar; the row the keyboard is on is selected and focused.
TEST_F(CalendarAccessibilityTest, TheListRowsReadTimesTitleAndCalendar) {
    // Just "work" gets a name. The events of "home" and "gone" must then be read without a
    // calendar, not with the bare id.
    form_.Grid().CalendarNames = {{"work", "Work"}};
    const TDateTime day = EncodeDate(2024, 5, 14);
    form_.Grid().AddEvent(Event("a", day, EncodeTime(9, 30, 0), EncodeTime(10, 0, 0)));
    Occurrence holiday = Event("b", day, 0, 0);
    holiday.calendarid = "home";
    holiday.description = "Holiday";
    holiday.allday = true;
    // Added after the 9:30 event but expected as the first row, since all-day events stand above
    // those with times.
    form_.Grid().AddEvent(holiday);
    Occurrence lunch = Event("c", day, EncodeTime(13, 0, 0), EncodeTime(14, 0, 0));
    lunch.calendarid = "gone";
    lunch.description = "Lunch";
    form_.Grid().AddEvent(lunch);
    form_.GridAreaClick(CellCentre(1, 2));
    QAccessibleInterface* list = Of(form_.ListView());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(Name(list), "Events of the day");
    ASSERT_EQ(list->childCount(), 3);
    EXPECT_EQ(list->child(0)->role(), QAccessible::ListItem);
    EXPECT_EQ(Name(list->child(0)), "All day Holiday") << "a calendar without a name in the settings goes unnamed";
    EXPECT_EQ(Name(list->child(1)), "09:30–10:00 About a, Work calendar");
    EXPECT_EQ(Name(list->child(2)), "13:00–14:00 Lunch");
    form_.ListView().SetFocusedRow(1);
    EXPECT_TRUE(list->child(1)->state().selected);
    EXPECT_FALSE(list->child(0)->state().selected);

    // Today has no events. The list interface fetched before must follow the change: no children,
    // and a description that says why.
    form_.GridAreaClick(CellCentre(2, 2));
    EXPECT_EQ(list->childCount(), 0);
    EXPECT_EQ(list->text(QAccessible::Description).toStdString(), "No events");
}

TEST_F(CalendarFormTest, NewEventIsAskedForAnEmptyDayAndForTheDayRightClicked) {
    // No handler for new events is set yet, so the right click must not open a menu. The item
    // already exists in the menu but is hidden, which is why findChild can get it.
    form_.GridArea().OnContextMenu(CellCentre(4, 1), QPoint(0, 0));
    QAction* newEvent = form_.DayMenu().findChild<QAction*>("newEventItem");
    ASSERT_NE(newEvent, nullptr);
    EXPECT_FALSE(newEvent->isVisible()) << "nothing can make an event";
    EXPECT_FALSE(form_.DayMenu().isVisible());

    std::vector<TDateTime> asked;
    form_.OnNewEvent = [&](std::uint16_t year, std::uint16_t month, std::uint8_t day) {
        asked.push_back(EncodeDate(year, month, day));
    };
    form_.Grid().AddEvent(Event("a", EncodeDate(2024, 5, 14), 0.375, 0.4375));
    form_.GridAreaDoubleClick(CellCentre(1, 2)); // holds an event
    // Of the two double clicks this is the one that asks, as 15 May is empty and 14 May is not.
    // The single click after it on 10 May asks nothing, so the list of dates below holds 15 May
    // first.
    form_.GridAreaDoubleClick(CellCentre(2, 2));
    form_.GridAreaClick(CellCentre(4, 1));
    // Cell (3, 3) is 24 days after 29 April, which is 23 May. The day is selected before the item
    // is triggered, so the new event is asked for on that day and not on 10 May, selected before.
    form_.GridArea().OnContextMenu(CellCentre(3, 3), QPoint(0, 0)); // a right click selects its day
    EXPECT_EQ(form_.Grid().SelectedDate(), EncodeDate(2024, 5, 23));
    EXPECT_TRUE(newEvent->isVisible());
    EXPECT_EQ(newEvent->text().toStdString(), "New event");
    newEvent->trigger();
    form_.DayMenu().hide();
    EXPECT_EQ(asked, (std::vector<TDateTime>{EncodeDate(2024, 5, 15), EncodeDate(2024, 5, 23)}));
    EXPECT_EQ(form_.DayMenu().actions().size(), 1) << "no item that does nothing";
}

TEST_F(CalendarFormTest, RefusesToCloseAndHidesWhenAnotherWindowIsActivated) {
    form_.show();
    form_.activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(form_.isVisible());
    EXPECT_FALSE(form_.close()); // what Alt+F4 asks
    EXPECT_TRUE(form_.isVisible());

    QWidget other;
    other.show();
    other.activateWindow();
    // The change of activation may take several rounds of event handling to arrive. The loop ends
    // as soon as the window hides and gives up after 20 rounds.
    for (int i = 0; i < 20 && form_.isVisible(); ++i) {
        QApplication::processEvents();
    }
    EXPECT_FALSE(form_.isVisible());
}

// A point of the window's own background: no control, opaque.
QPoint BackgroundPoint(const GridStyle& grid) {
    // Lies on the line between the third and fourth column, four units above the cells. The drag
    // test first checks that no control is there.
    return {grid.Left + 3 * grid.CellWidth, grid.Top - 4};
}

// Losing the activation normally hides the calendar, but during a move it must not. The test
// follows the whole cycle: the press starts the move, the lost activation is ignored, its return
// ends the move, and the next loss hides the window.
TEST_F(CalendarFormTest, DragWithTheLeftButtonKeepsTheCalendarThroughTheMovesActivation) {
    const QPoint background = BackgroundPoint(GridSkin());
    ASSERT_EQ(form_.childAt(background), nullptr);
    form_.show();
    form_.activateWindow();
    QApplication::processEvents();
    QWidget other;

    // Done first, while no move is under way, so that MoveInProgress can be seen to stay false for
    // the other button.
    QTest::mousePress(&form_, Qt::RightButton, {}, background);
    EXPECT_FALSE(form_.MoveInProgress()) << "only the left button drags";
    QTest::mouseRelease(&form_, Qt::RightButton, {}, background);

    QTest::mousePress(&form_, Qt::LeftButton, {}, background);
    EXPECT_TRUE(form_.MoveInProgress());
    other.show();
    other.activateWindow(); // the window manager's move takes the activation
    QApplication::processEvents();
    EXPECT_TRUE(form_.isVisible());

    form_.activateWindow(); // and gives it back when the move ends
    QApplication::processEvents();
    EXPECT_FALSE(form_.MoveInProgress());
    other.activateWindow();
    QApplication::processEvents();
    EXPECT_FALSE(form_.isVisible()) << "after the move a click elsewhere hides it again";
}

// A click on the tray icon can hide the calendar before it is reported, by taking the activation.
// TrayClickHides must therefore also say yes just after such a hiding, or the same click would
// open the window again.
TEST_F(CalendarFormTest, ASecondTrayClickHidesWhetherOrNotItTookTheActivationFirst) {
    EXPECT_FALSE(form_.TrayClickHides());
    form_.show();
    form_.activateWindow();
    QApplication::processEvents();
    EXPECT_TRUE(form_.TrayClickHides()) << "shown";

    QWidget panel;
    panel.show();
    panel.activateWindow(); // the click on the icon deactivates the calendar before it is reported
    QApplication::processEvents();
    ASSERT_FALSE(form_.isVisible());
    EXPECT_TRUE(form_.TrayClickHides()) << "the same click hid it";
    // A day has 86400 seconds, so this sets the clock two seconds on. By then the hiding no longer
    // counts as part of the same click.
    clock_.Set(kNow + 2.0 / 86400);
    EXPECT_FALSE(form_.TrayClickHides()) << "a later click opens it again";

    form_.show();
    // Escape hides the window without another one taking the activation. The answer must be no at
    // once, though the clock has not moved since.
    QTest::keyClick(&form_, Qt::Key_Escape);
    EXPECT_FALSE(form_.isVisible());
    EXPECT_FALSE(form_.TrayClickHides()) << "hidden by the keyboard";
}

TEST_F(CalendarFormTest, KeyboardMovesTheSelectionAndTheMonth) {
    form_.Grid().AddEvent(Event("a", EncodeDate(2024, 5, 16), 0.375, 0.4375));
    form_.show();
    // Each step starts from the date the step before it left, beginning at 15 May, so the steps
    // cannot be reordered on their own.
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        TDateTime expected;
    };
    const std::vector<Step> steps = {
        {Qt::Key_Right, {}, EncodeDate(2024, 5, 16)},
        {Qt::Key_Down, {}, EncodeDate(2024, 5, 23)},
        {Qt::Key_Down, {}, EncodeDate(2024, 5, 30)},
        {Qt::Key_Down, {}, EncodeDate(2024, 6, 6)},
        {Qt::Key_Up, {}, EncodeDate(2024, 5, 30)},
        {Qt::Key_Left, {}, EncodeDate(2024, 5, 29)},
        {Qt::Key_PageDown, {}, EncodeDate(2024, 6, 29)},
        {Qt::Key_PageUp, {}, EncodeDate(2024, 5, 29)},
        {Qt::Key_PageUp, {}, EncodeDate(2024, 4, 29)},
        {Qt::Key_Home, {}, EncodeDate(2024, 5, 15)},
        {Qt::Key_PageDown, Qt::ControlModifier, EncodeDate(2025, 5, 15)},
        {Qt::Key_PageUp, Qt::ControlModifier, EncodeDate(2024, 5, 15)},
    };
    std::vector<int> reportedMonths;
    // Set after show(), so whatever showing the window reports is not recorded.
    form_.Grid().OnChangeSelectedDate = [&](std::uint16_t, std::uint16_t month, std::uint8_t) {
        reportedMonths.push_back(month);
    };
    for (const auto& [key, modifiers, expected] : steps) {
        QTest::keyClick(&form_, key, modifiers);
        EXPECT_EQ(form_.Grid().SelectedDate(), expected) << QTest::toString(key);
        EXPECT_EQ(form_.Grid().ShownMonth(), DecodeDate(expected).month) << QTest::toString(key);
        EXPECT_EQ(form_.Grid().ShownYear(), DecodeDate(expected).year) << QTest::toString(key);
    }
    // Steps within a month report nothing. The months come from 6 June, 30 May, 29 June, 29 May,
    // 29 April and 15 May, and the last two 5s from moving to May 2025 and back: a new year counts
    // as a new month too.
    EXPECT_EQ(reportedMonths, (std::vector<int>{6, 5, 6, 5, 4, 5, 5, 5})) << "each new month asks for its events";
    form_.hide();
}

// Goes through the calendar without the mouse: an arrow selects the day and fills the list, Return
// opens its first event, Tab leads to the list, and Escape hides the window from there.
TEST_F(CalendarFormTest, KeyboardFillsTheListTabReachesItAndEnterOpensTheEvent) {
    form_.Grid().AddEvent(Event("a", EncodeDate(2024, 5, 16), 0.375, 0.4375));
    form_.Grid().AddEvent(Event("b", EncodeDate(2024, 5, 16), 0.5, 0.6));
    std::vector<std::string> opened;
    form_.OnShowEvent = [&](const std::string&, const std::string& event, const std::string&, std::uint16_t,
                            std::uint16_t, std::uint8_t) { opened.push_back(event); };
    form_.show();
    form_.activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), &form_.GridArea());
    QTest::keyClick(&form_.GridArea(), Qt::Key_Right);
    ASSERT_EQ(form_.ListView().RowCount(), 2);
    QTest::keyClick(&form_.GridArea(), Qt::Key_Return);
    EXPECT_EQ(opened, std::vector<std::string>{"a"}) << "Enter on a day opens its first event";

    QTest::keyClick(&form_.GridArea(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), &form_.ListView());
    // No row is focused when Tab reaches the list, so the first Down takes row 0 and the second
    // takes row 1.
    QTest::keyClick(&form_.ListView(), Qt::Key_Down);
    QTest::keyClick(&form_.ListView(), Qt::Key_Down);
    EXPECT_EQ(form_.ListView().FocusedRow(), 1);
    // Qt::Key_Enter is the key of the number pad and Qt::Key_Return the main one; the day was
    // opened with the other, so both are covered.
    QTest::keyClick(&form_.ListView(), Qt::Key_Enter);
    EXPECT_EQ(opened, (std::vector<std::string>{"a", "b"}));
    QTest::keyClick(&form_.ListView(), Qt::Key_Escape);
    EXPECT_FALSE(form_.isVisible()) << "Escape from the list hides the calendar too";
}

TEST_F(CalendarFormTest, ShowingReturnsToTodaysMonth) {
    // Moves the grid to May 2025 while the window is hidden, so the show that follows has
    // something to undo.
    form_.Grid().Navigate("nextyear");
    form_.show();
    EXPECT_EQ(form_.Grid().ShownYear(), 2024);
    EXPECT_EQ(form_.Grid().ShownMonth(), 5);
    form_.hide();
}

// An action must begin with a letter and hold no space, so an empty name fails as well. Two names
// that differ in case alone count as the same.
TEST(ButtonActions, MustBeDistinctNames) {
    // The names are taken by value, so each can be moved into its button.
    const auto buttons = [](std::vector<std::string> actions) {
        std::vector<ButtonStyle> result;
        for (auto& action : actions) {
            ButtonStyle button;
            button.Action = std::move(action);
            result.push_back(std::move(button));
        }
        return result;
    };
    EXPECT_NO_THROW(CheckButtonActions(buttons({"previousmonth", "nextmonth", "other_1"})));
    EXPECT_THROW(CheckButtonActions(buttons({"nextmonth", "NextMonth"})), std::invalid_argument);
    EXPECT_THROW(CheckButtonActions(buttons({"next month"})), std::invalid_argument);
    EXPECT_THROW(CheckButtonActions(buttons({"1st"})), std::invalid_argument);
    EXPECT_THROW(CheckButtonActions(buttons({""})), std::invalid_argument);
}

TEST_F(CalendarFormTest, SkinWithActionsDifferingOnlyInCaseIsRejected) {
    const fs::path folder = Home().Path() / "skin";
    // Without the recursive option this copies the files directly in the skin's folder and leaves
    // the default skin untouched by the edit below.
    fs::copy(fs::path(PELLMARA_DEFAULT_SKIN).parent_path(), folder);
    std::string text = ReadFile(folder / "skin.json");
    // 15 is the length of "previousmonth" with its two quotes. The new name clashes with the
    // skin's nextmonth button but for its case.
    text.replace(text.find("\"previousmonth\""), 15, "\"NextMonth\"");
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before the skin reads it.
    std::ofstream(folder / "skin.json", std::ios::trunc) << text;
    const Skin badSkin((folder / "skin.json").string());
    CalendarWindow form(badSkin, settings_.Common(), localization_, clock_);
    // Reading the skin and building the window must both succeed; the clash is reported when the
    // skin is applied.
    EXPECT_THROW(form.ApplySkin(), std::invalid_argument);
}

struct PlacementCase {
    const char* name;
    QRect workArea;
    TaskbarEdge edge;
    QPoint topLeft;
    friend void PrintTo(const PlacementCase& row, std::ostream* out) { *out << row.name; }
};

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

// A 1920 x 1080 screen with a 40-pixel panel and a 300 x 400 window.
TEST_P(PlacementTest, WindowOpensBesideThePanel) {
    const QRect screen(0, 0, 1920, 1080);
    // The edge comes from comparing the work area with the screen: the side where the work area
    // falls short holds the panel.
    const TaskbarPosition taskbar = TaskbarPositionOf(screen, GetParam().workArea);
    EXPECT_EQ(taskbar.Edge, GetParam().edge);
    EXPECT_EQ(PlaceBesideTaskbar(taskbar, screen, QSize(300, 400)), GetParam().topLeft);
}

// The window goes to the end of the panel, against it. Bottom: x = 1920 - 300 = 1620 and y = 1040
// - 400 = 640. Left: x = 40 and y = 1080 - 400 = 680. With no panel the edge counts as Right with
// a strip of no width, so the window lies in the screen's bottom right corner.
INSTANTIATE_TEST_SUITE_P(
    Edges, PlacementTest,
    ::testing::Values(PlacementCase{"Bottom", QRect(0, 0, 1920, 1040), TaskbarEdge::Bottom, QPoint(1620, 640)},
                      PlacementCase{"Top", QRect(0, 40, 1920, 1040), TaskbarEdge::Top, QPoint(1620, 40)},
                      PlacementCase{"Left", QRect(40, 0, 1880, 1080), TaskbarEdge::Left, QPoint(40, 680)},
                      PlacementCase{"Right", QRect(0, 0, 1880, 1080), TaskbarEdge::Right, QPoint(1580, 680)},
                      PlacementCase{"NoPanel", QRect(0, 0, 1920, 1080), TaskbarEdge::Right, QPoint(1620, 680)}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the calendar opens on a screen of that many device pixels per window unit.
struct ScaledPlacementCase {
    const char* name;
    double ratio;
    QPoint besidePanel;
    QPoint nextToIcon;
};

// The ratio is printed along with the name, so a failure shows which scale it belongs to.
void PrintTo(const ScaledPlacementCase& row, std::ostream* out) {
    *out << row.name << " at " << row.ratio;
}

class ScaledPlacementTest : public ::testing::TestWithParam<ScaledPlacementCase> {
protected:
    // A rectangle of device pixels as Qt reports it in window units at the case's ratio.
    QRect Logical(const QRect& device) const {
        // Position and size are rounded one by one. At 1.25 the icon's width of 36 becomes 28.8
        // and so 29, which decides the centre the window is placed by.
        const double ratio = GetParam().ratio;
        return {qRound(device.x() / ratio), qRound(device.y() / ratio), qRound(device.width() / ratio),
                qRound(device.height() / ratio)};
    }
};

// A 2880 x 1800 laptop screen with a 60-pixel bottom panel and a tray icon on it, in device pixels; the default
// skin's 300 x 420 calendar. At every ratio the calendar ends exactly where the panel starts, inside the screen.
TEST_P(ScaledPlacementTest, CalendarMeetsThePanelAtEveryRatio) {
    // 1740 divides evenly by all four ratios, to 1740, 1392, 1160 and 870. The rounding therefore
    // moves nothing, and the check that the window ends exactly at the panel can hold.
    constexpr int kPanelTop = 1740;
    const QSize window(300, 420);
    const QRect screen = Logical(QRect(0, 0, 2880, 1800));
    const QRect workArea = Logical(QRect(0, 0, 2880, kPanelTop));
    const QRect icon = Logical(QRect(2400, 1752, 36, 36));

    const QPoint beside = PlaceBesideTaskbar(TaskbarPositionOf(screen, workArea), screen, window);
    EXPECT_EQ(beside, GetParam().besidePanel);
    EXPECT_EQ(PlaceNextToIcon(icon, {{screen, workArea}}, window), GetParam().nextToIcon);
    // Turns the window's lower edge back into device pixels: at 1.5 it is (740 + 420) * 1.5 =
    // 1740.
    EXPECT_DOUBLE_EQ((beside.y() + window.height()) * GetParam().ratio, kPanelTop);
    EXPECT_LE((beside.x() + window.width()) * GetParam().ratio, 2880);
}

// At 1.25 the screen is 2304 units wide and the panel starts at 1392, so the window beside the
// panel is at 2304 - 300 = 2004 and 1392 - 420 = 972. The icon covers 1920 to 1948 with its centre
// at 1934, and 1934 - 150 = 1784.
INSTANTIATE_TEST_SUITE_P(
    Ratios, ScaledPlacementTest,
    ::testing::Values(ScaledPlacementCase{"One", 1, QPoint(2580, 1320), QPoint(2267, 1320)},
                      ScaledPlacementCase{"OneAndAQuarter", 1.25, QPoint(2004, 972), QPoint(1784, 972)},
                      ScaledPlacementCase{"OneAndAHalf", 1.5, QPoint(1620, 740), QPoint(1461, 740)},
                      ScaledPlacementCase{"Two", 2, QPoint(1140, 450), QPoint(1058, 450)}),
    [](const auto& info) { return std::string(info.param.name); });

// Each screen comes with its work area, and the icon's rectangle is in the same coordinates across
// all screens. A rectangle of one pixel stands for the pointer where the icon's place is not
// known.
struct IconPlacementCase {
    const char* name;
    std::vector<ScreenArea> screens;
    QRect icon;
    QPoint topLeft;
    friend void PrintTo(const IconPlacementCase& row, std::ostream* out) { *out << row.name; }
};

class IconPlacementTest : public ::testing::TestWithParam<IconPlacementCase> {};

// A 300 x 400 window.
TEST_P(IconPlacementTest, WindowOpensNextToTheIconInsideTheWorkArea) {
    // The window is centred on the icon along the panel and then pushed back into the work area.
    // In LeftPanel the icon's centre is at y = 511, so 511 - 200 = 311; in BottomPanelRightCorner
    // 1891 - 150 = 1741 is too far right and becomes 1920 - 300 = 1620.
    EXPECT_EQ(PlaceNextToIcon(GetParam().icon, GetParam().screens, QSize(300, 400)), GetParam().topLeft);
}

const QRect kScreen(0, 0, 1920, 1080);
// Begins where the first screen ends, so its positions start at x = 1920, and it is less high than
// the first.
const QRect kSecondScreen(1920, 0, 1280, 1024);

// Where the work area is the whole screen, the half the pointer is in decides: from y = 1070 the
// window goes above, to 1070 - 400 = 670, and from y = 10 below, to 11. With a top bar and a left
// dock, an icon at y = 4 lies above the work area but not left of it, so the top wins. On the
// second screen the limit is 1920 + 1280 - 300 = 2900.
INSTANTIATE_TEST_SUITE_P(
    Panels, IconPlacementTest,
    ::testing::Values(
        IconPlacementCase{"BottomPanelRightCorner",
                          {{kScreen, QRect(0, 0, 1920, 1048)}},
                          QRect(1880, 1052, 24, 24),
                          QPoint(1620, 648)},
        IconPlacementCase{
            "TopPanelMiddle", {{kScreen, QRect(0, 32, 1920, 1048)}}, QRect(1000, 4, 24, 24), QPoint(861, 32)},
        IconPlacementCase{
            "TopBarBesideALeftDock", {{kScreen, QRect(48, 32, 1872, 1048)}}, QRect(1700, 4, 24, 24), QPoint(1561, 32)},
        IconPlacementCase{"LeftPanel", {{kScreen, QRect(48, 0, 1872, 1080)}}, QRect(12, 500, 24, 24), QPoint(48, 311)},
        IconPlacementCase{
            "LeftPanelBottomCorner", {{kScreen, QRect(48, 0, 1872, 1080)}}, QRect(12, 1050, 24, 24), QPoint(48, 680)},
        IconPlacementCase{
            "RightPanel", {{kScreen, QRect(0, 0, 1880, 1080)}}, QRect(1888, 900, 24, 24), QPoint(1580, 680)},
        IconPlacementCase{
            "PointerOnAPanelWithoutStrutLowerHalf", {{kScreen, kScreen}}, QRect(1000, 1070, 1, 1), QPoint(850, 670)},
        IconPlacementCase{
            "PointerOnAPanelWithoutStrutUpperHalf", {{kScreen, kScreen}}, QRect(10, 10, 1, 1), QPoint(0, 11)},
        IconPlacementCase{"SecondScreenBottomPanel",
                          {{kScreen, QRect(0, 32, 1920, 1048)}, {kSecondScreen, QRect(1920, 0, 1280, 1000)}},
                          QRect(3100, 1004, 24, 24),
                          QPoint(2900, 600)},
        IconPlacementCase{"FirstScreenTopPanelOfTwo",
                          {{kScreen, QRect(0, 32, 1920, 1048)}, {kSecondScreen, QRect(1920, 0, 1280, 1000)}},
                          QRect(1900, 4, 20, 24),
                          QPoint(1620, 32)}),
    [](const auto& info) { return std::string(info.param.name); });

// With no screen there is no work area to fit into, so the result is empty and a caller has to
// check for it before using the point.
TEST(IconPlacement, NothingWithoutScreens) {
    EXPECT_EQ(PlaceNextToIcon(QRect(0, 0, 1, 1), {}, QSize(300, 400)), std::nullopt);
}

// The four numbers are left, top, right and bottom, not a width and height. A work area that ends
// at 1048 leaves the strip from 1048 to 1080, and one that starts at 64 leaves the strip from 0 to
// 64.
TEST(TaskbarPosition, RectangleIsTheStripBesideTheWorkArea) {
    EXPECT_EQ(TaskbarPositionOf(QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1048)),
              (TaskbarPosition{TaskbarEdge::Bottom, 0, 1048, 1920, 1080}));
    EXPECT_EQ(TaskbarPositionOf(QRect(0, 0, 1920, 1080), QRect(64, 0, 1856, 1080)),
              (TaskbarPosition{TaskbarEdge::Left, 0, 0, 64, 1080}));
}

} // namespace
} // namespace pellmara
