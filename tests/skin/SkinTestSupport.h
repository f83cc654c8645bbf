#pragma once
// A recording SkinHost and a maker of small test skins whose pictures tell their index by colour.
#include "player/skin/Skin.h"
#include "player/skin/SkinHost.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>
#include <vector>

struct FakeSkinHost : SkinHost
{
    struct Shown
    {
        SkinControl control;
        QImage picture;
    };
    std::vector<Shown> shown;
    QStringList knobPaths;
    std::optional<QString> knobFailure; // setKnobBitmap fails with this when set
    QColor playlistColor{Qt::yellow};
    QColor songLabelColor{Qt::white};
    std::vector<QColor> showPlaylistColors;

    void setPicture(SkinControl control, const QPixmap &picture) override
    {
        shown.push_back({control, picture.toImage()});
    }
    common::Outcome<> setKnobBitmap(const QString &path) override
    {
        if (knobFailure)
            return common::Failure{*knobFailure};
        knobPaths << path;
        return common::Done;
    }
    QColor playlistTextColor() const override { return playlistColor; }
    QColor songLabelTextColor() const override { return songLabelColor; }
    void setShowPlaylistTextColor(const QColor &color) override { showPlaylistColors.push_back(color); }
};

// The colour that marks picture `index` of a test skin.
inline QColor markOf(int index)
{
    return QColor(index * 12, 255 - index * 12, 40);
}

// Which index a picture of a test skin was drawn for; 0 when it is no test picture.
inline int indexOfMark(const QImage &picture)
{
    if (picture.isNull())
        return 0;
    const QColor c = picture.pixelColor(0, 0);
    for (int i = 1; i <= 20; ++i)
        if (c == markOf(i))
            return i;
    return 0;
}

// Writes the twenty pictures into folder (which must exist), each filled with its mark colour.
inline void writeMarkedSkin(const QString &folder)
{
    for (const SkinPicture &entry : skinPictures()) {
        QImage image(6, 4, QImage::Format_RGB32);
        image.fill(markOf(entry.index));
        if (!image.save(QDir(folder).filePath(QString::fromLatin1(entry.fileName)), "BMP"))
            throw std::runtime_error("cannot write test skin");
    }
}

// The committed default skin, found from this file's place in the tree.
inline QString defaultSkinFolder()
{
    QDir dir = QFileInfo(QString::fromUtf8(__FILE__)).absoluteDir();
    dir.cdUp();
    dir.cdUp();
    return dir.filePath(QStringLiteral("skin/images")) + QLatin1Char('/');
}
