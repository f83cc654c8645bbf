#pragma once
// The stock font and colour choosers (QFontDialog, QColorDialog) behind FontColourChoosers: what
// the window uses; tests give the commands their own answers instead.
#include "player/skin/FontsColours.h"

#include <QColor>
#include <functional>

class QWidget;

class CommonDialogChoosers : public FontColourChoosers
{
public:
    // `colorOf` shows a colour value (system colours included) as the colour the chooser starts
    // with. The parent must outlive the choosers.
    CommonDialogChoosers(QWidget *parent, std::function<QColor(qint32)> colorOf);

    std::optional<FontChoice> ChooseFont(const FontChoice &start) override;
    std::optional<qint32> ChooseColor(qint32 start) override;

private:
    QWidget *parent_;
    std::function<QColor(qint32)> colorOf_;
};
