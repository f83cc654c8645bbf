#pragma once
// The display's connection can break under the running player: the X server ends (a logout, a
// killed Xvfb) or refuses a request, a Wayland compositor dies. Qt then says so ("The X11
// connection broke ...", "The Wayland connection broke ...") and ends the program at once from
// inside its event handling (exit(1), or abort), never returning to the player's shut-down. This
// catches that message and runs `save` first, on the window's thread, so what the user had is kept;
// the program then ends as Qt ends it. Nothing can be shown any more, so `save` must ask nothing.
#include <QString>

#include <functional>

namespace displayloss {

// Whether a Qt message is the platform telling that the display connection broke.
bool IsDisplayLoss(const QString &message);

// From now on (once; later calls replace `save`), until Uninstall. Qt's other messages go on to the
// handler that was there before.
void Install(std::function<void()> save);
void Uninstall();

} // namespace displayloss
