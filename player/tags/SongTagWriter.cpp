/*
 * Reads and saves the title, artist, album, year and comment of one song file through TagLib, and
 * reads its genre. TagHomeOf settles which tag format a path has, and that value then selects the
 * TagLib class inside TaggedFile, which hides the formats behind texts(), set() and save(). A save
 * goes from WriteSongTags through EditThroughCopy to saveInto, which edits the copy and then
 * parses it again to compare it with what was asked for. The stream's error must be looked at
 * after TagLib's calls, since it tells a failed read or write apart from a file that is damaged or
 * of the wrong kind.
 */
#include "player/tags/SongTagWriter.h"

#include "player/common/EditThroughCopy.h"
#include "player/common/FileKinds.h"
#include "player/common/PathCheck.h"
#include "player/tags/ByteSource.h"
#include "player/tags/CheckedStream.h"
#include "player/tags/Id3Module.h"
#include "player/tags/Id3v2Texts.h"
#include "player/tags/OwnTags.h"
#include "player/tags/SongFile.h"

#include <QFile>

#include <taglib/commentsframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include <cerrno>
#include <memory>
#include <tuple>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace {

// toStdString gives UTF-8, so TagLib has to be told so: read as Latin-1, its default, the two
// bytes of "é" would become two characters. fromTagLib is the mirror, where the true asks for
// UTF-8 bytes.
TagLib::String toTagLib(const QString &text) { return TagLib::String(text.toStdString(), TagLib::String::UTF8); }
QString fromTagLib(const TagLib::String &text) { return QString::fromStdString(text.to8Bit(true)); }

QString systemMessage(int error) { return QString::fromStdString(std::generic_category().message(error)); }

// The codec of the first stream of an Ogg file, from its first packet (on the first page).
TagHome oggCodec(const tags::ByteSource &source)
{
    // An Ogg page starts with 27 fixed bytes, the last of them the number of entries in the
    // segment table that follows. The first packet begins right after that table: with one entry
    // at byte 28, with 30 entries at byte 57.
    const QByteArray page = source.read(0, 27);
    if (page.size() < 27)
        return TagHome::None;
    const int segments = static_cast<unsigned char>(page[26]);
    // Eight bytes are enough for the longest of the three signatures, "OpusHead". A file that ends
    // earlier gives a shorter packet that matches none it does not fully hold.
    const QByteArray packet = source.read(27 + segments, 8);
    if (packet.startsWith("\x01vorbis"))
        return TagHome::OggVorbis;
    if (packet.startsWith("OpusHead"))
        return TagHome::OggOpus;
    // The literal is split because F is a hex digit: written in one piece, the escape would run on
    // into "FLAC".
    if (packet.startsWith("\x7f" "FLAC"))
        return TagHome::OggFlac;
    return TagHome::None;
}

// ---- ID3v2 ----

// The first frame of `id` takes the text (in UTF-8) and keeps its place; further ones go. An empty
// text removes them all.
void setTextFrame(TagLib::ID3v2::Tag &tag, const char *id, const QString &text)
{
    // A copy of the list, not a reference: removeFrame changes the tag's own list, which would
    // upset the loop below.
    const TagLib::ID3v2::FrameList frames = tag.frameListMap()[id];
    // The cast gives null when the first frame under this id is not a text frame. The loop then
    // removes every frame of the id, and a new one is made below.
    auto *first = frames.isEmpty() ? nullptr : dynamic_cast<TagLib::ID3v2::TextIdentificationFrame *>(frames.front());
    // With frames A, B and C and a text to set, B and C go and A is reused. With an empty text A
    // goes as well, and as removeFrame also deletes the frame, first must not be used after that.
    for (TagLib::ID3v2::Frame *frame : frames)
        if (frame != first || text.isEmpty())
            tag.removeFrame(frame);
    if (text.isEmpty())
        return;
    if (!first) {
        first = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);
        // The tag owns the frame from here on and deletes it, so there is no delete in this
        // function.
        tag.addFrame(first);
    }
    first->setTextEncoding(TagLib::String::UTF8);
    first->setText(toTagLib(text));
}

// The comment is the COMM frame without a description (one with a description, such as an
// encoder's "iTunNORM", is some program's data and stays as it is).
TagLib::ID3v2::CommentsFrame *plainComment(const TagLib::ID3v2::Tag &tag)
{
    for (TagLib::ID3v2::Frame *frame : tag.frameListMap()["COMM"])
        if (auto *comment = dynamic_cast<TagLib::ID3v2::CommentsFrame *>(frame); comment && comment->description().isEmpty())
            return comment;
    return nullptr;
}

