/*
 * Checks how shown, dismissed and snoozed reminders survive from one run to the next.
 * ReminderState reads its file when constructed, takes changes in memory through MarkShown,
 * Dismiss and Snooze, and writes them out in Save, which also prunes. The tests therefore save one
 * state and build another on the same path to play a restart. All times are offsets from a fixed
 * kNow, so results do not depend on the clock.
 */
#include "core/reminderstate.h"
#include "fakes/recording_log.h"
#include "fakes/tablerows.h"
#include "fakes/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace pellmara::test {
namespace {

const TDateTime kNow = EncodeDateTime(2020, 1, 14, 9, 0, 0);

// Builds the same key for the same arguments, so tests can call it again to look a reminder up
// instead of keeping the record. The original start stays fixed even when the start differs, as
// with a moved occurrence.
ReminderRecord Shown(const std::string& eventId, TDateTime start, int lead = 10) {
    ReminderRecord record;
    record.Key = {"work@example.com", eventId, start, lead};
    record.OriginalStart = "20200114T100000";
    record.OccurrenceEnd = start + kOneHour;
    return record;
}

// Keeps the nine permission bits and drops the file type, so the result compares directly with
// octal values such as 0600. If stat fails, the expectation reports the path and the zeroed struct
// gives 0.
int Mode(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return static_cast<int>(info.st_mode & 0777);
}

class ReminderStateTest : public testing::Test {
protected:
    std::filesystem::path File() const { return folder_.Path() / "state" / "pellmara" / "reminders.json"; }

    TempDir folder_;
};

// What a run recorded is known to the next one: a dismissed reminder, a snooze with its time, and that a moved
// occurrence or another lead time is another reminder.
TEST_F(ReminderStateTest, ARestartKnowsWhatWasShownDismissedAndSnoozed) {
    {
        // This state lives in its own block so that it is gone before the second one reads the
        // file.
        ReminderState state(File());
        state.MarkShown(Shown("standup", kNow + kOneHour));
        state.MarkShown(Shown("review", kNow + 2 * kOneHour));
        state.Dismiss(Shown("standup", kNow + kOneHour).Key.Text());
        state.Snooze(Shown("review", kNow + 2 * kOneHour).Key.Text(), kNow + 15 * kOneMinute);
        state.Save(kNow);
    }
    ReminderState state(File());
    EXPECT_TRUE(state.Known(Shown("standup", kNow + kOneHour).Key));
    EXPECT_TRUE(state.Records().at(Shown("standup", kNow + kOneHour).Key.Text()).Dismissed);
    EXPECT_FALSE(state.Known(Shown("standup", kNow + 2 * kOneHour).Key)) << "a moved occurrence";
    EXPECT_FALSE(state.Known(Shown("standup", kNow + kOneHour, 5).Key)) << "another lead time";

    // A snooze is due from its exact time on: nothing at 14 minutes, one record at 15.
    EXPECT_TRUE(state.DueSnoozes(kNow + 14 * kOneMinute).empty());
    const auto due = state.DueSnoozes(kNow + 15 * kOneMinute);
    ASSERT_EQ(due.size(), 1U);
    EXPECT_EQ(due[0].Key.EventId, "review");
    EXPECT_EQ(due[0].OriginalStart, "20200114T100000");
    // Showing the snoozed reminder again is what clears its snooze; asking for due ones does not.
    state.MarkShown(due[0]);
    EXPECT_TRUE(state.DueSnoozes(kNow + kOneHour).empty()) << "a snooze comes once";
}

TEST_F(ReminderStateTest, TheFileAndItsFolderAreTheUsersAlone) {
    ReminderState state(File());
    state.MarkShown(Shown("standup", kNow));
    state.Save(kNow);
    EXPECT_EQ(Mode(File()), 0600);
    EXPECT_EQ(Mode(File().parent_path()), 0700);
}

TEST_F(ReminderStateTest, PastOccurrencesArePrunedAndTheRecordsBounded) {
    ReminderState state(File());
    // Subtracting 3 means three days, so this occurrence, one hour long, ended well before the
    // save.
    state.MarkShown(Shown("long-over", kNow - 3));
    ReminderRecord snoozedLongAgo = Shown("snoozed", kNow - 3);
    state.MarkShown(snoozedLongAgo);
    state.Snooze(snoozedLongAgo.Key.Text(), kNow + kOneHour);
    // Adds ten records more than the bound, with starts one minute apart, so the bound has to drop
    // some that are not over yet. Index 2009 is the last one when the bound is 2000.
    for (std::size_t index = 0; index < ReminderState::kMaxRecords + 10; ++index) {
        state.MarkShown(Shown("event" + std::to_string(index), kNow + static_cast<double>(index) * kOneMinute));
    }
    state.Save(kNow);
    EXPECT_EQ(state.Records().size(), ReminderState::kMaxRecords);
    EXPECT_FALSE(state.Known(Shown("long-over", kNow - 3).Key));
    EXPECT_FALSE(state.Known(Shown("event0", kNow).Key)) << "the earliest go first";
    EXPECT_TRUE(state.Known(Shown("event2009", kNow + 2009 * kOneMinute).Key));
    EXPECT_LE(std::filesystem::file_size(File()), ReminderState::kMaxFileBytes);
}

struct BadFileRow {
    const char* name;
    std::string content;
};

// Takes the fixture from ReminderStateTest and just the parameter from WithParamInterface, since
// TestWithParam would bring in testing::Test a second time.
class BadStateFileTest : public ReminderStateTest, public testing::WithParamInterface<BadFileRow> {};

// A file the program cannot use is logged, ignored and replaced whole by the next save; the program goes on.
TEST_P(BadStateFileTest, IsIgnoredAndReplaced) {
    // The file has to be in place before the state is constructed, as that is when it is read and
    // the warning logged.
    folder_.Write(File().lexically_relative(folder_.Path()), GetParam().content);
    ScopedLogCapture log;
    ReminderState state(File());
    EXPECT_TRUE(state.Records().empty());
    ASSERT_EQ(log.Log().TextsAt("warning").size(), 1U);
    EXPECT_NE(log.Log().TextsAt("warning")[0].find("reminders.json"), std::string::npos);

    state.MarkShown(Shown("standup", kNow));
    state.Save(kNow);
    EXPECT_TRUE(ReminderState(File()).Known(Shown("standup", kNow).Key));
}

// The rows range from broken JSON to valid JSON of the wrong shape or version. DeeplyNested opens
// 100000 arrays, which could exhaust the stack of a recursive reader, and Oversized is one byte
// past the limit.
INSTANTIATE_TEST_SUITE_P(
    Files, BadStateFileTest,
    testing::Values(BadFileRow{"Truncated", R"({"version": 1, "reminders": [{"calendar": "a")"},
                    BadFileRow{"NotJson", "\x89PNG\r\n"}, BadFileRow{"WrongShape", R"({"version": 1, "reminders": 7})"},
                    BadFileRow{"RecordWithoutStart", R"({"version": 1, "reminders": [{"calendar": "a", "event": "b",
                                                         "lead": 10, "end": 43844.5}]})"},
                    BadFileRow{"UnknownVersion", R"({"version": 2, "reminders": []})"},
                    BadFileRow{"DeeplyNested", std::string(100000, '[')},
                    BadFileRow{"Oversized", std::string(ReminderState::kMaxFileBytes + 1, ' ')}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pellmara::test
