// Which files are songs and which are playlists, and what the desktop and the dialogs make of them.
// Real files of every kind, made here by the encoders, are named by the system's MIME database (an
// independent reader of names and contents) with a type the player claims for that kind, so a file
// manager offers the player exactly them; a real open dialog with the player's filters lists each
// under its kind's entry, and the save dialog only the lists the player writes. Files of the kinds
// it does not take (other sound formats, text, pictures) are of no kind and claimed by no type.
#include "player/common/FileKinds.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TaggedFixtures.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QMap>
#include <QMimeDatabase>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace {

using file_kinds::Kind;

TEST(FileKinds, NamesAreToldByTheirEnd)
{
    const std::pair<const char *, Kind> cases[] = {
        {"/m/a.mp3", Kind::Mp3},       {"/m/A.MP3", Kind::Mp3},      {"/m/xmp3", Kind::Mp3},  // no dot needed
        {"/m/a.wav", Kind::Wave},      {"/m/a.Wav", Kind::Wave},     {"/m/a.mid", Kind::Midi},
        {"/m/a.MID", Kind::Midi},      {"/m/a.mpl", Kind::Mpl},      {"/m/xMPL", Kind::Mpl},
        {"/m/a.m3u", Kind::M3u},       {"/m/a.M3U8", Kind::M3u8},    {"/m/a.pls", Kind::Pls},
        {"/m/xm3u", Kind::None},       {"/m/xpls", Kind::None},      {"/m/a.m3u ", Kind::None},
        {"/m/a.midi", Kind::None},     {"/m/a.mp3.txt", Kind::None}, {"/m/a.m3u8.mp3", Kind::Mp3},
        {"/m/a.mp2", Kind::None},      {"mp3", Kind::Mp3},           {"", Kind::None},
        {"/m.mp3/readme", Kind::None},
        // The later song types by their whole extension.
        {"/m/a.flac", Kind::Flac},     {"/m/A.FLAC", Kind::Flac},    {"/m/xflac", Kind::None},
        {"/m/a.ogg", Kind::Ogg},       {"/m/a.Oga", Kind::Oga},      {"/m/a.opus", Kind::Opus},
        {"/m/a.m4a", Kind::M4a},       {"/m/a.M4A", Kind::M4a},      {"/m/xm4a", Kind::None},
        {"/m/a.m4b", Kind::None},      {"/m/a.ogx", Kind::None},     {"/m/a.fla", Kind::None},
        {"/m/a.flac.mp3", Kind::Mp3},  {"/m/a.mp3.opus", Kind::Opus}, {".ogg", Kind::Ogg},
    };
    const auto later = [](Kind kind) {
        return kind == Kind::Flac || kind == Kind::Ogg || kind == Kind::Oga || kind == Kind::Opus || kind == Kind::M4a;
    };
    for (const auto &[name, kind] : cases) {
        const QString text = QString::fromUtf8(name);
        EXPECT_EQ(file_kinds::KindOf(text), kind) << name;
        const bool first = kind == Kind::Mp3 || kind == Kind::Wave || kind == Kind::Midi;
        EXPECT_EQ(file_kinds::IsSongName(text), first || later(kind)) << name;
        EXPECT_EQ(file_kinds::IsByOption(file_kinds::KindOf(text)), later(kind)) << name;
        // Off, an add takes the first three song types only; on, every song type; never a playlist.
        EXPECT_EQ(file_kinds::Takes(file_kinds::KindOf(text), false), first) << name;
        EXPECT_EQ(file_kinds::Takes(file_kinds::KindOf(text), true), first || later(kind)) << name;
        EXPECT_EQ(file_kinds::IsPlaylistName(text),
                  kind == Kind::Mpl || kind == Kind::M3u || kind == Kind::M3u8 || kind == Kind::Pls)
            << name;
    }
}

