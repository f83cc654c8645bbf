// LoadImages: the store's order, keys and pictures, the knob, and every way a skin file can fail.
#include "SkinTestSupport.h"
#include "tests/support/Fixtures.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Written out here and not taken from skinPictures(), so the table is checked against a separate
// copy. Element i belongs to store index i + 1, in step with kTableFiles: "PLAY" is element 9 and
// picture 10. BKGRND3 comes last, away from the other two backgrounds.
const char *const kTableKeys[] = {"BKGRND1",   "BKGRND2",       "BUTTON",     "BUTTONDOWN",
                                  "NEXTTRACK", "NEXTTRACKDOWN", "PAUSE",      "PAUSEACTIVE",
                                  "PAUSEDOWN", "PLAY",          "PLAYACTIVE", "PLAYDOWN",
                                  "PREVTRACK", "PREVTRACKDOWN", "SMALLBUTTON", "STOP",
                                  "STOPACTIVE", "STOPDOWN",     "TITLEBAR",   "BKGRND3"};
const char *const kTableFiles[] = {
    "bkgrnd1.bmp",   "bkgrnd2.bmp",       "Button.bmp",     "ButtonDown.bmp", "NextTrack.bmp",
    "NextTrackDown.bmp", "Pause.bmp",     "PauseActive.bmp", "PauseDown.bmp", "Play.bmp",
    "PlayActive.bmp", "PlayDown.bmp",     "PrevTrack.bmp",  "PrevTrackDown.bmp", "SmallButton.bmp",
    "Stop.bmp",      "StopActive.bmp",    "StopDown.bmp",   "TitleBar.bmp",   "bkgrnd3.bmp"};

class LoadImagesTest : public ::testing::Test
{
protected:
    // folder ends in a slash because LoadImages puts the file name straight after it. A fatal
    // failure here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + QLatin1Char('/');
        writeMarkedSkin(dir.path());
    }
    QString file(const char *name) const { return folder + QString::fromLatin1(name); }

    QTemporaryDir dir;
    QString folder;
    FakeSkinHost host;
    Skin skin{host};
};

TEST(SkinTable, IsTheTwentyPicturesInStoreOrder)
{
    ASSERT_EQ(skinPictures().size(), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(skinPictures()[i].index, i + 1);
        EXPECT_STREQ(skinPictures()[i].key, kTableKeys[i]);
        EXPECT_STREQ(skinPictures()[i].fileName, kTableFiles[i]);
    }
}

TEST(DefaultSkin, LoadsAllTwentyPicturesInTableOrderWithTheirKeys)
{
    FakeSkinHost host;
    Skin skin(host);
    const QString folder = defaultSkinFolder();
    const common::Outcome<> loaded = skin.LoadImages(folder);

    EXPECT_TRUE(loaded) << loaded.message().toStdString();
    ASSERT_EQ(skin.ImageList1().count(), 20);
    for (int i = 1; i <= 20; ++i) {
        SCOPED_TRACE(kTableFiles[i - 1]);
        EXPECT_EQ(skin.ImageList1().key(i), QString::fromLatin1(kTableKeys[i - 1]));
        // The store hands out the file's picture as it is, at its own size.
        const QImage expected(folder + QString::fromLatin1(kTableFiles[i - 1]));
        ASSERT_FALSE(expected.isNull());
        // Both sides are brought to one format, so that the comparison is about the pixels and not
        // about how each image stores them.
        EXPECT_EQ(skin.ImageList1().picture(i).toImage().convertToFormat(QImage::Format_RGB32),
                  expected.convertToFormat(QImage::Format_RGB32));
    }
    // The knob gets a path with its own lower-case spelling, not the SmallButton.bmp of the table.
    // The fake host records the path without opening it, so the marked skins need no such file.
    EXPECT_EQ(host.knobPaths, QStringList{folder + QStringLiteral("smallbutton.bmp")});
}

TEST_F(LoadImagesTest, EachIndexHoldsItsOwnFile)
{
    ASSERT_TRUE(skin.LoadImages(folder));
    ASSERT_EQ(skin.ImageList1().count(), 20);
    // A picture under the wrong index would show another colour: index 1 is (12, 243, 40) and
    // index 20 is (240, 15, 40).
    for (int i = 1; i <= 20; ++i)
        EXPECT_EQ(indexOfMark(skin.ImageList1().picture(i).toImage()), i);
    EXPECT_FALSE(skin.ImageList1().has(0));
    EXPECT_FALSE(skin.ImageList1().has(21));
    EXPECT_THROW(skin.ImageList1().picture(21), std::runtime_error);
}

