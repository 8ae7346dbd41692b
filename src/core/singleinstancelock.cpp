/*
 * Decides whether this process is the user's first instance by taking a lock that the system frees
 * when the process ends. The constructor does the deciding: it checks the lock folder, then takes
 * a file lock in it, and turns to an abstract socket name when the folder is refused or the file
 * cannot be opened. A failure other than finding the lock held leaves the process counted as
 * first, so it costs the detection and not the start. The destructor gives up the descriptors the
 * object still owns.
 */
#include "core/singleinstancelock.h"

#include "platform/filedescriptor.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/peercredentials.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace pellmara {
namespace {

constexpr const char* kLockName = "PellmaraAppMutex.lock";

// The result of mkdir is not looked at: a folder that could not be made, or that someone else
// made, is refused by PrivateFolderFault in the constructor.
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

// An address in the abstract namespace: no file, gone with the last socket bound to it.
class AbstractAddress {
public:
    explicit AbstractAddress(const std::string& name) {
        address_.sun_family = AF_UNIX;
        const std::size_t length = std::min(name.size(), sizeof(address_.sun_path) - 1);
        std::memcpy(address_.sun_path + 1, name.data(), length); // sun_path[0] stays '\0'
        // An abstract name is measured by its length, not ended by a zero, so the unused rest of
        // sun_path must stay out of it. For "pellmara-1000" the length is the family field, 1 for
        // the leading zero and 13 for the name.
        length_ = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
    }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&address_); }
    socklen_t Length() const { return length_; }

private:
    sockaddr_un address_{};
    socklen_t length_ = 0;
};

} // namespace

std::string PrivateFolderFault(const std::filesystem::path& folder) {
    struct stat status {};
    // lstat judges a link itself instead of what it points to, so a link is refused below as no
    // folder.
    if (::lstat(folder.c_str(), &status) != 0) {
        return std::string("cannot check it: ") + std::strerror(errno);
    }
    if (!S_ISDIR(status.st_mode)) {
        return "it is not a folder (or a link to one)";
    }
    if (status.st_uid != getuid()) {
        return "it belongs to user id " + std::to_string(status.st_uid);
    }
    // 077 covers the rights of group and others: mode 0700 leaves 0 and passes, 0750 leaves 050
    // and is refused.
    if ((status.st_mode & 077) != 0) {
        return "other users may enter it";
    }
    return {};
}

std::string DefaultAbstractLockName() {
    return "pellmara-" + std::to_string(getuid());
}

SingleInstanceLock::SingleInstanceLock(std::optional<std::filesystem::path> folder, std::string abstractName) {
    const std::filesystem::path lockFolder = folder ? *folder : DefaultLockFolder();
    lockFile_ = lockFolder / kLockName;
    if (const std::string fault = PrivateFolderFault(lockFolder); !fault.empty()) {
        GetLog().Error("the folder " + lockFolder.string() + " is not private to this user (" + fault +
                       "), so it is not used for the instance lock");
        LockByAbstractName(std::move(abstractName));
        return;
    }
    privateFolder_ = true;
    // O_CLOEXEC keeps the descriptor from programs started by this one, which could otherwise hold
    // the lock after this process has ended.
    descriptor_ = open(lockFile_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor_ < 0) {
        GetLog().Warning("cannot open the instance lock " + lockFile_.string() + ": " + std::strerror(errno));
        privateFolder_ = false;
        LockByAbstractName(std::move(abstractName));
        return;
    }
    if (flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        // EWOULDBLOCK means that another instance holds the lock; after a different error this one
        // runs as the first.
        firstInstance_ = error != EWOULDBLOCK;
        if (firstInstance_) {
            GetLog().Warning("cannot lock " + lockFile_.string() + ": " + std::strerror(error));
        }
    }
}

void SingleInstanceLock::LockByAbstractName(std::string name) {
    const std::string fallback = "the abstract socket @" + name;
    FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.Get() < 0) {
        GetLog().Error("cannot make " + fallback + ": " + std::strerror(errno) +
                       "; a second start will not be detected");
        return;
    }
    const AbstractAddress address(name);
    constexpr int kBacklog = 8;
    if (::bind(socket.Get(), address.Get(), address.Length()) == 0 && ::listen(socket.Get(), kBacklog) == 0) {
        GetLog().Info("the instance lock is " + fallback);
        abstractName_ = std::move(name);
        listening_ = socket.Release();
        return;
    }
    // Kept before the probe socket is made, since that call may overwrite errno.
    const int bindError = errno;
    // Held: by this user's first instance, or squatted by someone else, whose answer must not count.
    const FileDescriptor probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (bindError == EADDRINUSE && probe.Get() >= 0 && ::connect(probe.Get(), address.Get(), address.Length()) == 0 &&
        PeerIsThisUser(probe.Get())) {
        abstractName_ = std::move(name);
        firstInstance_ = false;
        return;
    }
    GetLog().Error("cannot hold " + fallback + " (" +
                   (bindError == EADDRINUSE ? std::string("held by another user") : std::strerror(bindError)) +
                   "); a second start will not be detected");
}

// The lock file stays on disk: were it removed, a later start could lock a new file of that name
// while another process still holds the old one.
SingleInstanceLock::~SingleInstanceLock() {
    if (descriptor_ >= 0) {
        close(descriptor_); // closing releases the lock
    }
    if (listening_ >= 0) {
        close(listening_);
    }
}

} // namespace pellmara
