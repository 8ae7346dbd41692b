#include "fakes/recording_log.h"
#include "platform/canberrasoundplayer.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace pellmara {
namespace {

// Without anything to play through, a reminder stays silent: no error, no message to the user, and the next one
// tries again.
TEST(CanberraSoundPlayer, WithoutASoundSystemIsSilentAndTriesAgainNextTime) {
    // libcanberra takes the backend this names, and there is none of this name.
    ASSERT_EQ(setenv("CANBERRA_DRIVER", "pellmara-no-such-driver", 1), 0);
    const test::ScopedLogCapture capture;
    CanberraSoundPlayer player("Pellmara test");
    EXPECT_EQ(player.PlayEvent("alarm-clock-elapsed"), SoundResult::Unavailable);
    EXPECT_EQ(player.PlayEvent("alarm-clock-elapsed"), SoundResult::Unavailable);
    EXPECT_TRUE(capture.Log().TextsAt("warning").empty());
    EXPECT_TRUE(capture.Log().TextsAt("error").empty());
    EXPECT_EQ(capture.Log().TextsAt("debug").size(), 2u) << "each failure is noted for the developer";
    unsetenv("CANBERRA_DRIVER");
}

} // namespace
} // namespace pellmara
