#pragma once
// The client_secret.json that Google's console gives for a desktop application's OAuth client.

#include <string>

namespace pellmara {

struct GoogleClientFile {
    std::string ClientId;
    std::string ClientSecret;
};

// The client of a file whose member "installed" holds the strings "client_id" and "client_secret", both not empty.
// Throws std::invalid_argument naming what is missing for any other text (a web client's "web" file included).
GoogleClientFile ReadGoogleClientFile(const std::string& text);

} // namespace pellmara
