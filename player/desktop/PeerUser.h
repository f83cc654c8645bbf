#pragma once
// Both ends of the hand-over talk only to a process of the same user.
#include <QtGlobal>

#include <sys/socket.h>
#include <unistd.h>

namespace desktop {

// True when the process at the other end of a connected local socket runs as this user.
inline bool samePeerUser(qintptr descriptor)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == ::geteuid();
}

} // namespace desktop
