/*
 * Asks the kernel who is at the other end of a local socket and compares that user with this
 * process's real user id.
 */
#include "platform/peercredentials.h"

#include <sys/socket.h>
#include <unistd.h>

namespace pellmara {

std::optional<uid_t> PeerUserId(int socket) {
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof(credentials)) {
        return std::nullopt;
    }
    return credentials.uid;
}

bool PeerIsThisUser(int socket) {
    // An empty optional equals no uid, so a failed lookup gives false.
    return PeerUserId(socket) == ::getuid();
}

} // namespace pellmara
