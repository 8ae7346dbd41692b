/*
 * Checks which sound ids a reminder asks its player for, and in what order. Each row sets up a
 * fake player with a theme and a switch for whether sound works, sets the option, plays once and
 * compares the recorded ids. Because requests are compared, not their results, one attempt too
 * many fails a row just as a missing one does.
 */
#include "fakes/tablerows.h"
#include "notify/remindersound.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace pellmara {
namespace {

// A sound theme of the ids it holds, on a machine that can play sounds or cannot.
class FakeSoundPlayer final : public SoundPlayer {
public:
    FakeSoundPlayer(std::set<std::string> theme, bool canPlay)
        : theme_(std::move(theme))
        , canPlay_(canPlay) {}

    SoundResult PlayEvent(const std::string& eventId) override {
        // Recorded before the early return, so an attempt that fails still counts.
        Asked.push_back(eventId);
        // Tested before the theme: NoSoundServerTriesOnce has the fallback in its theme, yet must
        // get Unavailable rather than Missing, and so no second request.
        if (!canPlay_) {
            return SoundResult::Unavailable;
        }
        return theme_.contains(eventId) ? SoundResult::Played : SoundResult::Missing;
    }

    std::vector<std::string> Asked;

private:
    std::set<std::string> theme_;
    bool canPlay_;
};

struct SoundRow {
    const char* name;
    std::set<std::string> theme;
    bool canPlay;
    bool option;
    std::vector<std::string> asked;
};

class ReminderSoundTest : public ::testing::TestWithParam<SoundRow> {};

TEST_P(ReminderSoundTest, AsksForTheAlarmSoundThenTheFallback) {
    FakeSoundPlayer player(GetParam().theme, GetParam().canPlay);
    GeneralOptions options(Autostart("/opt/pellmara/bin/pellmara", "/nonexistent/autostart"));
    options.SetReminderSound(GetParam().option);
    ReminderSound(player, options).Play();
    EXPECT_EQ(player.Asked, GetParam().asked);
}

const SoundRow kSoundRows[] = {
    {"ThemeWithTheAlarm", {"alarm-clock-elapsed", "message-new-instant"}, true, true, {"alarm-clock-elapsed"}},
    {"ThemeWithoutTheAlarm", {"message-new-instant"}, true, true, {"alarm-clock-elapsed", "message-new-instant"}},
    {"ThemeWithNeither", {}, true, true, {"alarm-clock-elapsed", "message-new-instant"}},
    {"NoSoundServerTriesOnce", {"message-new-instant"}, false, true, {"alarm-clock-elapsed"}},
    {"TurnedOff", {"alarm-clock-elapsed"}, true, false, {}},
};
INSTANTIATE_TEST_SUITE_P(Rows, ReminderSoundTest, ::testing::ValuesIn(kSoundRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pellmara
