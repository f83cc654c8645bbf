// A skin of Windows bitmaps loads through the toolkit's own bitmap reader, with no picture plug-in
// loaded into the process (read from /proc/self/maps, in a program of its own so no other test has
// loaded one); a picture of another kind under a bitmap's name still loads, by its content, and a
// file that starts like a bitmap and is none is still refused.
#include "SkinTestSupport.h"
#include "tests/support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

bool pictureReaderPlugInLoaded()
{
    return fixtures::readAll(QStringLiteral("/proc/self/maps")).contains("/imageformats/");
}

QImage rgb(const QImage &image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

TEST(BitmapSkin, LoadsWithNoPlugInAndOtherKindsStillLoadByTheirContent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QLatin1Char('/');
    const QDir skinFolder(defaultSkinFolder());
    for (const QString &name : skinFolder.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(skinFolder.filePath(name), folder + name)) << name.toStdString();

    ASSERT_FALSE(pictureReaderPlugInLoaded()) << "loaded before the skin";
    {
        FakeSkinHost host;
        Skin skin(host);
        const common::Outcome<> loaded = skin.LoadImages(folder);
        ASSERT_TRUE(loaded) << loaded.message().toStdString();
        ASSERT_EQ(skin.ImageList1().count(), 20);
        EXPECT_FALSE(pictureReaderPlugInLoaded());
        // The oracle: the toolkit's own load by name (which looks at the plug-ins first).
        EXPECT_EQ(rgb(skin.ImageList1().picture(1).toImage()), rgb(QImage(folder + "bkgrnd1.bmp")));
    }

    // Other kinds, by content: a PNG (a built-in reader) and, where its plug-in is installed, a JPEG.
    QImage red(8, 6, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(folder + "Play.bmp", "PNG"));
    const bool jpeg = red.save(folder + "Stop.bmp", "JPG");
    {
        FakeSkinHost host;
        Skin skin(host);
        const common::Outcome<> loaded = skin.LoadImages(folder);
        ASSERT_TRUE(loaded) << loaded.message().toStdString();
        EXPECT_EQ(rgb(skin.ImageList1().picture(10).toImage()), red);
        if (jpeg) {
            EXPECT_EQ(skin.ImageList1().picture(16).size(), red.size());
        }
    }

    // "BM" and then nothing a bitmap reader can read: refused as before.
    ASSERT_TRUE(fixtures::writeAll(folder + "Pause.bmp", QByteArray("BM") + QByteArray(40, '\x7f')));
    FakeSkinHost host;
    Skin skin(host);
    const common::Outcome<> loaded = skin.LoadImages(folder);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(loaded.message(), "Invalid picture: " + folder + "Pause.bmp in LoadImages");
}

} // namespace