TEST(FileKinds, AStationIsToldByTheStartOfItsAddress)
{
    const std::pair<const char *, bool> cases[] = {
        {"http://example.org/a.mp3", true},   {"https://example.org/live", true}, {"HTTP://EXAMPLE.ORG", true},
        {"http://x/list.pls", true},          {"http://", false},                 {"https://", false},
        {"ftp://example.org/a.mp3", false},   {"file:///m/a.mp3", false},         {"http:/x.mp3", false},
        {"/m/http://x.mp3", false},           {" http://x", false},               {"", false},
    };
    for (const auto &[name, station] : cases) {
        const QString text = QString::fromUtf8(name);
        EXPECT_EQ(file_kinds::IsStreamUrl(text), station) << name;
        if (station) {
            // A song whatever its address ends in, taken by every add, in no dialog or MIME list.
            EXPECT_EQ(file_kinds::KindOf(text), Kind::Stream) << name;
            EXPECT_TRUE(file_kinds::IsSongName(text)) << name;
            EXPECT_FALSE(file_kinds::IsPlaylistName(text)) << name;
            EXPECT_TRUE(file_kinds::Takes(Kind::Stream, false)) << name;
        }
    }
    EXPECT_FALSE(file_kinds::IsStreamUrl(QStringLiteral("http://x") + QChar(u'\0') + QStringLiteral(".mp3")));
    EXPECT_FALSE(file_kinds::OpenFilter(true).contains(QStringLiteral("http")));
}

TEST(FileKinds, ANameHoldingANulIsOfNoKind)
{
    // The system calls would see "/m/notes.txt" only.
    for (const char *end : {".mp3", ".wav", ".mid", ".mpl", ".m3u8", ".pls", ".flac", ".opus", ".m4a"}) {
        const QString name = QStringLiteral("/m/notes.txt") + QChar(u'\0') + QString::fromLatin1(end);
        EXPECT_EQ(file_kinds::KindOf(name), Kind::None) << end;
    }
}

// ---- real files ----

// The open dialog's entries as the user reads them, and the save dialog's.
constexpr const char *kMp3Entry = "MP3 Audio";
constexpr const char *kWaveEntry = "Wave Files";
constexpr const char *kMidiEntry = "MIDI Files";
constexpr const char *kLaterEntry = "FLAC, Ogg, Opus and M4A Files";
constexpr const char *kOwnListEntry = "PlayList";
constexpr const char *kOtherListsEntry = "Other Players' Playlists";
constexpr const char *kSaveOwnEntry = "Playlist";
constexpr const char *kSaveM3u8Entry = "M3U8 Playlist";

struct RealFile
{
    const char *name;
    Kind kind;
    std::function<bool(const QString &)> make;
    const char *openEntry;      // the open dialog's entry that lists it (besides All Files); null: none
    bool onlyWithMoreFormats;   // listed there only with "Play FLAC, Ogg, Opus and M4A files"
    const char *saveEntry;      // the save dialog's entry that lists it; null: none
};

bool text(const QString &path, const QByteArray &bytes)
{
    return fixtures::writeAll(path, bytes);
}

const auto song = [](const QString &path) { return fixtures::makeTaggedSong(path, 0.3); };

std::vector<RealFile> realFiles(const QString &folder)
{
    const QByteArray tone = (folder + "/song.wav").toUtf8();
    return {
        {"song.mp3", Kind::Mp3, [](const QString &p) { return fixtures::makeMp3(p, 0.3); }, kMp3Entry, false, nullptr},
        {"song.wav", Kind::Wave, [](const QString &p) { return fixtures::makeToneWav(p, 0.3); }, kWaveEntry, false,
         nullptr},
        {"song.mid", Kind::Midi, [](const QString &p) { return fixtures::makeMidi(p, 0.3); }, kMidiEntry, false, nullptr},
        {"song.flac", Kind::Flac, song, kLaterEntry, true, nullptr},
        {"song.ogg", Kind::Ogg, song, kLaterEntry, true, nullptr},
        {"song.oga", Kind::Oga, song, kLaterEntry, true, nullptr},
        {"song.opus", Kind::Opus, song, kLaterEntry, true, nullptr},
        {"song.m4a", Kind::M4a, song, kLaterEntry, true, nullptr},
        {"list.mpl", Kind::Mpl, [tone](const QString &p) { return text(p, tone + "\r\n"); }, kOwnListEntry, false,
         kSaveOwnEntry},
        {"list.m3u", Kind::M3u, [tone](const QString &p) { return text(p, "#EXTM3U\n" + tone + "\n"); },
         kOtherListsEntry, false, nullptr},
        {"list.m3u8", Kind::M3u8, [tone](const QString &p) { return text(p, "#EXTM3U\n" + tone + "\n"); },
         kOtherListsEntry, false, kSaveM3u8Entry},
        {"list.pls", Kind::Pls,
         [tone](const QString &p) { return text(p, "[playlist]\nFile1=" + tone + "\nNumberOfEntries=1\nVersion=2\n"); },
         kOtherListsEntry, false, nullptr},
    };
}

