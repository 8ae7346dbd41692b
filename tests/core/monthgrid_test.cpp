/*
 * Checks a month calendar of 42 cells, seven columns by six rows: which dates and kinds the cells
 * get, how events are filed and ordered, and what navigation and text macros give. The fixture
 * wires settings, translations and grid to one settable clock, and its Show helper lays out a
 * month with empty cells. Events arrive one by one through AddEvent or as a calendar's whole
 * answer through ReplaceEvents, and several tests demand the same rows from both. The larger rule
 * sets sit in tables run as parameterized tests.
 */
#include "core/monthgrid.h"
#include "fakes/manual_main_loop.h"
#include "platform/paths.h"
#include "settings/settings_fixture.h"
#include "settings/translations.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace pellmara {
namespace {

constexpr std::uint8_t kMondayFirst = 0;
constexpr std::uint8_t kSundayFirst = 1;

class MonthGridTest : public SettingsTest {
protected:
    // Translations is given the settings, and the grid is given both and the clock, so each object
    // must exist before the next is made.
    void SetUp() override {
        settings_ = std::make_unique<SettingsStore>(Locations());
        localization_ = std::make_unique<Translations>(*settings_);
        grid_ = std::make_unique<MonthGrid>(settings_->Common(), *localization_, clock_);
    }
    MonthGrid& Grid() { return *grid_; }
    SettingsStore& Settings() { return *settings_; }
    Translations& Localization() { return *localization_; }
    // SetDate alone changes the shown date but leaves the cells as they were built, so RebuildGrid
    // must come last. The first day is set before it because it shifts where the first row begins.
    void Show(int year, int month, int day, std::uint8_t firstDay) {
        settings_->Common().SetFirstDay(firstDay);
        grid_->SetDate(EncodeDate(year, month, day));
        grid_->RebuildGrid();
    }
    // One character per cell kind, a row per line of the grid.
    std::vector<std::string> KindRows() const {
        std::vector<std::string> rows;
        for (int row = 0; row < MonthGrid::kRows; ++row) {
            std::string kinds;
            for (int column = 0; column < MonthGrid::kColumns; ++column) {
                // The digit is the numeric value of the kind, so reordering DayKind would change
                // the strings expected in kGridCases.
                kinds += static_cast<char>('0' + static_cast<int>(grid_->Cell(column, row).Kind));
            }
            rows.push_back(kinds);
        }
        return rows;
    }
    // Builds a one-day event: the last day is left unset, which the grid files under the start day
    // alone. The title is derived from the identifier, so events built here sort by identifier
    // when their times tie.
    static Occurrence Event(const std::string& id, const std::string& calendar, TDateTime date) {
        return {id, calendar, date, EncodeTime(9, 0, 0), EncodeTime(10, 30, 0), "Meeting " + id};
    }

