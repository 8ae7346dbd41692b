#pragma once
// Detects a second start of the program: the first instance holds an exclusive lock on
// "PellmaraAppMutex.lock" in the user's runtime folder for as long as it runs. The GUI side asks the first instance
// to show its calendar when IsFirstInstance is false, and exits.

#include <filesystem>
#include <optional>

namespace pellmara {

class TSingleInstanceLock {
public:
    // folder defaults to $XDG_RUNTIME_DIR, else the temporary folder (then the file name carries the user id).
    explicit TSingleInstanceLock(std::optional<std::filesystem::path> folder = {});
    ~TSingleInstanceLock();
    TSingleInstanceLock(const TSingleInstanceLock&) = delete;
    TSingleInstanceLock& operator=(const TSingleInstanceLock&) = delete;

    // False when another instance holds the lock. A lock file that cannot be opened at all detects nothing (logged):
    // the program then runs as a first instance rather than not at all.
    bool IsFirstInstance() const { return firstInstance_; }
    const std::filesystem::path& LockFile() const { return lockFile_; }

private:
    std::filesystem::path lockFile_;
    int descriptor_ = -1;
    bool firstInstance_ = true;
};

} // namespace pellmara
