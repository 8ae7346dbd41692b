// Pellmara: a calendar in the notification area.

#include "app/application.h"
#include "app/program.h"

int main(int argc, char** argv) {
    pellmara::TmoApplication application(argc, argv);
    return pellmara::RunProgram(application, pellmara::TPluginRegistry{});
}
