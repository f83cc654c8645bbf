#include "player/skin/widgets/LiveLabel.h"

#include "player/skin/widgets/SkinAccessible.h"

// QLabel::setText itself sends the accessible name change (the label has no fixed accessible
// name), so the label needs nothing but its accessible interface.
LiveLabel::LiveLabel(QWidget *parent) : QLabel(parent)
{
    skin_accessible::install();
}
