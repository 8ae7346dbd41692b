#include "core/singleinstancelock.h"

#include "platform/log.h"
#include "platform/paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellmara {
namespace {

constexpr const char* kLockName = "PellmaraAppMutex.lock";

std::filesystem::path DefaultLockFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime != '\0') {
        return runtime;
    }
    // The temporary folder is shared by all users: each has a private folder of their own in it. One that exists
    // already is checked before use, like any other.
    const std::filesystem::path folder = TempFolder() / ("pellmara-" + std::to_string(getuid()));
    ::mkdir(folder.c_str(), 0700);
    return folder;
}

} // namespace

std::string PrivateFolderFault(const std::filesystem::path& folder) {
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) {
        return std::string("cannot check it: ") + std::strerror(errno);
    }
    if (!S_ISDIR(status.st_mode)) {
        return "it is not a folder (or a link to one)";
    }
    if (status.st_uid != getuid()) {
        return "it belongs to user id " + std::to_string(status.st_uid);
    }
    if ((status.st_mode & 077) != 0) {
        return "other users may enter it";
    }
    return {};
}

SingleInstanceLock::SingleInstanceLock(std::optional<std::filesystem::path> folder) {
    const std::filesystem::path lockFolder = folder ? *folder : DefaultLockFolder();
    lockFile_ = lockFolder / kLockName;
    if (const std::string fault = PrivateFolderFault(lockFolder); !fault.empty()) {
        GetLog().Error("the folder " + lockFolder.string() + " is not private to this user (" + fault +
                       "), so it is not used for the instance lock; a second start will not be detected");
        return;
    }
    privateFolder_ = true;
    descriptor_ = open(lockFile_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor_ < 0) {
        GetLog().Warning("cannot open the instance lock " + lockFile_.string() + ": " + std::strerror(errno));
        return;
    }
    if (flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        firstInstance_ = error != EWOULDBLOCK;
        if (firstInstance_) {
            GetLog().Warning("cannot lock " + lockFile_.string() + ": " + std::strerror(error));
        }
    }
}

SingleInstanceLock::~SingleInstanceLock() {
    if (descriptor_ >= 0) {
        close(descriptor_); // closing releases the lock
    }
}

} // namespace pellmara
