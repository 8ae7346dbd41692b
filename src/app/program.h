#pragma once
// The program's run from the application object to the end of the event loop, shared by the program and the
// end-to-end test build, which differ only in the calendar providers they register.

#include "app/application.h"
#include "core/pluginregistry.h"
#include "google/googlethread.h"
#include "platform/mainloop.h"

namespace pellmara {

// Hands over to a running instance and returns 0, or runs the core until the user quits and returns the loop's
// exit code. A start-up failure (a bad skin, an unreadable settings folder) is shown and gives 1. buildClient is the
// OAuth client the providers were registered with; the windows sign new calendars in with it.
int RunProgram(TmoApplication& application, TPluginRegistry plugins, TGoogleAuthSource buildClient);

// The GUI thread's main loop, made on first use once the application object exists. Provider workers are never
// waited for at exit, so the loop they hand over through lives as long as the process instead of going under them.
IMainLoop& ProgramMainLoop();

} // namespace pellmara
