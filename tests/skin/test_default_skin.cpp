// The shipped skin: its files, read as raw bytes (independent of any image library), and the
// settings file that comes with it.
#include "SkinTestSupport.h"
#include "tests/support/Fixtures.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <set>

namespace {

// Checks the shipped skin folder as plain data: which files it holds, what the bitmap headers say,
// which pictures must be equal or different, and what the lines of skin.ini may contain. One table
// of names and sizes drives both the inventory test and the header test. The tests find the folder
// through defaultSkinFolder() on each use and only read from it, so they can run in any order.
struct Expected
{
    const char *fileName;
    int width, height;
};

// Together with skin.ini this is the full inventory: a file added to or removed from the skin
// folder needs the same change here.
const Expected kFiles[] = {
    {"bkgrnd1.bmp", 250, 100},     {"bkgrnd2.bmp", 250, 60},       {"bkgrnd3.bmp", 250, 200},
    {"Button.bmp", 25, 25},        {"ButtonDown.bmp", 25, 25},     {"NextTrack.bmp", 25, 25},
    {"NextTrackDown.bmp", 25, 25}, {"Pause.bmp", 25, 25},          {"PauseActive.bmp", 25, 25},
    {"PauseDown.bmp", 25, 25},     {"Play.bmp", 25, 25},           {"PlayActive.bmp", 25, 25},
    {"PlayDown.bmp", 25, 25},      {"PrevTrack.bmp", 25, 25},      {"PrevTrackDown.bmp", 25, 25},
    {"SmallButton.bmp", 15, 15},   {"smallbutton.bmp", 15, 15},    {"Stop.bmp", 25, 25},
    {"StopActive.bmp", 25, 25},    {"StopDown.bmp", 25, 25},       {"TitleBar.bmp", 250, 16},
};

// Needs at + 3 inside the array. Going through quint8 keeps a byte such as 0xFA from being
// sign-extended over the higher bytes: FA 00 00 00 gives 250.
quint32 le32(const QByteArray &bytes, int at)
{
    return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8 |
           quint32(quint8(bytes[at + 2])) << 16 | quint32(quint8(bytes[at + 3])) << 24;
}
quint16 le16(const QByteArray &bytes, int at)
{
    return quint16(quint8(bytes[at]) | quint8(bytes[at + 1]) << 8);
}

TEST(DefaultSkinFiles, AreExactlyTheBitmapsAndTheSettingsFile)
{
    std::set<QString> expected{QStringLiteral("skin.ini")};
    for (const Expected &file : kFiles)
        expected.insert(QString::fromLatin1(file.fileName));
    // Dot files are listed too, so a stray hidden file fails the comparison just like a missing
    // picture.
    const QStringList present = QDir(defaultSkinFolder()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(std::set<QString>(present.begin(), present.end()), expected);

    // Every picture the store loads is among them, under its exact name.
    for (const SkinPicture &entry : skinPictures())
        EXPECT_EQ(expected.count(QString::fromLatin1(entry.fileName)), 1u) << entry.fileName;
    EXPECT_EQ(expected.count(QString::fromLatin1(kKnobFileName)), 1u);
}

TEST(DefaultSkinFiles, Are24BitUncompressedBitmapsOfTheLayoutSizes)
{
    for (const Expected &file : kFiles) {
        SCOPED_TRACE(file.fileName);
        const QByteArray bytes = fixtures::readAll(defaultSkinFolder() + QString::fromLatin1(file.fileName));
        // A 14-byte file header and a 40-byte info header come first; a shorter file ends the test
        // here, before the fixed offsets below are read.
        ASSERT_GE(bytes.size(), 54);
        EXPECT_EQ(bytes.left(2), QByteArray("BM"));
        EXPECT_EQ(le32(bytes, 2), quint32(bytes.size())) << "file size field";
        EXPECT_GE(le32(bytes, 14), 40u) << "info header";
        EXPECT_EQ(int(le32(bytes, 18)), file.width);
        // A bitmap stored top row first has a negative height, so only the magnitude is compared.
        EXPECT_EQ(std::abs(int(le32(bytes, 22))), file.height);
        EXPECT_EQ(le16(bytes, 26), 1) << "planes";
        EXPECT_EQ(le16(bytes, 28), 24) << "bits per pixel";
        EXPECT_EQ(le32(bytes, 30), 0u) << "no compression";
        // Bitmap rows are padded to a multiple of four bytes: 25 pixels take 75 bytes, stored as
        // 76; 250 pixels take 750, stored as 752.
        const int rowBytes = (file.width * 3 + 3) / 4 * 4;
        EXPECT_GE(bytes.size() - int(le32(bytes, 10)), rowBytes * file.height) << "pixel data";
    }
}

TEST(DefaultSkinFiles, TheKnobHasOnePictureUnderBothNames)
{
    EXPECT_EQ(fixtures::readAll(defaultSkinFolder() + QStringLiteral("SmallButton.bmp")),
              fixtures::readAll(defaultSkinFolder() + QStringLiteral("smallbutton.bmp")));
}

TEST(DefaultSkinFiles, PressedAndActivePicturesDifferFromTheRestingOnes)
{
    // Each row is three pictures that must differ pairwise. Buttons with no active picture borrow
    // another button's picture as the third, which keeps the expected count at 3.
    const char *const groups[][3] = {{"Play.bmp", "PlayDown.bmp", "PlayActive.bmp"},
                                     {"Pause.bmp", "PauseDown.bmp", "PauseActive.bmp"},
                                     {"Stop.bmp", "StopDown.bmp", "StopActive.bmp"},
                                     {"NextTrack.bmp", "NextTrackDown.bmp", "PrevTrack.bmp"},
                                     {"PrevTrack.bmp", "PrevTrackDown.bmp", "Button.bmp"},
                                     {"Button.bmp", "ButtonDown.bmp", "Play.bmp"}};
    for (const auto &group : groups) {
        std::set<QByteArray> distinct;
        for (const char *name : group)
            distinct.insert(fixtures::readAll(defaultSkinFolder() + QString::fromLatin1(name)));
        EXPECT_EQ(distinct.size(), 3u) << group[0];
    }
}

TEST(DefaultSkinSettings, AreFifteenCrLfLinesThatKeepThePlaylistAndTheSettings)
{
    const QByteArray bytes = fixtures::readAll(defaultSkinFolder() + QStringLiteral("skin.ini"));
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    QList<QByteArray> lines = bytes.split('\n');
    // The split leaves an empty piece after the final line end; it is taken off so that 15 counts
    // real lines.
    ASSERT_TRUE(lines.takeLast().isEmpty());
    ASSERT_EQ(lines.size(), 15);

    const char *const labels[] = {
        "Playlist Font Color", "All Other Font Color", "Playlist Font Name", "Other Font Name",
        "Playlist Background Color", "All Other Background Color", "Confirm Delete", "Save Playlist",
        "Save Settings", "Scroll Title", "Repeat", "Shuffle", "Volume", "Balance", "Player Title"};
    QStringList values;
    for (int i = 0; i < 15; ++i) {
        ASSERT_TRUE(lines[i].endsWith('\r')) << i + 1;
        const QString line = QString::fromUtf8(lines[i].chopped(1));
        // The label is cut off together with the space and slashes before it, so 0 followed by the
        // Repeat label leaves just 0.
        const QString tail = QStringLiteral(" //") + QString::fromLatin1(labels[i]);
        ASSERT_TRUE(line.endsWith(tail)) << line.toStdString();
        const QString value = line.chopped(tail.size());
        EXPECT_FALSE(value.contains(QLatin1Char('/'))) << line.toStdString();
        values << value;
    }

    // Plain decimal without sign or leading zeros. Eight digits are enough for 16777215 (0xFFFFFF)
    // but also admit 99999999, so the limit is checked separately.
    const QRegularExpression colour(QStringLiteral("^(0|[1-9][0-9]{0,7})$"));
    for (int line : {0, 1, 4, 5}) {
        EXPECT_TRUE(colour.match(values[line]).hasMatch()) << values[line].toStdString();
        EXPECT_LE(values[line].toLongLong(), 0xFFFFFF);
    }
    EXPECT_FALSE(values[2].trimmed().isEmpty());
    EXPECT_FALSE(values[3].trimmed().isEmpty());
    for (int line : {6, 9})
        EXPECT_TRUE(values[line] == QLatin1String("True") || values[line] == QLatin1String("False"));
    EXPECT_EQ(values[7], QStringLiteral("True")) << "Save Playlist on Exit";
    EXPECT_EQ(values[8], QStringLiteral("True")) << "Save Settings on Exit";
    for (int line : {10, 11})
        EXPECT_TRUE(values[line] == QLatin1String("0") || values[line] == QLatin1String("1"));
    // toInt() answers 0 for text that is no number, and 0 is within both ranges, so ok has to be
    // checked as well.
    bool ok = false;
    const int volume = values[12].toInt(&ok);
    EXPECT_TRUE(ok && volume >= -3000 && volume <= 0);
    const int balance = values[13].toInt(&ok);
    EXPECT_TRUE(ok && balance >= -3000 && balance <= 3000);
    EXPECT_EQ(values[14], values[14].trimmed());
}

} // namespace
