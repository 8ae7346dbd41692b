#include "app/program.h"

#include "app/corewindows.h"
#include "app/instancechannel.h"
#include "app/quitsignals.h"
#include "core/core.h"
#include "core/instancelock.h"
#include "demo/demohome.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/qt/qt_main_loop.h"

#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace pellmara {

namespace {

int StartCore(QApplication& application, TPluginRegistry plugins, TGoogleAuthSource buildClient, TUpdateSettings update,
              SettingsLocations locations, const TSingleInstanceLock& lock) {
    CoreParts parts;
    parts.locations = std::move(locations);
    parts.plugins = std::move(plugins);
    parts.makeWindows = [buildClient = std::move(buildClient), update = std::move(update)](TmoCore& core) {
        return std::make_unique<TmoCoreWindows>(core, TDesktopServices::Default(), buildClient, update);
    };
    std::shared_ptr<TmoCore> core = TmoCore::Create(std::move(parts));
    std::optional<TInstanceServer> server;
    if (lock.InPrivateFolder()) {
        server.emplace(InstanceSocketPath(lock.LockFile()), [&core] { core->ShowCalendar(); });
    }
    const int exitCode = application.exec();
    core->Shutdown();
    core.reset();
    return exitCode;
}

QtMainLoop& ProgramQtMainLoop() {
    // Never destroyed: it must be made and destroyed on the GUI thread while the application object exists.
    static QtMainLoop* const loop = std::make_unique<QtMainLoop>().release();
    return *loop;
}

// The providers have been released and asked their workers to stop, and no worker can wait for the main thread any
// more; a worker inside a transfer abandons it within about a second.
void JoinWorkersOrLeave(int exitCode) {
    ProgramQtMainLoop().Stop();
    TWorkerThreads& workers = ProgramWorkerThreads();
    if (!workers.JoinAll(kWorkerStopTime)) {
        GetLog().Error(std::to_string(workers.Count()) + " worker threads did not stop within " +
                       std::to_string(kWorkerStopTime.count()) + " s; leaving without cleaning up");
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
}

// Qt ends the process with exit() when the display connection breaks (the session ended, the X server died), past
// the joining above. Workers nobody asked to stop would then hold the owner's destructor for as long as they sleep.
void LeaveAtOnceWhileWorkersRun() {
    if (ProgramWorkerThreads().Count() > 0) {
        std::fflush(nullptr);
        std::_Exit(EXIT_FAILURE);
    }
}

} // namespace

IMainLoop& ProgramMainLoop() {
    return ProgramQtMainLoop();
}

TWorkerThreads& ProgramWorkerThreads() {
    static TWorkerThreads workers;
    return workers;
}

int RunProgram(TmoApplication& application, TPluginRegistry plugins, TGoogleAuthSource buildClient,
               TUpdateSettings update, TRunPlaces places) {
    const TSingleInstanceLock lock(places.lockFolder);
    if (!lock.IsFirstInstance()) {
        if (AskFirstInstanceToShow(InstanceSocketPath(lock.LockFile()))) {
            return 0;
        }
        std::cerr << "Pellmara is already running but does not answer.\n";
        return 1;
    }
    const TQuitOnSignals quitOnSignals;
    static const bool leaveRegistered = std::atexit(LeaveAtOnceWhileWorkersRun) == 0;
    if (!leaveRegistered) {
        GetLog().Warning("cannot register the exit handler for running workers");
    }
    int exitCode = 1;
    try {
        exitCode = StartCore(application, std::move(plugins), std::move(buildClient), std::move(update),
                             std::move(places.settings), lock);
    } catch (const std::exception& error) {
        GetLog().Error(error.what());
        QMessageBox::critical(nullptr, "Pellmara", QString::fromStdString(error.what()));
    }
    JoinWorkersOrLeave(exitCode);
    return exitCode;
}

std::optional<TRunPlaces> MakeDemoPlaces() {
    // Static, so that exit() removes it too.
    static std::optional<TDemoHome> home;
    try {
        home.emplace(TempFolder(), SeedFolder(), ProgramPath(), DemoLanguage(MessagesLocaleName()), NowUtc());
        home->PointEnvironmentHere();
    } catch (const std::exception& error) {
        GetLog().Error(error.what());
        QMessageBox::critical(nullptr, "Pellmara", QString::fromStdString(error.what()));
        return std::nullopt;
    }
    return TRunPlaces{home->Locations(), home->Folder()};
}

} // namespace pellmara