// TitleBar.bmp is picture 19, so loading stops with 18 in the store, and bkgrnd3.bmp is not added
// although it is there. SetPictures then works on the partial store: it shows seven pictures,
// ending with Picture3, before it needs picture 20 and fails. What it has shown by then is not
// taken back.
TEST_F(LoadImagesTest, MissingTitleBarKeepsTheFirstEighteenAndSetPicturesStopsAtTheLastPanel)
{
    ASSERT_TRUE(QFile::remove(file("TitleBar.bmp")));
    const common::Outcome<> loaded = skin.LoadImages(folder);

    EXPECT_FALSE(loaded);
    EXPECT_EQ(loaded.message(),
              QStringLiteral("File not found: ") + file("TitleBar.bmp") + QStringLiteral(" in LoadImages"));
    ASSERT_EQ(skin.ImageList1().count(), 18);
    for (int i = 1; i <= 18; ++i)
        EXPECT_EQ(indexOfMark(skin.ImageList1().picture(i).toImage()), i);
    EXPECT_TRUE(host.knobPaths.isEmpty()) << "the knob keeps its previous picture";

    const common::Outcome<> set = skin.SetPictures();
    EXPECT_FALSE(set);
    EXPECT_EQ(set.message(), QStringLiteral("Element not found: picture 20 (\"BKGRND3\") in SetPictures"));
    ASSERT_EQ(host.shown.size(), 7u);
    EXPECT_EQ(host.shown.back().control, SkinControl::Picture3);
    for (const auto &shown : host.shown)
        EXPECT_NE(shown.control, SkinControl::Picture4);
}

struct BadFile
{
    const char *name;
    const char *fileName;
    // Gets the skin's folder so that a case can derive its bytes from the good file.
    QByteArray (*content)(const QString &folder);
};

class BadPictureTest : public LoadImagesTest, public ::testing::WithParamInterface<BadFile>
{};

TEST_P(BadPictureTest, StopsThereWithInvalidPicture)
{
    const BadFile &bad = GetParam();
    const QString path = file(bad.fileName);
    // Must come before the remove: the TruncatedBitmap case reads the very file that is about to
    // be replaced.
    const QByteArray content = bad.content(folder);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(fixtures::writeAll(path, content));

    const common::Outcome<> loaded = skin.LoadImages(folder);

    // Looks the bad file up in the table to know how many pictures come before it: Play.bmp is 10,
    // so 9 stay, and bkgrnd1.bmp is 1, so the store is empty.
    int index = 0;
    for (const SkinPicture &entry : skinPictures())
        if (QString::fromLatin1(entry.fileName) == QString::fromLatin1(bad.fileName))
            index = entry.index;
    EXPECT_FALSE(loaded);
    EXPECT_EQ(loaded.message(), QStringLiteral("Invalid picture: ") + path + QStringLiteral(" in LoadImages"));
    EXPECT_EQ(skin.ImageList1().count(), index - 1);
    EXPECT_TRUE(host.knobPaths.isEmpty());
    EXPECT_EQ(fixtures::readAll(path), content) << "a bad skin file is never touched";
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadPictureTest,
    ::testing::Values(
        BadFile{"Garbage", "Play.bmp",
                [](const QString &) { return QByteArray("this is not a picture at all\n").repeated(40); }},
        BadFile{"Empty", "bkgrnd1.bmp", [](const QString &) { return QByteArray(); }},
        BadFile{"TruncatedBitmap", "StopDown.bmp",
                [](const QString &folder) {
                    // 40 bytes cover the 14-byte file header and part of the information header
                    // after it, so the signature is right but no pixel data follows.
                    return fixtures::readAll(folder + QStringLiteral("StopDown.bmp")).left(40);
                }},
        BadFile{"BitmapHeaderOnGarbage", "bkgrnd3.bmp",
                [](const QString &) {
                    QByteArray bytes("BM");
                    bytes.append(QByteArray(60, '\xff'));
                    return bytes;
                }}),
    [](const auto &info) { return std::string(info.param.name); });

