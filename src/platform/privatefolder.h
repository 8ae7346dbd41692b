#pragma once
// A folder only the user can enter, made with a fresh unguessable name, so nobody else can plant or swap a file the
// program writes or runs there (an update, a demo's settings). It is removed with its content when the owner goes,
// unless kept.

#include <filesystem>
#include <string>

namespace pellmara {

class PrivateFolder {
public:
    // Makes "<prefix>XXXXXX" (mode 0700) in parent; throws std::runtime_error naming the parent when it cannot.
    PrivateFolder(const std::filesystem::path& parent, const std::string& prefix);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Leaves the folder in place when the owner goes (someone else now uses it).
    void Keep() { keep_ = true; }

private:
    std::filesystem::path path_;
    bool keep_ = false;
};

} // namespace pellmara
