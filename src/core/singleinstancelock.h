#pragma once
// Detects a second start of the program: the first instance holds an exclusive lock on
// "PellmaraAppMutex.lock" in a folder private to the user (or, failing that, a socket name of its own) for as long
// as it runs. The GUI side asks the first
// instance to show its calendar when IsFirstInstance is false, and exits.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace pellmara {

// The name in the abstract socket namespace that stands in for the lock file when its folder cannot be used:
// "pellmara-<uid>".
std::string DefaultAbstractLockName();

class SingleInstanceLock {
public:
    // folder defaults to $XDG_RUNTIME_DIR, else a folder "pellmara-<uid>" made under the temporary folder. The folder
    // must be a real folder (no link) of this user that no one else may enter; in a shared temporary folder another
    // user could make it first and answer in the first instance's place. When the folder is refused (logged) or the
    // lock file cannot be opened, the lock is a listening socket of abstractName in the abstract namespace instead,
    // which the system frees when the process ends: the first instance binds it, a later one finds it held by this
    // user. Only when that name is held by another user (or cannot be bound) does the program run as a first
    // instance without detecting a second (logged).
    explicit SingleInstanceLock(std::optional<std::filesystem::path> folder = {},
                                std::string abstractName = DefaultAbstractLockName());
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // False when another instance holds the lock.
    bool IsFirstInstance() const { return firstInstance_; }
    // Whether the lock's folder is private, so that a socket beside the lock file reaches only this user's programs.
    bool InPrivateFolder() const { return privateFolder_; }
    const std::filesystem::path& LockFile() const { return lockFile_; }
    // The abstract name the lock is held on, or is held by the first instance; empty when the lock is the file.
    const std::string& AbstractName() const { return abstractName_; }
    // The first instance's listening socket of AbstractName, for the one who answers a second start, who then owns
    // it (and the lock with it); -1 when there is none or it was taken.
    int TakeListeningSocket() { return std::exchange(listening_, -1); }

private:
    void LockByAbstractName(std::string name);

    std::filesystem::path lockFile_;
    int descriptor_ = -1;
    bool firstInstance_ = true;
    bool privateFolder_ = false;
    std::string abstractName_;
    int listening_ = -1;
};

// Why folder is not private to this user (missing, a link or no folder, another owner, open to others); empty
// when it is.
std::string PrivateFolderFault(const std::filesystem::path& folder);

} // namespace pellmara
