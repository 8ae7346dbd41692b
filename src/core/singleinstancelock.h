#pragma once
// Detects a second start of the program: the first instance holds an exclusive lock on
// "PellmaraAppMutex.lock" in a folder private to the user for as long as it runs. The GUI side asks the first
// instance to show its calendar when IsFirstInstance is false, and exits.

#include <filesystem>
#include <optional>
#include <string>

namespace pellmara {

class SingleInstanceLock {
public:
    // folder defaults to $XDG_RUNTIME_DIR, else a folder "pellmara-<uid>" made under the temporary folder. The folder
    // must be a real folder (no link) of this user that no one else may enter; in a shared temporary folder another
    // user could make it first and answer in the first instance's place. A folder that is not private is refused
    // (logged): nothing is locked and the program runs as a first instance without listening for a second.
    explicit SingleInstanceLock(std::optional<std::filesystem::path> folder = {});
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // False when another instance holds the lock. A lock file that cannot be opened at all detects nothing (logged):
    // the program then runs as a first instance rather than not at all.
    bool IsFirstInstance() const { return firstInstance_; }
    // Whether the lock's folder is private, so that a socket beside the lock file reaches only this user's programs.
    bool InPrivateFolder() const { return privateFolder_; }
    const std::filesystem::path& LockFile() const { return lockFile_; }

private:
    std::filesystem::path lockFile_;
    int descriptor_ = -1;
    bool firstInstance_ = true;
    bool privateFolder_ = false;
};

// Why folder is not private to this user (missing, a link or no folder, another owner, open to others); empty
// when it is.
std::string PrivateFolderFault(const std::filesystem::path& folder);

} // namespace pellmara
