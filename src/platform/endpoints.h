#pragma once
// The network endpoints the program talks to: the compiled-in build settings, which the PELLMARA_* test variables
// override so that the real HTTPS code can talk to fake servers on 127.0.0.1.

#include <string>

namespace pellmara {

std::string GoogleAuthUrl();   // PELLMARA_GOOGLE_AUTH_URL
std::string GoogleTokenUrl();  // PELLMARA_GOOGLE_TOKEN_URL
std::string GoogleApiUrl();    // PELLMARA_GOOGLE_API_URL (scheme, host and port)
std::string UpdateSite();      // PELLMARA_UPDATE_SITE (scheme, host and port)

}  // namespace pellmara
