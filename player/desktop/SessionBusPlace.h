#pragma once
// Where the player looks for the desktop's session bus. The D-Bus library, given no address and no
// bus in the user's runtime folder, "autolaunches" one: it runs dbus-launch, which on X11 starts a
// bus of its own that outlives the player (and that no other program of the desktop shares). A
// player without a session bus simply has no desktop controls, so it never asks for one to be
// started: without an address in the environment it names the runtime folder's bus, which is
// where the desktop keeps it when it keeps it anywhere.
#include <QByteArray>

#include <sys/types.h>

namespace desktop {

// The address to set when `named` (DBUS_SESSION_BUS_ADDRESS as the environment has it) is empty:
// the bus socket in `runtimeFolder` (XDG_RUNTIME_DIR), or in /run/user/<uid> without one; empty
// when the environment names an address already, which is then kept.
QByteArray SessionBusWhenUnnamed(const QByteArray &named, const QByteArray &runtimeFolder, uid_t uid);

// Sets DBUS_SESSION_BUS_ADDRESS as SessionBusWhenUnnamed says, before anything of the process
// connects to the bus (the toolkit does, from its start).
void NameTheSessionBus();

} // namespace desktop
