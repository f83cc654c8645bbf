#include "player/desktop/SessionBusPlace.h"

#include <cstdlib>
#include <unistd.h>

namespace desktop {

QByteArray SessionBusWhenUnnamed(const QByteArray &named, const QByteArray &runtimeFolder, uid_t uid)
{
    if (!named.isEmpty())
        return {};
    // Only an absolute folder: a relative one would name a place that depends on where the player
    // was started.
    const QByteArray folder = runtimeFolder.startsWith('/') ? runtimeFolder : "/run/user/" + QByteArray::number(uid);
    // In an address every byte but letters, digits and "-_/." is written as %XX.
    const QByteArray path = (folder.endsWith('/') ? folder : folder + '/') + "bus";
    QByteArray escaped;
    for (const char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
                           || c == '_' || c == '/' || c == '.';
        escaped += plain ? QByteArray(1, c) : '%' + QByteArray::number(uchar(c), 16).rightJustified(2, '0');
    }
    return "unix:path=" + escaped;
}

void NameTheSessionBus()
{
    const QByteArray address = SessionBusWhenUnnamed(qgetenv("DBUS_SESSION_BUS_ADDRESS"), qgetenv("XDG_RUNTIME_DIR"), ::getuid());
    if (!address.isEmpty())
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.constData(), 1);
}

} // namespace desktop
