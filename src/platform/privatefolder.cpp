/*
 * Makes a uniquely named folder with mkdtemp and, unless Keep was called, deletes its whole tree
 * when the object is destroyed.
 */
#include "platform/privatefolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace pellmara {

PrivateFolder::PrivateFolder(const std::filesystem::path& parent, const std::string& prefix) {
    const std::string pattern = (parent / (prefix + "XXXXXX")).string();
    // mkdtemp writes the chosen name over the six X's, so it needs a writable copy that ends in a
    // null.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("cannot make a private folder in " + parent.string() + ": " + std::strerror(errno));
    }
    path_ = name.data();
}

PrivateFolder::~PrivateFolder() {
    if (!keep_) {
        std::error_code ignored; // nothing to do about a folder that cannot be removed
        std::filesystem::remove_all(path_, ignored);
    }
}

} // namespace pellmara
