#include "player/shell/window/DialogPlacement.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace dialog_placement {

QPoint CentredOver(const QRect &owner, const QSize &dialog, const QRect &screen)
{
    // Integer halves of the difference keep an odd difference from drifting with the owner's size.
    QPoint at(owner.x() + (owner.width() - dialog.width()) / 2, owner.y() + (owner.height() - dialog.height()) / 2);
    if (screen.isEmpty())
        return at;
    // Right and bottom edges first, so that a dialog wider or taller than the screen ends with its
    // title bar and left side on it.
    at.setX(std::min(at.x(), screen.x() + screen.width() - dialog.width()));
    at.setY(std::min(at.y(), screen.y() + screen.height() - dialog.height()));
    at.setX(std::max(at.x(), screen.x()));
    at.setY(std::max(at.y(), screen.y()));
    return at;
}

void PlaceOver(QWidget &dialog, const QWidget &owner)
{
    const QWidget *main = owner.window();
    const QScreen *screen = main->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    dialog.move(CentredOver(main->frameGeometry(), dialog.frameGeometry().size(), available));
}

} // namespace dialog_placement
