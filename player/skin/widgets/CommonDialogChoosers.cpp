#include "player/skin/widgets/CommonDialogChoosers.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>

#include <cstdlib>
#include <utility>

namespace {

// The chooser finds the starting style by its name, and Qt names a plain face "Normal" or "Regular";
// a family that calls it "Book" (DejaVu) would start on the family's first style, often Oblique, and
// an OK would then turn the text italic. So the start names the family's own style for the weight
// and slant asked for: the nearest weight, and of those the plainest cut (the shortest name, so
// "Book" rather than "Condensed").
QString styleNameFor(const QString &family, bool bold, bool italic)
{
    const int wanted = bold ? QFont::Bold : QFont::Normal;
    QString best;
    std::pair<int, qsizetype> bestScore;
    for (const QString &style : QFontDatabase::styles(family)) {
        const QFont face = QFontDatabase::font(family, style, 12);
        // Oblique counts as slanted too; QFontDatabase::italic() knows only Italic.
        if ((face.style() != QFont::StyleNormal) != italic || (face.weight() >= QFont::DemiBold) != bold)
            continue;
        const std::pair<int, qsizetype> score{std::abs(face.weight() - wanted), style.size()};
        if (best.isEmpty() || score < bestScore) {
            best = style;
            bestScore = score;
        }
    }
    return best;
}

} // namespace

CommonDialogChoosers::CommonDialogChoosers(QWidget *parent, std::function<QColor(qint32)> colorOf)
    : parent_(parent), colorOf_(std::move(colorOf))
{
}

std::optional<FontChoice> CommonDialogChoosers::ChooseFont(const FontChoice &start)
{
    QFont font(start.name);
    if (start.size > 0)
        font.setPointSizeF(start.size);
    font.setBold(start.bold);
    font.setItalic(start.italic);
    const QString style = styleNameFor(QFontInfo(font).family(), start.bold, start.italic);
    if (!style.isEmpty())
        font.setStyleName(style);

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
    return static_cast<qint32>(chosen.red() | chosen.green() << 8 | chosen.blue() << 16);
}