// Something does exist under the name, so the answer is not "File not found". Pause.bmp is picture
// 7, which leaves 6.
TEST_F(LoadImagesTest, AFolderWhereAFileShouldBeIsAnInvalidPicture)
{
    ASSERT_TRUE(QFile::remove(file("Pause.bmp")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Pause.bmp")));
    const common::Outcome<> loaded = skin.LoadImages(folder);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(loaded.message(),
              QStringLiteral("Invalid picture: ") + file("Pause.bmp") + QStringLiteral(" in LoadImages"));
    EXPECT_EQ(skin.ImageList1().count(), 6);
}

// A FIFO named like a picture must not be opened as one: opening it would wait for a writer that
// may never come, before the window is even up. It is refused like any file that is no picture.
TEST_F(LoadImagesTest, AFifoWhereAFileShouldBeIsAnInvalidPictureAndIsNotRead)
{
    // The bytes for the FIFO are a good bitmap, so a loader that read them would have a valid
    // picture; the expected failure must come from the kind of file and not from its content. The
    // inner block closes the buffer before the bytes are used.
    QByteArray picture;
    {
        QBuffer buffer(&picture);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        QImage image(6, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(&buffer, "BMP"));
    }
    ASSERT_TRUE(QFile::remove(file("Play.bmp")));
    fixtures::FeedingFifo fifo(file("Play.bmp"), picture);
    ASSERT_TRUE(fifo.ok());
    const common::Outcome<> loaded = skin.LoadImages(folder);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(loaded.message(),
              QStringLiteral("Invalid picture: ") + file("Play.bmp") + QStringLiteral(" in LoadImages"));
    EXPECT_EQ(skin.ImageList1().count(), 9);
    EXPECT_TRUE(host.knobPaths.isEmpty());
}

TEST_F(LoadImagesTest, AnUnreadableFileIsReportedAsSuch)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    // Leaves the owner without read permission: the file is found but cannot be opened. Stop.bmp
    // is picture 16, so 15 are loaded before it.
    ASSERT_TRUE(QFile::setPermissions(file("Stop.bmp"), QFile::WriteOwner));
    const common::Outcome<> loaded = skin.LoadImages(folder);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(loaded.message(),
              QStringLiteral("Permission denied: ") + file("Stop.bmp") + QStringLiteral(" in LoadImages"));
    EXPECT_EQ(skin.ImageList1().count(), 15);
}

TEST_F(LoadImagesTest, FileNamesAreTakenExactlyAsWritten)
{
    // A skin that has only the lower-case name of a mixed-case file is missing that file.
    ASSERT_TRUE(QFile::rename(file("Button.bmp"), file("button.bmp")));
    const common::Outcome<> loaded = skin.LoadImages(folder);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(loaded.message(),
              QStringLiteral("File not found: ") + file("Button.bmp") + QStringLiteral(" in LoadImages"));
    // Button.bmp is picture 3, so the two backgrounds before it are in the store.
    EXPECT_EQ(skin.ImageList1().count(), 2);
}

TEST_F(LoadImagesTest, AKnobThatDoesNotLoadIsReportedAndThePicturesStay)
{
    // The knob comes after the twenty pictures, so its failure leaves the store full. The host's
    // own message is passed on with " in LoadImages" added.
    host.knobFailure = "Cannot load the knob picture";
    const common::Outcome<> loaded = skin.LoadImages(folder);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(loaded.message(), QStringLiteral("Cannot load the knob picture in LoadImages"));
    EXPECT_EQ(skin.ImageList1().count(), 20);
}

TEST_F(LoadImagesTest, ReloadingEmptiesTheStoreFirst)
{
    const common::Outcome<> first = skin.LoadImages(folder);
    const common::Outcome<> second = skin.LoadImages(folder);
    EXPECT_TRUE(first) << first.message().toStdString();
    EXPECT_TRUE(second) << second.message().toStdString();
    // 20 and not 40, because the second load does not add to the first. The knob, in contrast, is
    // set once per successful load.
    EXPECT_EQ(skin.ImageList1().count(), 20);
    EXPECT_EQ(host.knobPaths.size(), 2);

    // A reload that fails early leaves only what it loaded itself.
    ASSERT_TRUE(QFile::remove(file("bkgrnd2.bmp")));
    const common::Outcome<> third = skin.LoadImages(folder);
    // bkgrnd2.bmp is picture 2, so bkgrnd1.bmp alone is left and the twenty pictures of the load
    // before are gone.
    EXPECT_EQ(skin.ImageList1().count(), 1);
    EXPECT_FALSE(third);
}

TEST(LoadImagesFolder, AnOddlyNamedFolderWorks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The space, '#', quotes and non-ASCII letters would be altered or cut by code that took the
    // path for a URL or a shell word; the knob path below must carry them unchanged.
    const QString odd = dir.filePath(QStringLiteral("my skins #1 – ünïcode 'quoted'"));
    ASSERT_TRUE(QDir().mkpath(odd));
    writeMarkedSkin(odd);
    FakeSkinHost host;
    Skin skin(host);
    const common::Outcome<> loaded = skin.LoadImages(odd + QLatin1Char('/'));
    EXPECT_TRUE(loaded) << loaded.message().toStdString();
    EXPECT_EQ(skin.ImageList1().count(), 20);
    EXPECT_EQ(host.knobPaths, QStringList{odd + QStringLiteral("/smallbutton.bmp")});
}

TEST(LoadImagesFolder, AMissingFolderReportsTheFirstFile)
{
    FakeSkinHost host;
    Skin skin(host);
    const common::Outcome<> loaded = skin.LoadImages(QStringLiteral("/nonexistent-quenlo-skin/"));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(loaded.message(),
              QStringLiteral("File not found: /nonexistent-quenlo-skin/bkgrnd1.bmp in LoadImages"));
    EXPECT_EQ(skin.ImageList1().count(), 0);
    // On an empty store SetPictures fails at the first picture it needs, number 10, so nothing
    // reaches the host.
    const common::Outcome<> set = skin.SetPictures();
    EXPECT_FALSE(set);
    EXPECT_EQ(set.message(), QStringLiteral("Element not found: picture 10 (\"PLAY\") in SetPictures"));
    EXPECT_TRUE(host.shown.empty());
}

} // namespace
