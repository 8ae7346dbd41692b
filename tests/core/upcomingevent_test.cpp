/*
 * Asks which timed event comes next around 10 February 2015 and compares the sentence shown for
 * it, in English and Russian. The fixture stacks a settings store, translations and a month grid,
 * then fills the grid with two calendars of events. The moment asked about is passed in by each
 * row, while the clock given to the grid starts at 08:00. Default format settings outlive a single
 * test, so each row sets its own and TearDown puts the old ones back.
 */
#include "core/upcomingevent.h"
#include "fakes/manual_main_loop.h"
#include "platform/formatsettings.h"
#include "platform/paths.h"
#include "settings/settings_fixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace pellmara {
namespace {

struct UpcomingCase {
    // Becomes part of the test's name, so it must be unique in the table and hold letters, digits
    // or underscores.
    const char* name;
    const char* language;
    TDateTime now;
    // Minutes round up: at 09:48:30 the 10:00 event is 11.5 minutes away and reads 12. At 60
    // minutes ahead the text still counts minutes, at 90 it gives the start time.
    const char* line; // empty: nothing to come
};

TDateTime At(int day, int hour, int minute, int second = 0) {
    return EncodeDateTime(2015, 2, day, hour, minute, second);
}

// Tuesday 10 February 2015: an all-day holiday, a trip since yesterday, a stand-up at 10:00 and a review at 14:00;
// planning on Wednesday at 09:00.
const UpcomingCase kUpcomingCases[] = {
    {"WithinTheHour", "en-us", At(10, 9, 48), "Stand-up in 12 min"},
    {"PartMinutesRoundUp", "en-us", At(10, 9, 48, 30), "Stand-up in 12 min"},
    {"LastMinute", "en-us", At(10, 9, 59, 50), "Stand-up in 1 min"},
    {"AnHourAhead", "en-us", At(10, 9, 0), "Stand-up in 60 min"},
    {"LaterToday", "en-us", At(10, 8, 30), "Stand-up at 10:00 AM"},
    {"AStartedOneIsPast", "en-us", At(10, 10, 0), "Review at 02:00 PM"},
    {"Tomorrow", "en-us", At(10, 14, 0, 1), "Planning tomorrow at 09:00 AM"},
    {"NothingLeft", "en-us", At(11, 9, 30), ""},
    {"RussianOne", "ru-ru", At(10, 9, 39), "Stand-up через 21 минуту"},
    {"RussianFew", "ru-ru", At(10, 9, 57), "Stand-up через 3 минуты"},
    {"RussianMany", "ru-ru", At(10, 9, 48), "Stand-up через 12 минут"},
    {"RussianLaterToday", "ru-ru", At(10, 10, 30), "Review в 14:00"},
    {"RussianTomorrow", "ru-ru", At(10, 20, 0), "Planning завтра в 09:00"},
};

class UpcomingEventTest : public SettingsTest, public testing::WithParamInterface<UpcomingCase> {
protected:
    // The order matters: the translations take the store, and the grid takes both.
    void SetUp() override {
        settings_ = std::make_unique<SettingsStore>(Locations());
        localization_ = std::make_unique<Translations>(*settings_);
        grid_ = std::make_unique<MonthGrid>(settings_->Common(), *localization_, clock_);
        grid_->SetDate(EncodeDate(2015, 2, 10));
        grid_->RebuildGrid();
        const auto timed = [](const char* id, int day, int hour, const char* title) {
            return Occurrence{id,   "work", EncodeDate(2015, 2, day), EncodeTime(hour, 0, 0), EncodeTime(hour, 30, 0),
                              title};
        };
        Occurrence holiday{"holiday", "family", EncodeDate(2015, 2, 10), 0, 0, "Holiday"};
        holiday.allday = true;
        // Runs from 18:00 on the 9th to 18:30 on the 11th, so it is under way in every row.
        // NothingLeft still expects an empty line, because an event that has started no longer
        // counts.
        Occurrence trip = timed("trip", 9, 18, "Trip");
        trip.enddate = EncodeDate(2015, 2, 11);
        grid_->ReplaceEvents("family", {holiday});
        // Review is handed over before Stand-up, so the morning rows show that the start time
        // decides and not the place in this list.
        grid_->ReplaceEvents("work", {timed("review", 10, 14, "Review"), trip, timed("standup", 10, 10, "Stand-up"),
                                      timed("planning", 11, 9, "Planning")});
    }
    void TearDown() override { SetDefaultFormatSettings(savedFormats_); }

    test::SettableClock clock_{EncodeDateTime(2015, 2, 10, 8, 0, 0)};
    // Taken when the fixture is constructed, before the test body changes the defaults.
    FormatSettings savedFormats_ = DefaultFormatSettings();
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<Translations> localization_;
    std::unique_ptr<MonthGrid> grid_;
};

TEST_P(UpcomingEventTest, NamesTheNextTimedEventAndItsStart) {
    const bool russian = std::string(GetParam().language) == "ru-ru";
    // The formats decide between 10:00 AM and 14:00, the language between the words around them,
    // so both have to be set.
    SetDefaultFormatSettings(russian ? FormatSettings::Russian() : FormatSettings::EnglishUnitedStates());
    Home().Write("data/locale/locale_ru-ru.json",
                 ReadFile(std::filesystem::path(PELLMARA_SOURCE_DATA) / "locale" / "locale_ru-ru.json"));
    localization_->SetLanguage(GetParam().language);
    const std::optional<UpcomingEvent> upcoming = FindUpcomingEvent(*grid_, GetParam().now);
    EXPECT_EQ(upcoming ? UpcomingEventText(*localization_, *upcoming, GetParam().now) : std::string(), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Cases, UpcomingEventTest, testing::ValuesIn(kUpcomingCases),
                         [](const testing::TestParamInfo<UpcomingCase>& info) { return std::string(info.param.name); });

// Not a parameterised test, so GetParam must not be called here. AnHourAhead asks at this same
// moment and finds the stand-up, so only the grid's month makes the difference.
TEST_F(UpcomingEventTest, NothingWhileTheGridShowsAnotherMonth) {
    grid_->SetDate(EncodeDate(2015, 4, 10));
    grid_->RebuildGrid();
    EXPECT_FALSE(FindUpcomingEvent(*grid_, At(10, 9, 0)));
}

} // namespace
} // namespace pellmara
