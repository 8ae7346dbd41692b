#include "app/program.h"

#include "app/corewindows.h"
#include "app/instancechannel.h"
#include "core/core.h"
#include "core/instancelock.h"
#include "platform/log.h"
#include "platform/qt/qt_main_loop.h"

#include <QMessageBox>
#include <exception>
#include <iostream>
#include <memory>

namespace pellmara {

namespace {

int StartCore(QApplication& application, TPluginRegistry plugins, TGoogleAuthSource buildClient,
              const TSingleInstanceLock& lock) {
    CoreParts parts;
    parts.plugins = std::move(plugins);
    parts.makeWindows = [buildClient = std::move(buildClient)](TmoCore& core) {
        return std::make_unique<TmoCoreWindows>(core, TDesktopServices::Default(), buildClient);
    };
    std::shared_ptr<TmoCore> core = TmoCore::Create(std::move(parts));
    const TInstanceServer server(InstanceSocketPath(lock.LockFile()), [&core] { core->ShowCalendar(); });
    const int exitCode = application.exec();
    core->Shutdown();
    core.reset();
    return exitCode;
}

} // namespace

IMainLoop& ProgramMainLoop() {
    static QtMainLoop* const loop = std::make_unique<QtMainLoop>().release();
    return *loop;
}

int RunProgram(TmoApplication& application, TPluginRegistry plugins, TGoogleAuthSource buildClient) {
    const TSingleInstanceLock lock;
    if (!lock.IsFirstInstance()) {
        if (AskFirstInstanceToShow(InstanceSocketPath(lock.LockFile()))) {
            return 0;
        }
        std::cerr << "Pellmara is already running but does not answer.\n";
        return 1;
    }
    try {
        return StartCore(application, std::move(plugins), std::move(buildClient), lock);
    } catch (const std::exception& error) {
        GetLog().Error(error.what());
        QMessageBox::critical(nullptr, "Pellmara", QString::fromStdString(error.what()));
        return 1;
    }
}

} // namespace pellmara
