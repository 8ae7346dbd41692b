/*
 * Raises SIGTERM and SIGINT inside a running Qt event loop and checks that the loop ends, that a
 * second QuitOnSignals is refused while the first lives, and that the former handler is back once
 * it is destroyed.
 */
#include "app/quitonsignals.h"

#include <QCoreApplication>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>
#include <stdexcept>

namespace pellmara {
namespace {

// The handler in place for a signal.
void (*HandlerOf(int signal))(int) {
    // With a null new action, sigaction changes nothing and only reports the current one.
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    return current.sa_handler;
}

class QuitSignalsTest : public ::testing::TestWithParam<int> {};

TEST_P(QuitSignalsTest, SignalEndsTheEventLoopAndTheFormerHandlerComesBack) {
    const auto before = HandlerOf(GetParam());
    {
        const QuitOnSignals quitOnSignals;
        bool timedOut = false;
        QTimer safetyNet;
        safetyNet.setSingleShot(true);
        QObject::connect(&safetyNet, &QTimer::timeout, [&timedOut] {
            timedOut = true;
            QCoreApplication::quit();
        });
        // Keeps a failure from hanging the test: without the quit on the signal, exec would not
        // return.
        safetyNet.start(std::chrono::seconds(30));
        // A zero timer fires once exec is running, so the signal meets a live loop.
        QTimer::singleShot(0, [] { std::raise(GetParam()); });
        QCoreApplication::exec();
        EXPECT_FALSE(timedOut) << "the signal did not end the event loop";
        EXPECT_THROW(QuitOnSignals(), std::logic_error) << "a second set of handlers would lose the first pipe";
    }
    EXPECT_EQ(HandlerOf(GetParam()), before);
}

INSTANTIATE_TEST_SUITE_P(TermAndInt, QuitSignalsTest, ::testing::Values(SIGTERM, SIGINT));

} // namespace
} // namespace pellmara
