// The program as it runs, with the Google provider taking its OAuth client from PELLMARA_E2E_CLIENT_ID and
// PELLMARA_E2E_CLIENT_SECRET, so an end-to-end run can talk to the fake Google.

#include "app/application.h"
#include "app/program.h"
#include "google/googleimplementation.h"
#include "google/oauth2.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

std::string RequiredVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        throw std::runtime_error(std::string("the end-to-end build needs the environment variable ") + name);
    }
    return value;
}

pellmara::TAuthInformation TestClient() {
    return {RequiredVariable("PELLMARA_E2E_CLIENT_ID"),
            RequiredVariable("PELLMARA_E2E_CLIENT_SECRET"),
            {},
            pellmara::kCalendarReadOnlyScope};
}

} // namespace

int main(int argc, char** argv) {
    pellmara::TmoApplication application(argc, argv);
    pellmara::TPluginRegistry plugins;
    const pellmara::TAuthInformation client = TestClient();
    const pellmara::TGoogleAuthSource buildClient = [client] { return client; };
    pellmara::RegisterGoogleProvider(plugins, pellmara::ProgramMainLoop(), pellmara::ProgramWorkerThreads(),
                                     buildClient);
    return pellmara::RunProgram(application, std::move(plugins), buildClient);
}