// Changes only the frame plainComment finds, so comments with a description are left alone. A
// reused frame keeps its language; a new one gets "eng", as the format wants a three-letter code.
void setComment(TagLib::ID3v2::Tag &tag, const QString &text)
{
    TagLib::ID3v2::CommentsFrame *comment = plainComment(tag);
    if (text.isEmpty()) {
        if (comment)
            tag.removeFrame(comment);
        return;
    }
    if (!comment) {
        comment = new TagLib::ID3v2::CommentsFrame(TagLib::String::UTF8);
        comment->setLanguage("eng");
        tag.addFrame(comment);
    }
    // Set for a reused frame too: one stored as Latin-1 could not hold every character of the new
    // text.
    comment->setTextEncoding(TagLib::String::UTF8);
    comment->setText(toTagLib(text));
}

QString frameText(const TagLib::ID3v2::Tag &tag, const char *id)
{
    const TagLib::ID3v2::FrameList &frames = tag.frameListMap()[id];
    return frames.isEmpty() ? QString() : fromTagLib(frames.front()->toString());
}

// The inner braces fill the editable texts by position: title, artist, album, year, comment. The
// genre stands outside them because it is read but not saved. It comes from genre(), not the raw
// frame, since the frame may hold an ID3v1 number, which TagLib turns into its name (17 becomes
// "Rock").
OwnTagTexts id3v2Texts(const TagLib::ID3v2::Tag &tag)
{
    const TagLib::ID3v2::CommentsFrame *comment = plainComment(tag);
    return {{frameText(tag, "TIT2"), frameText(tag, "TPE1"), frameText(tag, "TALB"), frameText(tag, "TDRC"),
             comment ? fromTagLib(comment->text()) : QString()},
            fromTagLib(tag.genre())};
}

// ---- Vorbis comments ----

// The field a comment goes in: DESCRIPTION where the file keeps it there, else COMMENT.
const char *commentField(const TagLib::Ogg::XiphComment &tag)
{
    return tag.contains("DESCRIPTION") && !tag.contains("COMMENT") ? "DESCRIPTION" : "COMMENT";
}

void setField(TagLib::Ogg::XiphComment &tag, const char *key, const QString &text)
{
    // The true replaces all earlier values of the field, so three ARTIST entries become one. An
    // empty text removes the field instead of leaving an empty one.
    if (text.isEmpty())
        tag.removeFields(key);
    else
        tag.addField(key, toTagLib(text), true);
}

void setXiph(TagLib::Ogg::XiphComment &tag, const SongTagTexts &texts)
{
    setField(tag, "TITLE", texts.title);
    setField(tag, "ARTIST", texts.artist);
    setField(tag, "ALBUM", texts.album);
    setField(tag, "DATE", texts.year);
    setField(tag, commentField(tag), texts.comment);
}

// Gives the first value only. TagLib keeps the field names in upper case, so the upper-case keys
// used here also find a field the file spells "title".
QString xiphField(const TagLib::Ogg::XiphComment &tag, const char *key)
{
    const TagLib::Ogg::FieldListMap &fields = tag.fieldListMap();
    const auto found = fields.find(key);
    return found == fields.end() || found->second.isEmpty() ? QString() : fromTagLib(found->second.front());
}

OwnTagTexts xiphTexts(const TagLib::Ogg::XiphComment &tag)
{
    return {{xiphField(tag, "TITLE"), xiphField(tag, "ARTIST"), xiphField(tag, "ALBUM"), xiphField(tag, "DATE"),
             xiphField(tag, commentField(tag))},
            xiphField(tag, "GENRE")};
}

// ---- MP4 items ----

void setItem(TagLib::MP4::Tag &tag, const char *key, const QString &text)
{
    // The keys of these items start with byte 0xA9, written as octal 251. An octal escape ends
    // after three digits, whereas a hex one would swallow the "a" of "alb".
    if (text.isEmpty())
        tag.removeItem(key);
    else
        tag.setItem(key, TagLib::MP4::Item(TagLib::StringList(toTagLib(text))));
}

QString itemText(const TagLib::MP4::Tag &tag, const char *key)
{
    if (!tag.contains(key))
        return {};
    const TagLib::StringList list = tag.item(key).toStringList();
    return list.isEmpty() ? QString() : fromTagLib(list.front());
}

