#include "app/sleepwatcher.h"
#include "fakes/qt/private_bus.h"

#include <QAction>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTest>
#include <gtest/gtest.h>

namespace pellmara {
namespace {

// Sends PrepareForSleep(sleeping) and waits until the bus has taken it, so that what each sender says reaches the
// listeners in the order said.
void Say(QDBusConnection& sender, bool sleeping) {
    QDBusMessage signal = QDBusMessage::createSignal(SleepWatcher::kPath, SleepWatcher::kInterface, "PrepareForSleep");
    signal << sleeping;
    ASSERT_TRUE(sender.send(signal));
    sender.interface()->isServiceRegistered("org.example.RoundTrip");
}

// The login manager of a private bus says the machine goes to sleep and then that it woke up: the watcher calls back
// on the waking alone, and not for the same signal from a sender that is not the login manager.
TEST(SleepWatcher, CallsBackWhenTheLoginManagerSaysTheMachineWokeUp) {
    const test::PrivateBus bus;
    QDBusConnection logind = bus.Connect("fake-logind");
    ASSERT_TRUE(logind.registerService(SleepWatcher::kService));
    QDBusConnection impostor = bus.Connect("impostor");
    QDBusConnection program = bus.Connect("pellmara");
    int wakeUps = 0;
    const SleepWatcher watcher(program, [&] { ++wakeUps; });
    // Counts every PrepareForSleep that reaches the program's connection, from any sender; the watcher has seen a
    // signal once this has.
    QAction heard;
    int heardCount = 0;
    QObject::connect(&heard, &QAction::triggered, [&] { ++heardCount; });
    ASSERT_TRUE(
        program.connect({}, SleepWatcher::kPath, SleepWatcher::kInterface, "PrepareForSleep", &heard, SLOT(trigger())));

    Say(logind, true);
    Say(logind, false);
    Say(impostor, false);
    Say(logind, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return heardCount == 4; }, 10000));
    EXPECT_EQ(wakeUps, 1);
}

} // namespace
} // namespace pellmara
