/*
 * Runs a modal Qt font or colour dialog that starts from the caller's current choice and turns
 * what was accepted back into plain values. A cancelled dialog gives nullopt, which keeps it apart
 * from accepting the start unchanged.
 */
#include "player/skin/CommonDialogChoosers.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QGroupBox>

CommonDialogChoosers::CommonDialogChoosers(QWidget *parent, std::function<QColor(qint32)> colorOf)
    : parent_(parent), colorOf_(std::move(colorOf))
{
}

std::optional<FontChoice> CommonDialogChoosers::ChooseFont(const FontChoice &start)
{
    QFont font(start.name);
    // Qt refuses a point size of zero or less, so such a start keeps the default size.
    if (start.size > 0)
        font.setPointSizeF(start.size);
    font.setBold(start.bold);
    font.setItalic(start.italic);

    QFontDialog dialog(font, parent_);
    dialog.setObjectName(QStringLiteral("FontChooser"));
    // Our own dialog, so the effects can go: the commands apply name, size, bold and italic only.
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    for (QGroupBox *group : dialog.findChildren<QGroupBox *>())
        if (!group->findChildren<QCheckBox *>().isEmpty())
            group->hide();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QFont chosen = dialog.currentFont();
    return FontChoice{chosen.family(), chosen.pointSizeF(), chosen.bold(), chosen.italic()};
}

std::optional<qint32> CommonDialogChoosers::ChooseColor(qint32 start)
{
    QColorDialog dialog(colorOf_ ? colorOf_(start) : QColor(Qt::black), parent_);
    dialog.setObjectName(QStringLiteral("ColorChooser"));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QColor chosen = dialog.currentColor().toRgb();
    // Red takes the low byte and blue the third; alpha is dropped. Red 255, green 128, blue 0
    // gives 255 + 128 * 256 = 33023.
    return static_cast<qint32>(chosen.red() | chosen.green() << 8 | chosen.blue() << 16);
}
