#pragma once
// The update manifest ("/update.json" on the maker's site): the published version and the archive's address, which a
// block named after the build's platform ("linux64") overrides.

#include <stdexcept>
#include <string>
#include <string_view>

namespace pellmara {

class ManifestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct UpdateManifest {
    std::string Version; // "0.0" when the manifest names none
    std::string Path;    // empty when it names none
};

// Reads the members "version" and "path" (a member of another type counts as absent); when the platform's block is
// an object, its "path" replaces the top-level one, also when it has none. Throws ManifestError for a text that is
// not JSON or nests too deeply. The version is not checked here.
UpdateManifest ReadUpdateManifest(const std::string& text, std::string_view platformKey);

} // namespace pellmara