// Files the player takes none of: sound formats of other players, and what is no sound at all.
std::vector<RealFile> refusedFiles()
{
    const auto bySox = [](const QString &p) {
        return fixtures::run(QStringLiteral("sox"), {"-n", "-r", "44100", "-c", "2", "-b", "16", p, "synth", "0.3", "sine", "440"});
    };
    return {
        {"song.aiff", Kind::None, bySox, nullptr, false, nullptr},
        {"song.au", Kind::None, bySox, nullptr, false, nullptr},
        {"notes.txt", Kind::None, [](const QString &p) { return text(p, "not a song\n"); }, nullptr, false, nullptr},
        {"cover.png", Kind::None,
         [](const QString &p) {
             QImage picture(8, 8, QImage::Format_RGB32);
             picture.fill(Qt::red);
             return picture.save(p);
         },
         nullptr, false, nullptr},
    };
}

class RealFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        files = realFiles(dir.path());
        refused = refusedFiles();
        for (const std::vector<RealFile> *list : {&files, &refused})
            for (const RealFile &file : *list)
                ASSERT_TRUE(file.make(path(file))) << file.name;
    }

    QString path(const RealFile &file) const { return dir.filePath(QString::fromLatin1(file.name)); }

    // The types a kind is known by: the claimed names, and what the database knows them as.
    static QSet<QString> typesOf(Kind kind)
    {
        const file_kinds::FileKind &entry = file_kinds::Entry(kind);
        QSet<QString> types;
        for (const QString &type :
             QString::fromLatin1(entry.mimeTypes.data(), qsizetype(entry.mimeTypes.size())).split(';', Qt::SkipEmptyParts))
        {
            types << type;
            // An alias the database knows stands for its type's own name.
            if (const QMimeType known = QMimeDatabase().mimeTypeForName(type); known.isValid())
                types << known.name();
        }
        return types;
    }

    QTemporaryDir dir;
    std::vector<RealFile> files;
    std::vector<RealFile> refused;
};

TEST_F(RealFiles, TheDesktopsMimeDatabaseNamesEachWithATypeTheKindClaims)
{
    const QMimeDatabase database;
    QSet<QString> claimed;
    for (const file_kinds::FileKind &kind : file_kinds::kFileKinds)
        claimed += typesOf(kind.kind);
    for (const RealFile &file : files) {
        SCOPED_TRACE(file.name);
        EXPECT_EQ(file_kinds::KindOf(path(file)), file.kind);
        // The player's own list type comes with the install (the install files' test asks the
        // desktop's database for it there).
        if (file.kind == Kind::Mpl)
            continue;
        // By name and by contents, as a file manager asks: a song by a type of its own kind; a list
        // by a type the player claims (the database gives .m3u and .m3u8 files the same types).
        const QMimeType type = database.mimeTypeForFile(path(file));
        EXPECT_TRUE((file_kinds::IsSong(file.kind) ? typesOf(file.kind) : claimed).contains(type.name()))
            << type.name().toStdString();
        // Told by the contents alone, the songs are still of their kind: the types are not only
        // names of file endings. An M4A's contents are those of an MP4 container, which video
        // shares: only its name tells it.
        if (file_kinds::IsSong(file.kind) && file.kind != Kind::M4a) {
            const QMimeType byContent = database.mimeTypeForFile(path(file), QMimeDatabase::MatchContent);
            EXPECT_TRUE(typesOf(file.kind).contains(byContent.name())) << byContent.name().toStdString();
        }
    }
    for (const RealFile &file : refused) {
        SCOPED_TRACE(file.name);
        EXPECT_EQ(file_kinds::KindOf(path(file)), Kind::None);
        const QMimeType type = database.mimeTypeForFile(path(file));
        EXPECT_FALSE(type.isDefault()) << "the database knows the file";
        EXPECT_FALSE(claimed.contains(type.name())) << type.name().toStdString();
        for (const QString &parent : type.allAncestors())
            EXPECT_FALSE(claimed.contains(parent)) << type.name().toStdString() << " is a " << parent.toStdString();
    }
}

TEST_F(RealFiles, EveryClaimedTypeIsOneKindsOnly)
{
    // A type the database gives a file names one kind, so the player never takes a file for another.
    QMap<QString, Kind> kindOfType;
    for (const file_kinds::FileKind &kind : file_kinds::kFileKinds)
        for (const QString &type : typesOf(kind.kind)) {
            EXPECT_FALSE(kindOfType.contains(type) && kindOfType[type] != kind.kind) << type.toStdString();
            kindOfType[type] = kind.kind;
        }
    const QStringList types = file_kinds::MimeTypes();
    EXPECT_EQ(QSet<QString>(types.begin(), types.end()).size(), types.size()) << "each type named once";
}