OwnTagTexts mp4Texts(const TagLib::MP4::Tag &tag)
{
    return {{itemText(tag, "\251nam"), itemText(tag, "\251ART"), itemText(tag, "\251alb"), itemText(tag, "\251day"),
             itemText(tag, "\251cmt")},
            fromTagLib(tag.genre())};
}

// ---- one file, any kind ----

// TagLib's object for the file on `stream`, its tag read (never the audio's properties).
class TaggedFile
{
public:
    // The stream is borrowed, so it has to outlive this object; callers declare it first. The
    // false in each case turns off reading the audio properties. For TagHome::None nothing is
    // made, file_ stays null and valid() is false.
    TaggedFile(TagHome home, TagLib::IOStream &stream)
    {
        switch (home) {
        case TagHome::Mp3:
            mpeg_ = std::make_unique<TagLib::MPEG::File>(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
            file_ = mpeg_.get();
            break;
        case TagHome::Flac:
            flac_ = std::make_unique<TagLib::FLAC::File>(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
            file_ = flac_.get();
            break;
        case TagHome::OggVorbis:
            vorbis_ = std::make_unique<TagLib::Ogg::Vorbis::File>(&stream, false);
            file_ = vorbis_.get();
            break;
        case TagHome::OggOpus:
            opus_ = std::make_unique<TagLib::Ogg::Opus::File>(&stream, false);
            file_ = opus_.get();
            break;
        case TagHome::OggFlac:
            oggFlac_ = std::make_unique<TagLib::Ogg::FLAC::File>(&stream, false);
            file_ = oggFlac_.get();
            break;
        case TagHome::Mp4:
            mp4_ = std::make_unique<TagLib::MP4::File>(&stream, false);
            file_ = mp4_.get();
            break;
        case TagHome::None: break;
        }
    }

    // An MP3 must hold MPEG audio: TagLib takes any bytes for one (it reads no audio here).
    bool valid() const { return file_ && file_->isValid() && (!mpeg_ || mpeg_->firstFrameOffset() >= 0); }

    // The texts of its tag; nothing when it has none.
    std::optional<OwnTagTexts> texts() const
    {
        if (const TagLib::Ogg::XiphComment *x = xiph(false))
            return xiphTexts(*x);
        // The tag is asked for only when the file holds one, so an MP3 with just an ID3v1 tag
        // gives nothing here, not a set of empty texts.
        if (mpeg_ && mpeg_->hasID3v2Tag())
            return id3v2Texts(*mpeg_->ID3v2Tag());
        if (mp4_ && mp4_->tag())
            return mp4Texts(*mp4_->tag());
        return std::nullopt;
    }

    // Changes the tag in memory only; save() writes it. A FLAC or MP3 file without a tag gets one
    // made here. Fields other than the five, the genre among them, are not touched.
    void set(const SongTagTexts &texts)
    {
        if (TagLib::Ogg::XiphComment *x = xiph(true)) {
            setXiph(*x, texts);
        } else if (mpeg_) {
            TagLib::ID3v2::Tag &tag = *mpeg_->ID3v2Tag(true);
            setTextFrame(tag, "TIT2", texts.title);
            setTextFrame(tag, "TPE1", texts.artist);
            setTextFrame(tag, "TALB", texts.album);
            setTextFrame(tag, "TDRC", texts.year);
            setComment(tag, texts.comment);
        } else if (mp4_ && mp4_->tag()) {
            TagLib::MP4::Tag &tag = *mp4_->tag();
            setItem(tag, "\251nam", texts.title);
            setItem(tag, "\251ART", texts.artist);
            setItem(tag, "\251alb", texts.album);
            setItem(tag, "\251day", texts.year);
            setItem(tag, "\251cmt", texts.comment);
        }
    }

    // Call only when valid() holds, as file_ is used without a check.
    bool save()
    {
        if (mpeg_)
            // Only the ID3v2 tag: the ID3v1 tag is written by our own writer, and an APE tag stays.
            return mpeg_->save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v4,
                               TagLib::File::DoNotDuplicate);
        return file_->save();
    }

private:
    // The tag as a Vorbis comment, or null for MP3 and MP4. `create` matters for FLAC alone, where
    // the comment block is optional and is added only on request, so that reading adds nothing.
    TagLib::Ogg::XiphComment *xiph(bool create) const
    {
        if (flac_)
            return create || flac_->hasXiphComment() ? flac_->xiphComment(create) : nullptr;
        if (vorbis_)
            return vorbis_->tag();
        if (opus_)
            return opus_->tag();
        if (oggFlac_)
            return oggFlac_->tag();
        return nullptr;
    }

    // At most one of these is set. Each keeps its own type because the tag accessors differ from
    // class to class; file_ points to the same object for the calls they share, and owns nothing.
    std::unique_ptr<TagLib::MPEG::File> mpeg_;
    std::unique_ptr<TagLib::FLAC::File> flac_;
    std::unique_ptr<TagLib::Ogg::Vorbis::File> vorbis_;
    std::unique_ptr<TagLib::Ogg::Opus::File> opus_;
    std::unique_ptr<TagLib::Ogg::FLAC::File> oggFlac_;
    std::unique_ptr<TagLib::MP4::File> mp4_;
    TagLib::File *file_ = nullptr;
};

QString kindName(TagHome home)
{
    switch (home) {
    case TagHome::Mp3: return QStringLiteral("MP3");
    case TagHome::Flac: return QStringLiteral("FLAC");
    case TagHome::OggVorbis: return QStringLiteral("Ogg Vorbis");
    case TagHome::OggOpus: return QStringLiteral("Opus");
    case TagHome::OggFlac: return QStringLiteral("Ogg FLAC");
    case TagHome::Mp4: return QStringLiteral("M4A");
    case TagHome::None: break;
    }
    return QStringLiteral("song");
}

TagRecord id3v1Record(const SongTagTexts &texts)
{
    TagRecord record;
    record.Title = texts.title;
    record.Artist = texts.artist;
    record.Album = texts.album;
    record.Year = texts.year;
    record.Comment = texts.comment;
    return record;  // no genre input: the ID3v1 tag keeps its genre
}

// The save on the copy: TagLib's edit, our ID3v1 tag behind it, and the copy read back.
// Whether the player's own readers of row texts (which bound what they read) find the saved title,
// artist and album in the copy, as a row would show them.
bool rowReadsBack(const QString &copyPath, TagHome home, const SongTagTexts &texts)
{
    // The check can fail although TagLib reads the tag well: ReadOwnTexts skips a field above 64
    // KiB, so a 70,000-byte title comes back empty and the save is refused. Year and comment are
    // not looked at here. A read error, which SongFile throws, counts as not reading back.
    try {
        const songfile::SongFile file(copyPath);
        QString title, artist, album;
        if (home == TagHome::Mp3) {
            const std::optional<Id3v2Texts> tag = id3v2::ReadId3v2(file);
            if (!tag)
                return texts.title.isEmpty() && texts.artist.isEmpty() && texts.album.isEmpty();
            std::tie(title, artist, album) = std::tie(tag->title, tag->artist, tag->album);
        } else {
            const std::optional<owntags::OwnTexts> tag = owntags::ReadOwnTexts(tags::ByteSource::of(file));
            if (!tag)
                return texts.title.isEmpty() && texts.artist.isEmpty() && texts.album.isEmpty();
            std::tie(title, artist, album) = std::tie(tag->title, tag->artist, tag->album);
        }
        return title == texts.title && artist == texts.artist && album == texts.album;
    } catch (const std::runtime_error &) {
        return false;
    }
}

common::Outcome<> saveInto(int copy, const QString &copyPath, const QString &path, TagHome home,
                           const SongTagTexts &texts)
{
    const QByteArray name = QFile::encodeName(path);
    {
        // This block ends the first stream and TagLib's object before the ID3v1 tag is written
        // through the same descriptor, and before the copy is parsed again. The descriptor itself
        // stays open, as the stream does not close it.
        tags::CheckedStream stream(copy, name);
        TaggedFile file(home, stream);
        // A read error can also make the file look invalid. It is passed over here so that the
        // system's message is given below, not a claim about the file's kind.
        if (!file.valid() && stream.error() == 0)
            return common::Failure{QStringLiteral("it cannot be read as the %1 file its name or contents say it is.")
                                       .arg(kindName(home))};
        if (stream.error() == 0) {
            file.set(texts);
            const bool saved = file.save();
            if (stream.error() == 0 && !saved)
                return common::Failure{QStringLiteral("its %1 tag could not be written.").arg(kindName(home))};
        }
        if (stream.error() != 0)
            return common::Failure{QStringLiteral("the copy could not be written (%1).").arg(systemMessage(stream.error()))};
    }
    // The ID3v1 tag sits in the last 128 bytes, so it is written once TagLib has finished changing
    // the file. The read-back below does not compare it.
    if (home == TagHome::Mp3)
        if (common::Outcome<> v1 = PutId3v1Tag(copy, id3v1Record(texts)); !v1)
            return v1;

    // What the copy holds now, read afresh: it must be what was saved.
    tags::CheckedStream stream(copy, name);
    // A second parse, because the first object would only give back the texts set in memory. An
    // invalid file leaves `back` empty, which fails the check, while a valid one without a tag
    // counts as five empty texts.
    const TaggedFile file(home, stream);
    // No tag at all is what a save of nothing but empty texts leaves (TagLib then writes none).
    const std::optional<OwnTagTexts> back =
        file.valid() ? std::optional<OwnTagTexts>(file.texts().value_or(OwnTagTexts{})) : std::nullopt;
    // The genre is left out, as no save sets it. QString compares null and empty as equal, so a
    // field missing from the tag matches an empty text.
    const auto same = [](const SongTagTexts &a, const SongTagTexts &b) {
        return a.title == b.title && a.artist == b.artist && a.album == b.album && a.year == b.year
            && a.comment == b.comment;
    };
    if (stream.error() != 0 || !back || !same(back->texts, texts) || !rowReadsBack(copyPath, home, texts))
        return common::Failure{QStringLiteral("its %1 tag did not read back as it was saved (the file may be "
                                              "damaged).")
                                   .arg(kindName(home))};
    return common::Done;
}

} // namespace

