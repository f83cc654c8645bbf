// The one table of file kinds: which names are songs and which are playlists, the MIME types the
// desktop files and the media controls name, and the dialogs' filters, all as the player has always
// shown them.
#include "player/common/FileKinds.h"

#include <QSet>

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

TEST(FileKinds, ANameHoldingANulIsOfNoKind)
{
    // The system calls would see "/m/notes.txt" only.
    for (const char *end : {".mp3", ".wav", ".mid", ".mpl", ".m3u8", ".pls", ".flac", ".opus", ".m4a"}) {
        const QString name = QStringLiteral("/m/notes.txt") + QChar(u'\0') + QString::fromLatin1(end);
        EXPECT_EQ(file_kinds::KindOf(name), Kind::None) << end;
    }
}

TEST(FileKinds, TheMimeTypesOfEveryKindOnceInTheTablesOrder)
{
    const QStringList expected{
        "audio/mpeg",      "audio/mp3",         "audio/x-mp3",     "audio/mpeg3",
        "audio/x-mpeg",    "audio/x-mpeg-3",    "audio/mpg",       "audio/x-mpg",
        "audio/wav",       "audio/x-wav",       "audio/wave",      "audio/vnd.wave",
        "audio/x-pn-wav",  "audio/midi",        "audio/x-midi",    "audio/mid",
        "audio/sp-midi",   "audio/flac",        "audio/x-flac",    "audio/x-vorbis+ogg",
        "audio/vorbis",    "audio/x-vorbis",    "audio/ogg",       "audio/x-ogg",
        "audio/x-flac+ogg", "audio/x-oggflac",  "audio/x-opus+ogg", "audio/opus",
        "audio/mp4",       "audio/x-m4a",       "audio/m4a",
        "audio/x-quenlo-playlist", "audio/x-mpegurl", "audio/mpegurl",
        "application/vnd.apple.mpegurl", "audio/x-scpls"};
    EXPECT_EQ(file_kinds::MimeTypes(), expected);
    // Each type belongs to one kind only, and every entry of the table ends its types with ';' as the
    // desktop entry's line does.
    QSet<QString> seen;
    for (const file_kinds::FileKind &kind : file_kinds::kFileKinds) {
        const QString types = QString::fromLatin1(kind.mimeTypes.data(), qsizetype(kind.mimeTypes.size()));
        EXPECT_TRUE(types.endsWith(';')) << types.toStdString();
        for (const QString &type : types.split(';', Qt::SkipEmptyParts)) {
            EXPECT_FALSE(seen.contains(type)) << type.toStdString();
            seen.insert(type);
        }
    }
}

TEST(FileKinds, TheDialogFilters)
{
    EXPECT_EQ(file_kinds::OpenFilter(),
              "MP3 Audio (*.mp3);;Wave Files (*.wav);;MIDI Files (*.mid);;PlayList (*.mpl);;"
              "Other Players' Playlists (*.m3u *.m3u8 *.pls);;All Files (*.*)");
    EXPECT_EQ(file_kinds::OpenFilter(false), file_kinds::OpenFilter());
    // With "Play FLAC, Ogg, Opus and M4A files" the later types have one entry after the first three.
    EXPECT_EQ(file_kinds::OpenFilter(true),
              "MP3 Audio (*.mp3);;Wave Files (*.wav);;MIDI Files (*.mid);;"
              "FLAC, Ogg, Opus and M4A Files (*.flac *.ogg *.oga *.opus *.m4a);;PlayList (*.mpl);;"
              "Other Players' Playlists (*.m3u *.m3u8 *.pls);;All Files (*.*)");
    EXPECT_EQ(file_kinds::SaveFilter(), "Playlist (*.mpl);;M3U8 Playlist (*.m3u8)");
}

// A name the dialog offers under a kind's entry ("x.m3u8" under "*.m3u8") is of that kind.
TEST(FileKinds, EveryFilterPatternNamesItsOwnKind)
{
    for (const file_kinds::FileKind &kind : file_kinds::kFileKinds) {
        const QString end = QString::fromLatin1(kind.nameEnd.data(), qsizetype(kind.nameEnd.size()));
        const QString extension = end.startsWith('.') ? end.mid(1) : end;
        EXPECT_TRUE(file_kinds::OpenFilter(true).contains("*." + extension)) << end.toStdString();
        EXPECT_EQ(file_kinds::OpenFilter(false).contains("*." + extension + ' ')
                      || file_kinds::OpenFilter(false).contains("*." + extension + ')'),
                  !kind.byOption)
            << end.toStdString();
        EXPECT_EQ(file_kinds::KindOf("/m/song." + extension), kind.kind) << end.toStdString();
        EXPECT_EQ(file_kinds::KindOf("/m/SONG." + extension.toUpper()), kind.kind) << end.toStdString();
        if (!kind.saveFilter.empty()) {
            EXPECT_TRUE(file_kinds::SaveFilter().contains("(*." + extension + ")")) << end.toStdString();
        }
    }
}

} // namespace
