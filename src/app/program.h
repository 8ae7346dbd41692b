#pragma once
// The program's run from the application object to the end of the event loop, shared by the program and the
// end-to-end test build, which differ only in the calendar providers they register.

#include "app/application.h"
#include "app/corewindows.h"
#include "core/pluginregistry.h"
#include "google/googlethread.h"
#include "platform/mainloop.h"
#include "platform/workerthreads.h"

namespace pellmara {

// Hands over to a running instance and returns 0, or runs the core until the user quits (Exit, SIGTERM or SIGINT)
// and returns the loop's exit code. A start-up failure (a bad skin, an unreadable settings folder) is shown and
// gives 1. Before it returns, the main loop refuses hand-overs and every worker thread is joined; workers that do not
// end within kWorkerStopTime are logged and the process leaves at once, without running destructors they may touch.
// buildClient is the OAuth client the providers were registered with; the windows sign new calendars in with it.
// update says where updates come from and which publisher signs them.
int RunProgram(TmoApplication& application, TPluginRegistry plugins, TGoogleAuthSource buildClient,
               TUpdateSettings update = {});

inline constexpr std::chrono::seconds kWorkerStopTime{2};

// The GUI thread's main loop, made on first use once the application object exists; it lives as long as the process.
IMainLoop& ProgramMainLoop();

// The owner of the program's worker threads, which RunProgram joins.
TWorkerThreads& ProgramWorkerThreads();

} // namespace pellmara