// Whatever KindOf takes for an MP3 is accepted without opening it; TaggedFile::valid() looks for
// MPEG audio later. For the other accepted kinds the contents decide. A missing, special or
// unreadable file gives None, so this function does not pass on read errors.
TagHome TagHomeOf(const QString &path)
{
    const file_kinds::Kind kind = file_kinds::KindOf(path);
    if (kind == file_kinds::Kind::Mp3)
        return TagHome::Mp3;
    if (!file_kinds::IsByOption(kind))
        return TagHome::None;
    try {
        const songfile::SongFile file(path);
        if (file.kind() != songfile::Kind::Regular)
            return TagHome::None;
        const tags::ByteSource source = tags::ByteSource::of(file);
        switch (owntags::ContainerOf(source)) {
        case owntags::Container::Flac: return TagHome::Flac;
        case owntags::Container::Mp4: return TagHome::Mp4;
        case owntags::Container::Ogg: return oggCodec(source);
        case owntags::Container::None: break;
        }
    } catch (const std::runtime_error &) {
    }
    return TagHome::None;
}

std::optional<OwnTagTexts> ReadOwnTagTexts(const QString &path, TagHome home)
{
    // open would stop at a NUL and might read another file.
    if (home == TagHome::None || common::holdsNul(path))
        return std::nullopt;
    const QByteArray name = QFile::encodeName(path);
    // An MP3 path may arrive here without having been opened by TagHomeOf, so this open too must
    // not wait: without O_NONBLOCK a FIFO would block until someone writes to it.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    std::optional<OwnTagTexts> texts;
    {
        // The inner block makes sure that TagLib's object and the stream are gone before the
        // descriptor is closed.
        tags::CheckedStream stream(fd, name);
        const TaggedFile file(home, stream);
        if (file.valid())
            texts = file.texts();
        // Texts gathered before a failed read may be incomplete, so none are given.
        if (stream.error() != 0)
            texts.reset();
    }
    ::close(fd);
    return texts;
}

common::Outcome<> WriteSongTags(const QString &path, const SongTagTexts &texts, const std::atomic<bool> *cancel)
{
    const TagHome home = TagHomeOf(path);
    if (home == TagHome::None)
        return common::Failure{
            QStringLiteral("Cannot save \"%1\": it is not an MP3, FLAC, Ogg, Opus or M4A file, so it has no tag to "
                           "edit. It was left as it was.")
                .arg(path)};
    // A NUL would end a text in one tag and split it into two values in another.
    SongTagTexts clean = texts;
    // "AC\0DC" is saved as "ACDC". The cleaned texts are also what the read-back compares with;
    // the caller's own would never match if they held a NUL.
    for (QString *text : {&clean.title, &clean.artist, &clean.album, &clean.year, &clean.comment})
        text->remove(QChar(u'\0'));
    // The edit works on the copy's descriptor and path, while `path` gives the stream the song's
    // own name. A Failure from saveInto, the read-back's included, is handed to EditThroughCopy as
    // the edit's outcome.
    return common::EditThroughCopy(path, [&](int copy, const QString &copyPath) { return saveInto(copy, copyPath, path, home, clean); }, cancel);
}
