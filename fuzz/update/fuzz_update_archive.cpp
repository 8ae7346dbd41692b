// Every input is unpacked as an update archive into a fresh private folder with small limits: it is either refused or
// unpacked, and nothing ever appears outside that folder.

#include "platform/privatefolder.h"
#include "update/unpack.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const std::filesystem::path& Home() {
    static const std::filesystem::path home = [] {
        const std::filesystem::path made =
            std::filesystem::temp_directory_path() / ("pellmara-fuzz-archive-" + std::to_string(getpid()));
        std::filesystem::create_directories(made);
        return made;
    }();
    return home;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path archive = Home() / "update.zip";
    {
        std::ofstream file(archive, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    {
        const pellmara::PrivateFolder folder(Home(), "unpacked-");
        try {
            pellmara::UnpackArchive(archive, folder.Path(), {1024 * 1024, 512 * 1024, 64});
        } catch (const pellmara::UnpackError&) {
        }
    }
    std::filesystem::remove(archive);
    if (!std::filesystem::is_empty(Home())) {
        __builtin_trap(); // something was written outside the unpacked folder
    }
    return 0;
}
