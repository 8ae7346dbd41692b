#pragma once
// The program's run from the application object to the end of the event loop, shared by the program and the
// end-to-end test build, which differ only in the calendar providers they register.

#include "app/linkedproviders.h"
#include "app/qtfrontend.h"
#include "app/trayapplication.h"
#include "platform/mainloop.h"
#include "platform/workerthreads.h"
#include "settings/settingsstore.h"

#include <filesystem>
#include <optional>

namespace pellmara {

// Where a run keeps its settings and its lock: the user's own places, or a demo's throw-away folder.
struct RunPlaces {
    SettingsLocations settings = SettingsLocations::Default();
    std::optional<std::filesystem::path> lockFolder; // default: the user's runtime folder
};

// Hands over to a running instance and returns 0, or runs the core until the user quits (Exit, SIGTERM or SIGINT)
// and returns the loop's exit code. A start-up failure (a bad skin, an unreadable settings folder) is shown and
// gives 1. Before it returns, the main loop refuses hand-overs and every worker thread is joined; workers that do not
// end within kWorkerStopTime are logged and the process leaves at once, without running destructors they may touch.
// providers are the calendar kinds and their wizard pages; update says where updates come from and which publisher
// signs them; places where the settings and the lock are.
int RunProgram(TrayApplication& application, LinkedProviders providers, UpdateSettings update = {},
               RunPlaces places = {});

// The places of a demo run: a private folder made in the temporary folder with the sample calendar, made now in the
// language of the locale, as the only calendar. The folder goes with everything in it when the process ends (also
// through exit()); PELLMARA_HOME and XDG_CACHE_HOME of the process point into it. Shows why and returns nothing
// when it cannot be made.
std::optional<RunPlaces> MakeDemoPlaces();

inline constexpr std::chrono::seconds kWorkerStopTime{2};

// The GUI thread's main loop, made on first use once the application object exists; it lives as long as the process.
MainLoop& ProgramMainLoop();

// The owner of the program's worker threads, which RunProgram joins.
WorkerThreads& ProgramWorkerThreads();

} // namespace pellmara
