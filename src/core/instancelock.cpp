/*
 * Holds a non-blocking exclusive flock through a descriptor kept open for the object's life; the
 * file stays on disk afterwards, so its mere existence does not mean an instance is running.
 */
#include "core/instancelock.h"

#include "platform/log.h"
#include "platform/paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace pellmara {
namespace {

constexpr const char* kLockName = "PellmaraAppMutex";

std::filesystem::path DefaultLockFile() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime != '\0') {
        return std::filesystem::path(runtime) / (std::string(kLockName) + ".lock");
    }
    // The temporary folder is shared by all users; each user has a lock of their own.
    return TempFolder() / (std::string(kLockName) + "-" + std::to_string(getuid()) + ".lock");
}

} // namespace

TSingleInstanceLock::TSingleInstanceLock(std::optional<std::filesystem::path> folder)
    : lockFile_(folder ? *folder / (std::string(kLockName) + ".lock") : DefaultLockFile()) {
    // Without O_CLOEXEC a program started from here would inherit the descriptor and could keep
    // the lock after this process ends.
    descriptor_ = open(lockFile_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor_ < 0) {
        GetLog().Warning("cannot open the instance lock " + lockFile_.string() + ": " + std::strerror(errno));
        return;
    }
    if (flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, since building and writing the log message may overwrite errno.
        const int error = errno;
        // Only EWOULDBLOCK shows another holder; after any other failure this still counts as the
        // first instance.
        firstInstance_ = error != EWOULDBLOCK;
        if (firstInstance_) {
            GetLog().Warning("cannot lock " + lockFile_.string() + ": " + std::strerror(error));
        }
    }
}

TSingleInstanceLock::~TSingleInstanceLock() {
    if (descriptor_ >= 0) {
        close(descriptor_); // closing releases the lock
    }
}

} // namespace pellmara
