#pragma once
// Who is at the other end of a local (Unix domain) socket.

#include <optional>
#include <sys/types.h>

namespace pellmara {

// The user id of the process that made the other end of the connected local socket; nothing when it cannot be told.
std::optional<uid_t> PeerUserId(int socket);

// Whether the other end of the connected local socket runs as this process's user. A socket without a file (an
// abstract name) can be reached by any user, so both ends check.
bool PeerIsThisUser(int socket);

} // namespace pellmara
