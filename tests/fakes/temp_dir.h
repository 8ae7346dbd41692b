#pragma once

#include <filesystem>
#include <string>

namespace pellmara::test {

// A fresh folder under the test's temporary area, removed with everything in it when the object goes.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "pellmara-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Writes a file below the folder (creating its parents) and returns its path.
    std::filesystem::path Write(const std::filesystem::path& relative, const std::string& content) const;

private:
    std::filesystem::path path_;
};

// Sets an environment variable (or unsets it for nullptr) for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    bool hadValue_ = false;
    std::string oldValue_;
};

}  // namespace pellmara::test