    // Now is noon, not midnight, so comparing dates with it has to drop the time of day. Members
    // are destroyed in reverse order, so the clock, declared first, outlives the grid that reads
    // it.
    test::SettableClock clock_{EncodeDateTime(2015, 2, 10, 12, 0, 0)};

private:
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<Translations> localization_;
    std::unique_ptr<MonthGrid> grid_;
};

// One month's layout. The last date is the first plus 41 days: 26 January 2015 plus 41 is 8 March.
struct GridCase {
    const char* name;
    int year, month;
    std::uint8_t firstDay;
    TDateTime today;
    TDateTime first;
    TDateTime last;
    std::vector<std::string> kinds; // 0 today, 1 ordinary, 2 weekend, 3 other month
};

class MonthGridLayoutTest : public MonthGridTest, public ::testing::WithParamInterface<GridCase> {};

TEST_P(MonthGridLayoutTest, DatesAndKindsOfTheCells) {
    const GridCase& row = GetParam();
    // Half a day is added so that today is noon while the cells hold whole dates. The clock is set
    // before Show because SetDate captures today from it.
    clock_.Set(row.today + 0.5);
    Show(row.year, row.month, 15, row.firstDay);
    EXPECT_EQ(Grid().FirstShownDate(), row.first);
    EXPECT_EQ(Grid().LastShownDate(), row.last);
    for (int index = 0; index < 42; ++index) {
        // Cells are counted row by row: index 15 is column 1, row 2, and in the first case holds
        // 26 January plus 15 days, 10 February, the cell marked 0.
        EXPECT_EQ(Grid().Cell(index % 7, index / 7).Date, row.first + index) << "cell " << index;
    }
    EXPECT_EQ(KindRows(), row.kinds);
}

// The kinds have a precedence. Today wins over other month: 3 March is a 0 in February's grid.
// Other month wins over weekend: Saturday 31 January is a 3, not a 2. Weekends follow the weekday
// and not the column, so with Sunday first they stand at both ends of a row. A month that begins
// on the first weekday, as June 2015 does, gets no leading days of the month before.
const GridCase kGridCases[] = {
    {"February2015MondayFirst",
     2015,
     2,
     kMondayFirst,
     EncodeDate(2015, 2, 10),
     EncodeDate(2015, 1, 26),
     EncodeDate(2015, 3, 8),
     {"3333332", "1111122", "1011122", "1111122", "1111123", "3333333"}},
    {"February2015SundayFirstTodayInMarch",
     2015,
     2,
     kSundayFirst,
     EncodeDate(2015, 3, 3),
     EncodeDate(2015, 2, 1),
     EncodeDate(2015, 3, 14),
     {"2111112", "2111112", "2111112", "2111112", "3303333", "3333333"}},
    {"June2015MondayFirstStartsOnTheFirst",
     2015,
     6,
     kMondayFirst,
     EncodeDate(2020, 1, 1),
     EncodeDate(2015, 6, 1),
     EncodeDate(2015, 7, 12),
     {"1111122", "1111122", "1111122", "1111122", "1133333", "3333333"}},
    {"TodayInThePreviousMonth",
     2015,
     3,
     kMondayFirst,
     EncodeDate(2015, 2, 23),
     EncodeDate(2015, 2, 23),
     EncodeDate(2015, 4, 5),
     {"0333332", "1111122", "1111122", "1111122", "1111122", "1133333"}},
};
INSTANTIATE_TEST_SUITE_P(Rows, MonthGridLayoutTest, ::testing::ValuesIn(kGridCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct WeekNumberCase {
    const char* name;
    int year, month;
    std::uint8_t firstDay;
    std::vector<int> weeks; // of the six rows
};

class WeekNumberTest : public MonthGridTest, public ::testing::WithParamInterface<WeekNumberCase> {};

// Each row shows the ISO week of its Monday: the first days of January may be in the year before's week 53 (2020 and
// 2026 have one) and the last of December in week 1; a Sunday-first row holds its Monday second.
TEST_P(WeekNumberTest, EachRowShowsTheIsoWeekOfItsMonday) {
    const WeekNumberCase& row = GetParam();
    Show(row.year, row.month, 15, row.firstDay);
    std::vector<int> weeks;
    for (int gridRow = 0; gridRow < MonthGrid::kRows; ++gridRow) {
        weeks.push_back(Grid().WeekNumberOfRow(gridRow));
    }
    EXPECT_EQ(weeks, row.weeks);
}

// In January 2027 with Sunday first, row 0 starts on 27 December, still week 52, but its Monday
// the 28th opens week 53. Row 1 starts on Sunday 3 January, the last day of week 53, and shows 1
// for Monday 4 January.
const WeekNumberCase kWeekNumberCases[] = {
    {"December2020MondayFirst", 2020, 12, kMondayFirst, {49, 50, 51, 52, 53, 1}},
    {"January2021MondayFirst", 2021, 1, kMondayFirst, {53, 1, 2, 3, 4, 5}},
    {"January2021SundayFirst", 2021, 1, kSundayFirst, {53, 1, 2, 3, 4, 5}},
    {"December2025EndsInWeekOne", 2025, 12, kMondayFirst, {49, 50, 51, 52, 1, 2}},
    {"December2026MondayFirst", 2026, 12, kMondayFirst, {49, 50, 51, 52, 53, 1}},
    {"December2026SundayFirst", 2026, 12, kSundayFirst, {49, 50, 51, 52, 53, 1}},
    {"January2027SundayFirstRowOfSundayInWeek53", 2027, 1, kSundayFirst, {53, 1, 2, 3, 4, 5}},
    {"June2015MondayFirst", 2015, 6, kMondayFirst, {23, 24, 25, 26, 27, 28}},
};
INSTANTIATE_TEST_SUITE_P(Rows, WeekNumberTest, ::testing::ValuesIn(kWeekNumberCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MonthGridTest, TilesByKind) {
    EXPECT_STREQ(TileName(DayKind::Today), "currenttile");
    EXPECT_STREQ(TileName(DayKind::Ordinary), "maintile");
    EXPECT_STREQ(TileName(DayKind::Weekend), "weekendtile");
    EXPECT_STREQ(TileName(DayKind::OtherMonth), "othertile");
}

TEST_F(MonthGridTest, CellOfCoversExactlyTheShownDays) {
    Show(2015, 2, 1, kSundayFirst);
    // The position comes from the days since the first shown date: 10 February is 9 days on, so
    // column 9 % 7 = 2 and row 9 / 7 = 1; 14 March is 41 days on, column 6 and row 5.
    EXPECT_EQ(Grid().CellOf(EncodeDate(2015, 2, 1)), (CellPosition{0, 0}));
    EXPECT_EQ(Grid().CellOf(EncodeDateTime(2015, 2, 1, 23, 59, 59)), (CellPosition{0, 0}));
    EXPECT_EQ(Grid().CellOf(EncodeDate(2015, 2, 10)), (CellPosition{2, 1}));
    EXPECT_EQ(Grid().CellOf(EncodeDateTime(2015, 3, 14, 18, 0, 0)), (CellPosition{6, 5}));
    // One second before the grid, the distance is a small negative fraction of a day. Truncating
    // it towards zero would give day 0 and match the first cell, so it has to be rounded down.
    EXPECT_EQ(Grid().CellOf(EncodeDateTime(2015, 1, 31, 23, 59, 59)), std::nullopt);
    EXPECT_EQ(Grid().CellOf(EncodeDate(2015, 3, 15)), std::nullopt);
    // CellAt gives null for a day that is not shown, so its result may be dereferenced only for
    // days on the grid.
    EXPECT_EQ(Grid().CellAt(EncodeDate(2015, 3, 15)), nullptr);
}

TEST_F(MonthGridTest, EventsAreFiledOncePerEventAndCalendar) {
    Show(2015, 2, 1, kSundayFirst);
    // Of the five events added for 10 February one is a repeat, which leaves 4. One more each on
    // 11 February and 14 March make the total of 6.
    Grid().AddEvent(Event("a", "work", EncodeDate(2015, 2, 10)));
    Grid().AddEvent(Event("b", "work", EncodeDate(2015, 2, 10)));
    Grid().AddEvent(Event("a", "work", EncodeDate(2015, 2, 10))); // the same again
    Grid().AddEvent(Event("a", "home", EncodeDate(2015, 2, 10))); // the same identifier from another calendar
    Grid().AddEvent(Event("A", "work", EncodeDate(2015, 2, 10))); // identifiers compare with letter case
    Grid().AddEvent(Event("a", "work", EncodeDate(2015, 2, 11))); // an occurrence on another day
    Grid().AddEvent(Event("early", "work", EncodeDate(2015, 1, 31)));
    Grid().AddEvent(Event("late", "work", EncodeDate(2015, 3, 15)));
    Grid().AddEvent(Event("edge", "work", EncodeDate(2015, 3, 14)));

    const DayCell& day = *Grid().CellAt(EncodeDate(2015, 2, 10));
    ASSERT_EQ(day.Count(), 4);
    std::vector<std::tuple<std::string, std::string>> filed;
    for (const Occurrence* event : day.Events) {
        filed.emplace_back(event->eventid, event->calendarid);
    }
    // Capital A sorts before small a, so titles compare with letter case; ignoring it would tie
    // three rows and put the home one first. The two equal titles fall back to the calendar.
    EXPECT_EQ(filed, (std::vector<std::tuple<std::string, std::string>>{
                         {"A", "work"}, {"a", "home"}, {"a", "work"}, {"b", "work"}}))
        << "same times: by title, then by calendar";
    EXPECT_EQ(day.Events[0]->description, "Meeting A");
    EXPECT_EQ(day.Events[0]->endtime, EncodeTime(10, 30, 0));
    EXPECT_EQ(Grid().CellAt(EncodeDate(2015, 2, 11))->Count(), 1);
    EXPECT_EQ(Grid().CellAt(EncodeDate(2015, 3, 14))->Count(), 1);
    int total = 0;
    for (int index = 0; index < 42; ++index) {
        total += Grid().Cell(index % 7, index / 7).Count();
    }
    EXPECT_EQ(total, 6) << "the events outside the grid are dropped";
}

// Sunday-first February 2015 shows 1 February to 14 March: an occurrence is filed under each shown day it covers,
// one by one and in a calendar's answer alike.
TEST_F(MonthGridTest, AnOccurrenceIsFiledUnderEveryShownDayItCovers) {
    Show(2015, 2, 1, kSundayFirst);
    struct Row {
        const char* name;
        TDateTime first, last;
        std::vector<int> filedDays; // day numbers since 1 February
    };
    // The filed days are the span clipped to the grid: 25 January to 2 February keeps days 0 and
    // 1, and 13 to 20 March keeps 40 and 41. An end before the start counts as a single day on the
    // start date.
    const std::vector<Row> rows = {
        {"one day", EncodeDate(2015, 2, 10), EncodeDate(2015, 2, 10), {9}},
        {"over midnight", EncodeDate(2015, 2, 10), EncodeDate(2015, 2, 11), {9, 10}},
        {"begun last month", EncodeDate(2015, 1, 25), EncodeDate(2015, 2, 2), {0, 1}},
        {"past the last shown day", EncodeDate(2015, 3, 13), EncodeDate(2015, 3, 20), {40, 41}},
        {"wholly before", EncodeDate(2015, 1, 1), EncodeDate(2015, 1, 31), {}},
        {"an end before its start", EncodeDate(2015, 2, 10), EncodeDate(2015, 2, 1), {9}},
        {"over the whole grid", EncodeDate(2014, 12, 24), EncodeDate(2015, 4, 2),
         [] {
             std::vector<int> all(42);
             std::iota(all.begin(), all.end(), 0);
             return all;
         }()},
    };
    for (const Row& row : rows) {
        Occurrence event = Event("trip", "work", row.first);
        event.enddate = row.last;
        // Each row goes through both ways of filing. RebuildGrid empties the cells in between;
        // without it, events of the pass before would remain and be counted.
        for (const bool answered : {false, true}) {
            Grid().RebuildGrid();
            if (answered) {
                Grid().ReplaceEvents("work", {event, event});
            } else {
                Grid().AddEvent(event);
                Grid().AddEvent(event); // the same occurrence again
            }
            std::vector<int> filed;
            for (int index = 0; index < 42; ++index) {
                const DayCell& cell = Grid().Cell(index % 7, index / 7);
                if (cell.Count() > 0) {
                    EXPECT_EQ(cell.Count(), 1) << row.name;
                    filed.push_back(static_cast<int>(cell.Date - EncodeDate(2015, 2, 1)));
                }
            }
            EXPECT_EQ(filed, row.filedDays) << row.name << (answered ? " (answered)" : " (one by one)");
        }
    }
}

// Two calendars' answers of many occurrences, several to a day and many at the same times, of one day, of several
// days and of whole days also beyond the grid's edges, arriving in any order: every day lists the same rows in the
// same order as when they are filed one by one.
TEST_F(MonthGridTest, ManyOccurrencesAnsweredAreFiledAsOneByOne) {
    Show(2015, 2, 1, kSundayFirst);
    // A fixed seed gives the same occurrences in each run. A draw added inside the loop would
    // change the data after it.
    std::mt19937 random(7);
    OccurrenceList occurrences;
    for (int number = 0; number < 600; ++number) {
        const char* calendar = number % 3 == 0 ? "home" : "work";
        // Start days reach from 25 January (plus 0) to 20 March (plus 54), beyond the grid's 1
        // February to 14 March at both ends.
        Occurrence event = Event("event" + std::to_string(number), calendar,
                                 EncodeDate(2015, 1, 25) + static_cast<int>(random() % 55));
        // Forty titles and three start hours for 600 events make ties likely, so the later sort
        // keys come into play too.
        event.description = "Title " + std::to_string(random() % 40);
        event.starttime = EncodeTime(8 + static_cast<int>(random() % 3), 0, 0);
        event.endtime = event.starttime + EncodeTime(1, 0, 0);
        event.enddate = event.eventdate + (number % 7 == 0 ? static_cast<int>(random() % 10) : 0);
        event.allday = number % 11 == 0;
        occurrences.push_back(event);
    }
    const auto filedRows = [&] {
        std::vector<std::vector<std::tuple<std::string, std::string, std::string, TDateTime>>> days;
        for (int index = 0; index < 42; ++index) {
            auto& rows = days.emplace_back();
            for (const Occurrence* event : Grid().Cell(index % 7, index / 7).Events) {
                // Values are copied out instead of the pointers, because the lists are compared
                // after the grid has been rebuilt and filled again.
                rows.emplace_back(event->calendarid, event->eventid, event->originalstart, event->eventdate);
            }
        }
        return days;
    };
    for (const Occurrence& event : occurrences) {
        Grid().AddEvent(event);
    }
    const auto oneByOne = filedRows();
    // Guards the test itself: unless some day lists more than 20 rows, the comparison below would
    // say little about crowded days.
    ASSERT_GT(std::max_element(oneByOne.begin(), oneByOne.end(),
                               [](const auto& a, const auto& b) { return a.size() < b.size(); })
                  ->size(),
              20u);
    // Rounds 0 and 2 let home answer first, round 1 work, each with a newly shuffled list, so the
    // rows may depend neither on the order inside an answer nor on the order of the answers.
    for (int round = 0; round < 3; ++round) {
        std::shuffle(occurrences.begin(), occurrences.end(), random);
        Grid().RebuildGrid();
        for (const char* calendar : round % 2 == 0 ? std::vector{"home", "work"} : std::vector{"work", "home"}) {
            OccurrenceList answer;
            std::copy_if(occurrences.begin(), occurrences.end(), std::back_inserter(answer),
                         [&](const Occurrence& event) { return event.calendarid == calendar; });
            Grid().ReplaceEvents(calendar, answer);
        }
        EXPECT_EQ(filedRows(), oneByOne) << "round " << round;
    }
}

TEST_F(MonthGridTest, OccurrencesOfOneEventAreToldApartByTheirOriginalStart) {
    Show(2015, 2, 1, kSundayFirst);
    Occurrence morning = Event("daily", "work", EncodeDate(2015, 2, 10));
    morning.originalstart = "20150210T090000";
    Occurrence evening = morning;
    evening.originalstart = "20150210T170000";
    // Event, calendar and day are the same in these three entries, so only the original start
    // separates them: the second morning is a repeat and two rows remain.
    Grid().ReplaceEvents("work", {morning, evening, morning});
    EXPECT_EQ(Grid().CellAt(EncodeDate(2015, 2, 10))->Count(), 2);

    // A calendar's next answer replaces all it filed before, and only its own.
    Grid().AddEvent(Event("daily", "home", EncodeDate(2015, 2, 12)));
    Grid().ReplaceEvents("work", {evening});
    EXPECT_EQ(Grid().CellAt(EncodeDate(2015, 2, 10))->Count(), 1);
    EXPECT_EQ(Grid().CellAt(EncodeDate(2015, 2, 10))->Events[0]->originalstart, "20150210T170000");
    EXPECT_EQ(Grid().CellAt(EncodeDate(2015, 2, 12))->Count(), 1);
}

// An answer files an occurrence once per day, however often and under whichever of its days it comes, and also when
// it names a calendar whose occurrence a day holds already.
TEST_F(MonthGridTest, AnAnswerFilesEachOccurrenceOncePerDay) {
    Show(2015, 2, 1, kSundayFirst);
    Occurrence trip = Event("trip", "work", EncodeDate(2015, 2, 10));
    trip.enddate = EncodeDate(2015, 2, 12);
    const Occurrence tripsMiddle = Event("trip", "work", EncodeDate(2015, 2, 11));
    const Occurrence lunch = Event("lunch", "home", EncodeDate(2015, 2, 11));
    Grid().AddEvent(lunch);
    // On 11 February this leaves three rows: the trip, whose middle day is the same event again;
    // the home lunch, which AddEvent had filed already; and the work calendar's own lunch.
    Grid().ReplaceEvents("work", {trip, tripsMiddle, lunch, trip, Event("lunch", "work", EncodeDate(2015, 2, 11))});
    EXPECT_EQ(Grid().CellAt(EncodeDate(2015, 2, 10))->Count(), 1);
    const DayCell& middle = *Grid().CellAt(EncodeDate(2015, 2, 11));
    ASSERT_EQ(middle.Count(), 3);
    // The trip comes first because it spans several days; by title it would follow both lunches.
    EXPECT_EQ(middle.Events[0]->eventid, "trip");
    EXPECT_EQ(middle.Events[1]->calendarid, "home");
    EXPECT_EQ(middle.Events[2]->calendarid, "work") << "the same identifier in this calendar is another occurrence";
    EXPECT_EQ(Grid().CellAt(EncodeDate(2015, 2, 12))->Count(), 1);
}

struct OrderCase {
    const char* name;
    std::vector<Occurrence> arrival; // title, calendar, day, start, end, last day, all day
    std::vector<std::string> listed; // the titles of 10 February, top to bottom
};

// Days are days of February 2015 and default to the 10th, whose list is checked, so a span has to
// cover that day to be listed. The identifier is derived from the title: two events with one title
// are the same event, told apart by calendar.
Occurrence Timed(const char* title, const char* calendar, int startHour, int endHour, int firstDay = 10,
                 int lastDay = 10) {
    Occurrence event{std::string("id-") + title, calendar, EncodeDate(2015, 2, firstDay), EncodeTime(startHour, 0, 0),
                     EncodeTime(endHour, 0, 0),  title};
    event.enddate = EncodeDate(2015, 2, lastDay);
    return event;
}

Occurrence AllDay(const char* title, const char* calendar, int firstDay = 10, int lastDay = 10) {
    Occurrence event = Timed(title, calendar, 0, 0, firstDay, lastDay);
    event.allday = true;
    return event;
}

// Events of several days come first, by their first day: the conference from the 9th stands above
// the trip from the 10th, although the trip starts at 7 and the conference at 10. The call at 8
// lasts one day and comes last. Among one-day events those lasting all day lead, then the earlier
// start, then the shorter (9 to 10 before 9 to 12), then title, then calendar.
const OrderCase kOrderCases[] = {
    {"by start", {Timed("late", "work", 14, 15), Timed("early", "work", 9, 10)}, {"early", "late"}},
    {"all day first",
     {Timed("early", "work", 0, 1), AllDay("holiday", "work"), Timed("noon", "work", 12, 13)},
     {"holiday", "early", "noon"}},
    {"same start: the shorter first, then by title",
     {Timed("long", "work", 9, 12), Timed("b", "work", 9, 10), Timed("a", "work", 9, 10)},
     {"a", "b", "long"}},
    {"several days first, the earlier begun before",
     {Timed("call", "work", 8, 9), Timed("conference", "work", 10, 18, 9, 11), Timed("trip", "work", 7, 20, 10, 12),
      AllDay("vacation", "home", 5, 14)},
     {"vacation", "conference", "trip", "call"}},
    {"two calendars interleave",
     {Timed("standup", "work", 9, 10), Timed("review", "work", 14, 15), Timed("dentist", "home", 11, 12),
      Timed("dinner", "home", 19, 21), AllDay("birthday", "home")},
     {"birthday", "standup", "dentist", "review", "dinner"}},
    {"same event in two calendars: by calendar",
     {Timed("sync", "work", 9, 10), Timed("sync", "home", 9, 10)},
     {"sync", "sync"}},
};

class OrderTest : public MonthGridTest, public ::testing::WithParamInterface<OrderCase> {
protected:
    // The titles and calendars of 10 February's rows, top to bottom.
    std::vector<std::pair<std::string, std::string>> Listed() {
        std::vector<std::pair<std::string, std::string>> rows;
        for (const Occurrence* event : Grid().CellAt(EncodeDate(2015, 2, 10))->Events) {
            rows.emplace_back(event->description, event->calendarid);
        }
        return rows;
    }
    static std::vector<std::string> Titles(const std::vector<std::pair<std::string, std::string>>& rows) {
        std::vector<std::string> titles;
        for (const auto& row : rows) {
            titles.push_back(row.first);
        }
        return titles;
    }
    // Each calendar's answer, in the order of its events' arrival.
    void Answer(const std::vector<Occurrence>& arrival, bool homeFirst) {
        for (const char* calendar : homeFirst ? std::vector{"home", "work"} : std::vector{"work", "home"}) {
            OccurrenceList answer;
            std::copy_if(arrival.begin(), arrival.end(), std::back_inserter(answer),
                         [&](const Occurrence& event) { return event.calendarid == calendar; });
            // A calendar without events in the case still answers, with an empty list, and that
            // must not disturb the other calendar's rows.
            Grid().ReplaceEvents(calendar, answer);
        }
    }
};

// Whichever calendar answers first, in whatever order its answer lists them, and however often it answers again,
// a day lists the same rows in the same order.
TEST_P(OrderTest, ADayListsItsRowsInTimeOrder) {
    const OrderCase& row = GetParam();
    Show(2015, 2, 1, kMondayFirst);
    for (const Occurrence& event : row.arrival) {
        Grid().AddEvent(event);
    }
    // The one-by-one result is the reference. Its titles are checked against the table, and the
    // answers below are compared with it including the calendars, which tell the two rows titled
    // sync apart.
    const auto filedOneByOne = Listed();
    EXPECT_EQ(Titles(filedOneByOne), row.listed) << row.name;

    std::vector<Occurrence> reversed(row.arrival.rbegin(), row.arrival.rend());
    for (const auto& [arrival, homeFirst] : {std::pair{row.arrival, true}, std::pair{reversed, false},
                                             std::pair{row.arrival, false}, std::pair{reversed, true}}) {
        Grid().RebuildGrid();
        Answer(arrival, homeFirst);
        // No rebuild comes before this second round, so each answer has to replace rows already on
        // the grid, now in the opposite calendar order.
        Answer(arrival, !homeFirst); // a refresh
        EXPECT_EQ(Listed(), filedOneByOne) << row.name << (homeFirst ? ", home first" : ", work first");
    }
}

// Tests are named by index because the case names hold spaces and colons, which gtest does not
// allow in test names. The other tables use their names and so must keep them unique and free of
// such characters.
INSTANTIATE_TEST_SUITE_P(Rows, OrderTest, ::testing::ValuesIn(kOrderCases),
                         [](const auto& info) { return std::to_string(info.index); });

TEST_F(MonthGridTest, NavigatingAwayAndBackEmptiesTheGrid) {
    Show(2015, 2, 1, kSundayFirst);
    Grid().AddEvent(Event("a", "work", EncodeDate(2015, 2, 10)));
    Grid().Navigate("nextmonth");
    Grid().Navigate("previousmonth");
    EXPECT_EQ(Grid().CellAt(EncodeDate(2015, 2, 10))->Count(), 0);
    // Filing has to work again after the rebuilds: a leftover record of the first filing would
    // make this event look like a repeat and drop it. The second call is a real repeat.
    Grid().AddEvent(Event("a", "work", EncodeDate(2015, 2, 10)));
    Grid().AddEvent(Event("a", "work", EncodeDate(2015, 2, 10)));
    EXPECT_EQ(Grid().CellAt(EncodeDate(2015, 2, 10))->Count(), 1);
}

// The cells hold the events asked for their days until other days are shown or today moves to another cell.
TEST_F(MonthGridTest, CellsMatchTheShownDaysUntilTheDaysOrTodayChange) {
    Show(2015, 2, 1, kSundayFirst);
    EXPECT_TRUE(Grid().CellsMatchShownDays());
    Grid().SetDate(EncodeDate(2015, 2, 20));
    EXPECT_TRUE(Grid().CellsMatchShownDays()) << "another day of the same month";
    Grid().SetDate(EncodeDate(2015, 3, 1));
    EXPECT_FALSE(Grid().CellsMatchShownDays()) << "another month";
    // The answer turns true again without a rebuild, so it depends on comparing the built days
    // with the shown ones, not on whether SetDate was called.
    Grid().SetDate(EncodeDate(2015, 2, 1));
    EXPECT_TRUE(Grid().CellsMatchShownDays()) << "back on the month built";
    Settings().Common().SetFirstDay(kMondayFirst);
    EXPECT_FALSE(Grid().CellsMatchShownDays()) << "the week starts on another day";
    // The first day is put back so that the clock alone differs in the next check: one day later,
    // today is 11 February, another cell of the same grid.
    Settings().Common().SetFirstDay(kSundayFirst);
    clock_.Set(clock_.Now() + 1);
    EXPECT_FALSE(Grid().CellsMatchShownDays()) << "today is another cell";
    Grid().RebuildGrid();
    EXPECT_TRUE(Grid().CellsMatchShownDays());
}

TEST_F(MonthGridTest, DateUnderAPoint) {
    Show(2015, 2, 1, kSundayFirst);
    const double width = 30;
    const double height = 20;
    EXPECT_EQ(Grid().DateAt(0, 0, width, height), EncodeDate(2015, 2, 1));
    // -29 / 30 and -19 / 20 truncate to 0, so a point less than a cell beyond the top left still
    // hits the first cell, whereas CellOf rounds down.
    EXPECT_EQ(Grid().DateAt(-29, -19, width, height), EncodeDate(2015, 2, 1)) << "less than a cell outside";
    // 65 / 30 gives column 2 and 25 / 20 gives row 1, so the date is 1 * 7 + 2 = 9 days after 1
    // February.
    EXPECT_EQ(Grid().DateAt(65, 25, width, height), EncodeDate(2015, 2, 10));
    EXPECT_EQ(Grid().DateAt(209, 119, width, height), EncodeDate(2015, 3, 14));
    // -31 / 30 truncates to -1, which is no column, and the answer falls back to the clock's now,
    // time of day included. The far edges are exclusive: 210 / 30 is column 7 and 120 / 20 is row
    // 6, both one too far.
    EXPECT_EQ(Grid().DateAt(-31, 0, width, height), clock_.Now()) << "more than a cell to the left";
    EXPECT_EQ(Grid().DateAt(210, 0, width, height), clock_.Now());
    EXPECT_EQ(Grid().DateAt(0, 120, width, height), clock_.Now());
    EXPECT_EQ(Grid().DateAt(10, 10, 0, 0), clock_.Now()) << "no cell size";
}

struct NavigationCase {
    const char* name;
    int year, month;
    const char* action;
    int expectedYear, expectedMonth;
};

class NavigationTest : public MonthGridTest, public ::testing::WithParamInterface<NavigationCase> {};

TEST_P(NavigationTest, StepsRebuildsRepaintsAndReports) {
    const NavigationCase& row = GetParam();
    Show(row.year, row.month, 17, kMondayFirst);
    Grid().BuildTexts({"%MONTH% %YEAR%"});
    // Filed in the top left cell, so that its count of 0 after navigating proves the rebuild.
    Grid().AddEvent(Event("a", "work", Grid().FirstShownDate()));
    int repaints = 0;
    std::vector<std::tuple<int, int, int>> reports;
    Grid().OnRepaint = [&] { ++repaints; };
    Grid().OnChangeSelectedDate = [&](std::uint16_t year, std::uint16_t month, std::uint8_t day) {
        EXPECT_EQ(repaints, 1) << "the new month is painted before the events are asked for";
        reports.emplace_back(year, month, day);
    };

    Grid().Navigate(row.action);

    EXPECT_EQ(Grid().ShownYear(), row.expectedYear);
    EXPECT_EQ(Grid().ShownMonth(), row.expectedMonth);
    EXPECT_EQ(Grid().ShownDay(), 17);
    // One report is expected also for an unknown action or a step refused at the edge of the
    // years: Navigate still rebuilds and reports the unchanged month.
    EXPECT_EQ(reports, (std::vector<std::tuple<int, int, int>>{{row.expectedYear, row.expectedMonth, 17}}));
    EXPECT_EQ(Grid().Cell(0, 0).Count(), 0) << "rebuilt and emptied";
    EXPECT_EQ(Grid().Cell(0, 0).Date, Grid().FirstShownDate());
    // The list counts from 0, so month 12 takes entry 11. RefreshTexts is not called here, so
    // Navigate itself has to renew the texts.
    EXPECT_EQ(Grid().Texts()[0].Text, Localization().Translate(std::vector<std::string>{
                                          "january", "february", "march", "april", "may", "june", "july", "august",
                                          "september", "october", "november", "december"}[row.expectedMonth - 1]) +
                                          " " + std::to_string(row.expectedYear));
}

// Steps carry into the neighbouring year, as from January 2016 to December 2015. A step that would
// leave the years 1 to 9999 is refused whole, so neither month nor year changes.
const NavigationCase kNavigationCases[] = {
    {"PreviousMonthIntoTheYearBefore", 2016, 1, "previousmonth", 2015, 12},
    {"NextMonthIntoTheNextYear", 2015, 12, "nextmonth", 2016, 1},
    {"NextMonth", 2016, 3, "nextmonth", 2016, 4},
    {"NextYear", 2016, 3, "nextyear", 2017, 3},
    {"PreviousYear", 2016, 3, "previousyear", 2015, 3},
    {"ActionsCompareWithCase", 2016, 3, "NextMonth", 2016, 3},
    {"UnknownAction", 2016, 3, "close", 2016, 3},
    {"NoStepPastTheLastYear", 9999, 12, "nextmonth", 9999, 12},
    {"NoStepBeforeTheFirstYear", 1, 6, "previousyear", 1, 6},
};
INSTANTIATE_TEST_SUITE_P(Rows, NavigationTest, ::testing::ValuesIn(kNavigationCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct MacroCase {
    const char* name;
    std::uint8_t firstDay;
    const char* text;
    const char* expected;
};

class MacroTest : public MonthGridTest, public ::testing::WithParamInterface<MacroCase> {};

TEST_P(MacroTest, Expands) {
    Show(2016, 3, 5, GetParam().firstDay);
    // Shown, selected and current dates differ in day, month and year (5 March 2016, 4 July 2014,
    // 10 February 2015), so a macro that reads the wrong one gives a wrong text.
    Grid().SetSelectedDate(EncodeDateTime(2014, 7, 4, 15, 0, 0));
    EXPECT_EQ(Grid().ExpandMacros(GetParam().text), GetParam().expected);
}

// Numbers are not padded, and the weekday macros count columns, so %1DW% is MO or SU depending on
// the first day. In %%YEAR%NOW% the inner %YEAR% is replaced and leaves %2016NOW%, which is no
// macro and stays as it is.
const MacroCase kMacroCases[] = {
    {"Year", kMondayFirst, "%YEAR%", "2016"},
    {"Month", kMondayFirst, "%MONTH%", "MARCH"},
    {"Day", kMondayFirst, "%DAY%", "5"},
    {"MonthNow", kMondayFirst, "%MONTHNOW%", "FEBRUARY"},
    {"YearNow", kMondayFirst, "%YEARNOW%", "2015"},
    {"DayNow", kMondayFirst, "%DAYNOW%", "10"},
    {"SelectedDay", kMondayFirst, "%SELECTEDDAY%", "4"},
    {"SelectedMonth", kMondayFirst, "%SELECTEDMONTH%", "JULY"},
    {"SelectedYear", kMondayFirst, "%SELECTEDYEAR%", "2014"},
    {"WeekdaysMondayFirst", kMondayFirst, "%1DW% %2DW% %3DW% %4DW% %5DW% %6DW% %7DW%", "MO TU WE TH FR SA SU"},
    {"WeekdaysSundayFirst", kSundayFirst, "%1DW% %2DW% %3DW% %4DW% %5DW% %6DW% %7DW%", "SU MO TU WE TH FR SA"},
    {"EveryOccurrence", kMondayFirst, "%DAY%.%DAY%", "5.5"},
    {"MacrosMatchWithCase", kMondayFirst, "%month% %Year%", "%month% %Year%"},
    {"OtherTokensStay", kMondayFirst, "%8DW% %FOO% 100%", "%8DW% %FOO% 100%"},
    {"LaterMacrosSeeEarlierResults", kMondayFirst, "%%YEAR%NOW%", "%2016NOW%"},
    {"Empty", kMondayFirst, "", ""},
};
INSTANTIATE_TEST_SUITE_P(Rows, MacroTest, ::testing::ValuesIn(kMacroCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MonthGridTest, ExpandedMonthNamesAreExpandedFurther) {
    // The file is written before SetLanguage asks for that language. The name of March is itself a
    // macro here: %MONTH% becomes %YEAR%, which has to be replaced after the month to end as 2016.
    Home().Write("data/locale/locale_xx.json", R"({"translate":{"march":"%YEAR%"}})");
    Localization().SetLanguage("xx");
    Show(2016, 3, 5, kMondayFirst);
    EXPECT_EQ(Grid().ExpandMacros("%MONTH%"), "2016");
}

struct DayMonthCase {
    const char* name;
    const char* text;
    const char* expected;
};

class DayMonthTest : public MonthGridTest, public ::testing::WithParamInterface<DayMonthCase> {};

// Russian names a month after its day in the genitive; standing alone, the month keeps its own name.
TEST_P(DayMonthTest, RussianMonthAfterItsDayTakesTheGenitive) {
    // The project's own Russian file is copied into the test's home, so the expected words come
    // from the real translations.
    Home().Write("data/locale/locale_ru-ru.json",
                 ReadFile(std::filesystem::path(PELLMARA_SOURCE_DATA) / "locale" / "locale_ru-ru.json"));
    Localization().SetLanguage("ru-ru");
    Show(2016, 3, 5, kMondayFirst);
    Grid().SetSelectedDate(EncodeDate(2014, 12, 20));
    EXPECT_EQ(Grid().ExpandMacros(GetParam().text), GetParam().expected);
}

// The form depends on what stands before the month: ДЕКАБРЯ after %SELECTEDDAY%, ДЕКАБРЬ alone. A
// year after the month changes nothing, as МАРТ 2016 shows.
INSTANTIATE_TEST_SUITE_P(Rows, DayMonthTest,
                         ::testing::Values(DayMonthCase{"Selected", "%SELECTEDDAY% %SELECTEDMONTH% %SELECTEDYEAR%",
                                                        "20 ДЕКАБРЯ 2014"},
                                           DayMonthCase{"Shown", "%DAY% %MONTH%", "5 МАРТА"},
                                           DayMonthCase{"Now", "%DAYNOW% %MONTHNOW%", "10 ФЕВРАЛЯ"},
                                           DayMonthCase{"MonthAlone", "%MONTH% %YEAR%", "МАРТ 2016"},
                                           DayMonthCase{"SelectedMonthAlone", "%SELECTEDMONTH%", "ДЕКАБРЬ"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MonthGridTest, TextsFollowTheSkinRecords) {
    Show(2016, 3, 5, kMondayFirst);
    Grid().BuildTexts({"%MONTH% %YEAR%", "plain", "%SELECTEDDAY%"});
    ASSERT_EQ(Grid().Texts().size(), 3u);
    EXPECT_EQ(Grid().Texts()[0].Text, "MARCH 2016");
    EXPECT_EQ(Grid().Texts()[1].Text, "plain");
    // The selection starts at the clock's today, 10 February 2015, and Show does not move it to
    // the shown 5 March.
    EXPECT_EQ(Grid().Texts()[2].Text, "10") << "today is selected at start";

    Grid().SetSelectedDate(EncodeDate(2016, 3, 21));
    // Expands the stored records again, so the selected day turns from 10 to 21 without the
    // records being passed anew.
    Grid().RefreshTexts();
    EXPECT_EQ(Grid().Texts()[2].Text, "21");
    Grid().BuildTexts({});
    EXPECT_TRUE(Grid().Texts().empty());
}

TEST_F(MonthGridTest, SetDateCapturesTodayFromTheClock) {
    // No RebuildGrid is needed here: SetDate alone sets the shown date and reads today from the
    // clock.
    Grid().SetDate(EncodeDateTime(2016, 3, 5, 8, 0, 0));
    EXPECT_EQ(Grid().ShownYear(), 2016);
    EXPECT_EQ(Grid().ShownMonth(), 3);
    EXPECT_EQ(Grid().ShownDay(), 5);
    EXPECT_EQ(Grid().TodayYear(), 2015);
    EXPECT_EQ(Grid().TodayMonth(), 2);
    EXPECT_EQ(Grid().TodayDay(), 10);
}

} // namespace
} // namespace pellmara
