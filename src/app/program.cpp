#include "app/program.h"

#include "app/instancechannel.h"
#include "app/qtfrontend.h"
#include "app/qttranslations.h"
#include "app/quitonsignals.h"
#include "app/sleepwatcher.h"
#include "core/appcontroller.h"
#include "core/singleinstancelock.h"
#include "demo/demohome.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/qt/qtmainloop.h"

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

int StartCore(TrayApplication& application, LinkedProviders providers, UpdateSettings update,
              SettingsLocations locations, SingleInstanceLock& lock) {
    CoreParts parts;
    parts.locations = std::move(locations);
    parts.plugins = std::move(providers.kinds);
    parts.loop = &ProgramMainLoop();
    parts.makeWindows = [pages = std::move(providers.pages), update = std::move(update)](AppController& core) {
        return std::make_unique<QtFrontend>(core, DesktopServices::Default(), pages, update);
    };
    std::shared_ptr<AppController> core = AppController::Create(std::move(parts));
    const SleepWatcher wakeUps(QDBusConnection::systemBus(), [&core] { core->Resumed(); });
    std::optional<InstanceServer> server;
    const auto showCalendar = [&core] { core->ShowCalendar(); };
    if (const int listening = lock.TakeListeningSocket(); listening >= 0) {
        server.emplace(listening, showCalendar);
    } else if (lock.InPrivateFolder()) {
        server.emplace(InstanceSocketPath(lock.LockFile()), showCalendar);
    }
    application.FailureText = [&core] { return core->Localization().Texts().actionFailed; };
    const int exitCode = application.exec();
    application.FailureText = [] { return LocaleTexts().actionFailed; };
    core->Shutdown();
    core.reset();
    return exitCode;
}

// The start failed, perhaps before the settings were read or because they could not be: the user is told in the
// desktop's language from the shipped texts, and the reason goes to the log and to the terminal, if any.
void TellStartFailed(const std::exception& error) {
    GetLog().Error(std::string("the start failed: ") + error.what());
    std::cerr << "pellmara: " << error.what() << "\n";
    const std::string language = DemoLanguage(MessagesLocaleName());
    LocaleTexts texts;
    try {
        texts = ReadLocaleTexts(SeedFolder() / "locale" / ("locale_" + language + ".json"));
    } catch (const std::exception& unreadable) {
        GetLog().Warning(std::string(unreadable.what()) + "; the start error is told in English");
    }
    const QtTranslations qtTexts(language); // the box's own button
    QMessageBox::critical(nullptr, "Pellmara", QString::fromStdString(texts.startFailed));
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
    WorkerThreads& workers = ProgramWorkerThreads();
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

MainLoop& ProgramMainLoop() {
    return ProgramQtMainLoop();
}

WorkerThreads& ProgramWorkerThreads() {
    static WorkerThreads workers;
    return workers;
}

int RunProgram(TrayApplication& application, LinkedProviders providers, UpdateSettings update, RunPlaces places) {
    SingleInstanceLock lock(places.lockFolder);
    if (!lock.IsFirstInstance()) {
        const bool answered = lock.AbstractName().empty() ? AskFirstInstanceToShow(InstanceSocketPath(lock.LockFile()))
                                                          : AskAbstractInstanceToShow(lock.AbstractName());
        if (answered) {
            return 0;
        }
        std::cerr << "Pellmara is already running but does not answer.\n";
        return 1;
    }
    const QuitOnSignals quitOnSignals;
    static const bool leaveRegistered = std::atexit(LeaveAtOnceWhileWorkersRun) == 0;
    if (!leaveRegistered) {
        GetLog().Warning("cannot register the exit handler for running workers");
    }
    int exitCode = 1;
    try {
        exitCode = StartCore(application, std::move(providers), std::move(update), std::move(places.settings), lock);
    } catch (const std::exception& error) {
        TellStartFailed(error);
    }
    JoinWorkersOrLeave(exitCode);
    return exitCode;
}

std::optional<RunPlaces> MakeDemoPlaces() {
    // Static, so that exit() removes it too.
    static std::optional<DemoHome> home;
    try {
        home.emplace(TempFolder(), SeedFolder(), ProgramPath(), DemoLanguage(MessagesLocaleName()), NowUtc());
        home->PointEnvironmentHere();
    } catch (const std::exception& error) {
        TellStartFailed(error);
        return std::nullopt;
    }
    return RunPlaces{home->Locations(), home->Folder()};
}

} // namespace pellmara
