// Pellmara: a calendar in the notification area.

#include "app/application.h"
#include "app/program.h"
#include "google/googleimplementation.h"

int main(int argc, char** argv) {
    pellmara::TmoApplication application(argc, argv);
    pellmara::TPluginRegistry plugins;
    const pellmara::TGoogleAuthSource buildClient = pellmara::BuildWorkerAuthInformation;
    pellmara::RegisterGoogleProvider(plugins, pellmara::ProgramMainLoop(), pellmara::ProgramWorkerThreads(),
                                     buildClient);
    return pellmara::RunProgram(application, std::move(plugins), buildClient);
}
