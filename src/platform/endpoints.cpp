/*
 * Gives each network address from its environment variable when that is set and not empty, and
 * from the compiled-in build setting otherwise.
 */
#include "platform/endpoints.h"

#include "platform/buildsettings.h"

#include <cstdlib>

namespace pellmara {
namespace {

std::string Overridden(const char* variable, const char* builtIn) {
    // The environment is read again on each call, and the value is copied out of its storage.
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0' ? std::string(value) : std::string(builtIn);
}

}  // namespace

std::string GoogleAuthUrl() { return Overridden("PELLMARA_GOOGLE_AUTH_URL", build::kGoogleAuthUrl); }
std::string GoogleTokenUrl() { return Overridden("PELLMARA_GOOGLE_TOKEN_URL", build::kGoogleTokenUrl); }
std::string GoogleApiUrl() { return Overridden("PELLMARA_GOOGLE_API_URL", build::kGoogleApiUrl); }
std::string UpdateSite() { return Overridden("PELLMARA_UPDATE_SITE", build::kUpdateSite); }

}  // namespace pellmara
