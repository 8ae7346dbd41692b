// Every input is written as skin.json into a folder beside the fixture pictures and loaded; a load may fail with
// SkinError, never otherwise.

#include "view/skin.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// A private folder whose "pictures" entry links to the fixture pictures.
const std::string& SkinFile() {
    static const std::string file = [] {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("pellmara-fuzz-skin-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        std::error_code ignored;
        std::filesystem::remove(folder / "pictures", ignored);
        std::filesystem::create_directory_symlink(std::filesystem::path(PELLMARA_FUZZ_SKIN_FOLDER) / "pictures",
                                                  folder / "pictures");
        return (folder / "skin.json").string();
    }();
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream file(SkinFile(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        const pellmara::Skin skin(SkinFile());
    } catch (const pellmara::SkinError&) {
        // A rejected skin is an expected result.
    }
    return 0;
}