// A real file dialog (Qt's own, as under the offscreen platform), opened on the folder of files.
class ListedFiles
{
public:
    ListedFiles(const QString &folder, const QString &filter, QFileDialog::AcceptMode mode)
    {
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(mode);
        dialog.setNameFilters(filter.split(QStringLiteral(";;")));
        dialog.setDirectory(folder);
        view = dialog.findChild<QAbstractItemView *>(QStringLiteral("listView"));
        model = dialog.findChild<QFileSystemModel *>();
    }

    // The entries of the dialog by their captions, the patterns left off.
    QStringList entries() const
    {
        QStringList captions;
        for (const QString &filter : dialog.nameFilters())
            captions << filter.section(QStringLiteral(" ("), 0, 0);
        return captions;
    }

    // The names the dialog lists under the entry, once they are all there.
    QStringList under(const QString &caption, const QStringList &expected)
    {
        for (const QString &filter : dialog.nameFilters())
            if (filter.section(QStringLiteral(" ("), 0, 0) == caption)
                dialog.selectNameFilter(filter);
        QStringList shown;
        (void)QTest::qWaitFor(
            [&] {
                shown = names();
                return shown == expected;
            },
            30000);
        return shown;
    }

    QString selected() const { return dialog.selectedNameFilter().section(QStringLiteral(" ("), 0, 0); }

    bool ok() const { return view && model; }

private:
    QStringList names() const
    {
        QStringList shown;
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row)
            shown << view->model()->index(row, 0, root).data().toString();
        shown.sort();
        return shown;
    }

    QFileDialog dialog;
    QAbstractItemView *view = nullptr;
    QFileSystemModel *model = nullptr;
};

TEST_F(RealFiles, TheOpenDialogListsEachUnderItsKindsEntry)
{
    QStringList every;
    for (const std::vector<RealFile> *list : {&files, &refused})
        for (const RealFile &file : *list)
            every << QString::fromLatin1(file.name);
    every.sort();
    for (const bool moreFormats : {false, true}) {
        SCOPED_TRACE(moreFormats ? "with the later types" : "without the later types");
        ListedFiles dialog(dir.path(), file_kinds::OpenFilter(moreFormats), QFileDialog::AcceptOpen);
        ASSERT_TRUE(dialog.ok());
        QStringList entries = dialog.entries();
        // The first entry, the one the dialog opens on, is the MP3s; the last shows every file.
        ASSERT_FALSE(entries.isEmpty());
        EXPECT_EQ(entries.first(), kMp3Entry);
        EXPECT_EQ(dialog.selected(), kMp3Entry);
        EXPECT_EQ(entries.last(), "All Files");
        EXPECT_EQ(entries.contains(kLaterEntry), moreFormats);
        EXPECT_EQ(dialog.under("All Files", every), every);
        entries.removeLast();
        for (const QString &entry : entries) {
            QStringList expected;
            for (const RealFile &file : files)
                if (file.openEntry == entry && (moreFormats || !file.onlyWithMoreFormats))
                    expected << QString::fromLatin1(file.name);
            expected.sort();
            EXPECT_FALSE(expected.isEmpty()) << entry.toStdString();
            EXPECT_EQ(dialog.under(entry, expected), expected) << entry.toStdString();
        }
        // Every file the player takes is listed under one entry; the refused ones under none.
        for (const RealFile &file : files)
            EXPECT_TRUE(entries.contains(QString::fromLatin1(file.openEntry)) || (file.onlyWithMoreFormats && !moreFormats))
                << file.name;
    }
}

TEST_F(RealFiles, TheSaveDialogListsOnlyTheListsThePlayerWrites)
{
    ListedFiles dialog(dir.path(), file_kinds::SaveFilter(), QFileDialog::AcceptSave);
    ASSERT_TRUE(dialog.ok());
    EXPECT_EQ(dialog.entries(), (QStringList{kSaveOwnEntry, kSaveM3u8Entry}));
    for (const QString &entry : dialog.entries()) {
        QStringList expected;
        for (const RealFile &file : files)
            if (file.saveEntry == entry)
                expected << QString::fromLatin1(file.name);
        ASSERT_EQ(expected.size(), 1) << entry.toStdString();
        EXPECT_EQ(dialog.under(entry, expected), expected) << entry.toStdString();
    }
}

} // namespace
