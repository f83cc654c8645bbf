// "Prefer ID3v2 tags" through the real window: the box in the options dialog, the value it leaves
// in the user's store (not in skin.ini), the rows the playlist makes with it, and a second start
// that reads it back before the last playlist is loaded.
#include "WindowFixture.h"

#include "player/playlist/Playlist.h"
#include "player/settings/RegistryStore.h"
#include "player/settings/frmOptions.h"

#include <QAction>
#include <QCheckBox>
#include <QTest>

namespace {

const QString V2Title = QString::fromUtf8("Stra\xC3\x9F" "e \xE2\x80\x94 \xCE\xB1\xCE\xB2\xCE\xB3 \xF0\x9F\x8E\xB8 longer than thirty characters");

QByteArray synchsafe(quint32 n)
{
    const char b[4] = {char((n >> 21) & 0x7F), char((n >> 14) & 0x7F), char((n >> 7) & 0x7F), char(n & 0x7F)};
    return QByteArray(b, 4);
}

// An ID3v2.4 tag with a UTF-8 title, byte by byte.
QByteArray id3v2Title(const QString &title)
{
    const QByteArray data = '\3' + title.toUtf8();
    const QByteArray frame = "TIT2" + synchsafe(quint32(data.size())) + QByteArray(2, '\0') + data;
    return "ID3" + QByteArray("\x04\x00\x00", 3) + synchsafe(quint32(frame.size())) + frame;
}

QByteArray id3v1Title(const QByteArray &title)
{
    const auto field = [](const QByteArray &text, int width) { return text.left(width).leftJustified(width, ' '); };
    return "TAG" + field(title, 30) + field("V1 Artist", 30) + field("", 30) + field("", 4) + field("", 30) + char(255);
}

class PreferId3v2Window : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        const QString tone = dir.filePath("tone.mp3");
        ASSERT_TRUE(fixtures::makeMp3(tone, 0.2));
        both = dir.filePath("both.mp3");
        ASSERT_TRUE(fixtures::writeAll(both, id3v2Title(V2Title) + fixtures::readAll(tone) + id3v1Title("V1 Title")));
    }

    // The window shown (its close runs shut-down) and the options dialog opened from its menu.
    frmOptions *openOptions(frmMain &window)
    {
        window.show();
        child<QAction>(window, "mnuOptions")->trigger();
        frmOptions *options = window.findChild<frmOptions *>();
        EXPECT_TRUE(options && options->isVisible());
        return options;
    }

    void closeOptions(frmOptions *options)
    {
        ASSERT_TRUE(options->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static void tick(QCheckBox *box)
    {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
    }

    // The value as the store keeps it: type 4 (a number) and four little-endian bytes.
    std::optional<RegistryStore::Value> stored() const
    {
        return RegistryStore(store).value(QStringLiteral("SoftWare\\Quenlo"), QStringLiteral("PreferID3v2"));
    }

    QString both;
};

TEST_F(PreferId3v2Window, OffByDefaultThenTickedStoredAndUsedForNewRows)
{
    auto window = start();
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    ASSERT_TRUE(window->controller().playlist().AddSong(both));
    EXPECT_EQ(window->controller().playlist().model().Title(1), QStringLiteral("V1 Title"));

    frmOptions *options = openOptions(*window);
    ASSERT_TRUE(options);
    QCheckBox *box = child<QCheckBox>(*options, "cbPreferID3v2");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("Prefer ID3v2 tags"));
    EXPECT_FALSE(box->isChecked()) << "off by default";
    EXPECT_GT(box->y(), options->cbDelete->y()) << "below the existing boxes";
    EXPECT_LE(box->geometry().bottom(), options->height());
    EXPECT_FALSE(stored().has_value());

    tick(box);
    options->cbSave->setChecked(true);  // and save the settings file on exit, to see what it holds
    closeOptions(options);
    const std::optional<RegistryStore::Value> value = stored();
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->type, 4u);
    EXPECT_EQ(value->data, QByteArray("\x01\x00\x00\x00", 4));

    ASSERT_TRUE(window->controller().playlist().AddSong(both));
    EXPECT_EQ(window->controller().playlist().model().Title(2), V2Title);
    EXPECT_EQ(window->controller().playlist().model().Title(1), QStringLiteral("V1 Title")) << "rows made before stay";

    // skin.ini keeps its fifteen lines: the option is not among them.
    ASSERT_TRUE(window->close());
    window.reset();
    const QList<QByteArray> lines = fixtures::readAll(images + "skin.ini").split('\n');
    EXPECT_EQ(lines.size(), 16);  // fifteen lines, each ended by CR LF
    EXPECT_FALSE(fixtures::readAll(images + "skin.ini").contains("ID3"));
}

TEST_F(PreferId3v2Window, ASecondStartReadsTheStoredOptionBeforeTheLastPlaylist)
{
    {
        auto window = start();
        ASSERT_TRUE(window->controller().playlist().AddSong(both));
        frmOptions *options = openOptions(*window);
        ASSERT_TRUE(options);
        tick(options->cbPreferID3v2);
        options->cbSavePlaylist->setChecked(true);
        closeOptions(options);
        ASSERT_TRUE(window->close());
    }
    ASSERT_TRUE(QFileInfo::exists(app + "playlist.mpl"));

    auto again = start();
    ASSERT_EQ(again->controller().playlist().model().Count(), 1);
    EXPECT_EQ(again->controller().playlist().model().Title(1), V2Title);
    frmOptions *options = openOptions(*again);
    ASSERT_TRUE(options);
    EXPECT_TRUE(options->cbPreferID3v2->isChecked());

    // Unticked: stored as 0, and the next rows take the ID3v1 title again.
    tick(options->cbPreferID3v2);
    closeOptions(options);
    ASSERT_TRUE(stored().has_value());
    EXPECT_EQ(stored()->data, QByteArray("\x00\x00\x00\x00", 4));
    ASSERT_TRUE(again->controller().playlist().AddSong(both));
    EXPECT_EQ(again->controller().playlist().model().Title(2), QStringLiteral("V1 Title"));
    again->close();
}

// A damaged store reads as "off", never as a failure to start.
TEST_F(PreferId3v2Window, DamagedStoreReadsAsOff)
{
    ASSERT_TRUE(QDir().mkpath(store));
    ASSERT_TRUE(fixtures::writeAll(RegistryStore(store).filePath(), QByteArray("\xFF\x00garbage", 9)));
    auto window = start();
    ASSERT_TRUE(window->controller().playlist().AddSong(both));
    EXPECT_EQ(window->controller().playlist().model().Title(1), QStringLiteral("V1 Title"));
    EXPECT_FALSE(window->controller().playlist().PreferId3v2());
}

} // namespace
