// Every input is read as the update manifest and its version compared with the running one: a manifest is either
// read or refused, and a version either compares or is refused, never anything else.

#include "update/updatemanifest.h"
#include "update/updateversion.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const pellmara::UpdateManifest manifest = pellmara::ReadUpdateManifest(text, "linux64");
        const bool newer = pellmara::IsNewerVersion("1.0.0.9", manifest.Version);
        if (newer == pellmara::IsNewerVersion(manifest.Version, "1.0.0.9") && newer) {
            __builtin_trap(); // two versions cannot each be newer than the other
        }
    } catch (const pellmara::ManifestError&) {
    } catch (const pellmara::VersionError&) {
    }
    return 0;
}
