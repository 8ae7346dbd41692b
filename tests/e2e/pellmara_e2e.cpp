// The program as it runs, with the Google provider taking its OAuth client from PELLMARA_E2E_CLIENT_ID and
// PELLMARA_E2E_CLIENT_SECRET, so an end-to-end run can talk to the fake Google, and trusting the update publisher key
// of the PEM file PELLMARA_E2E_PUBLISHER_KEY when it is set. It looks for updates at start-up only when
// PELLMARA_UPDATE_SITE names a fake site, so no run reaches the maker's real one.

#include "app/program.h"
#include "app/trayapplication.h"
#include "platform/paths.h"
#include "providers/google/googleoauth.h"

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

pellmara::OAuthClient TestClient() {
    return {RequiredVariable("PELLMARA_E2E_CLIENT_ID"),
            RequiredVariable("PELLMARA_E2E_CLIENT_SECRET"),
            {},
            pellmara::kCalendarReadOnlyScope};
}

pellmara::UpdateSettings TestUpdateSettings() {
    pellmara::UpdateSettings update;
    const char* site = std::getenv("PELLMARA_UPDATE_SITE");
    update.CheckAtStart = site != nullptr && *site != '\0';
    const char* keyFile = std::getenv("PELLMARA_E2E_PUBLISHER_KEY");
    if (keyFile != nullptr && *keyFile != '\0') {
        update.Source.PublisherKey = pellmara::ReadFile(keyFile);
    }
    return update;
}

} // namespace

int main(int argc, char** argv) {
    pellmara::TrayApplication application(argc, argv);
    const pellmara::OAuthClient client = TestClient();
    return pellmara::RunProgram(application,
                                pellmara::LinkProviders(pellmara::ProgramMainLoop(), pellmara::ProgramWorkerThreads(),
                                                        [client] { return client; }),
                                TestUpdateSettings());
}
