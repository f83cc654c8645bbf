#include "player/playlist/PlaylistFormats.h"

#include "player/common/FileKinds.h"
#include "player/common/LocalPath.h"
#include "player/common/PathCheck.h"
#include "player/common/TextLines.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <iconv.h>
#include <langinfo.h>
#include <memory>
#include <optional>
#include <vector>

namespace playlist_formats {

namespace {

const QByteArray kByteOrderMark("\xEF\xBB\xBF");

// Qt spells every file name in UTF-8, whatever the C library's locale says; an ASCII locale (the C
// locale) is taken as UTF-8 too, so that such a run reads names beyond ASCII as every other part of
// the program does.
bool isUtf8(const QByteArray &codeset)
{
    const QByteArray name = codeset.toUpper();
    return name.isEmpty() || name == "UTF-8" || name == "UTF8" || name == "ANSI_X3.4-1968" || name == "ASCII"
           || name == "US-ASCII";
}

// One iconv conversion, opened once for a whole file.
class Converter
{
public:
    Converter(const char *to, const char *from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (ok())
            iconv_close(cd_);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // The converted bytes. Input that cannot be converted gives nothing when `substitute` is empty,
    // else `substitute` stands in for one byte of it and the conversion goes on.
    std::optional<QByteArray> convert(const QByteArray &in, const QByteArray &substitute)
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        QByteArray out;
        std::vector<char> buffer(size_t(in.size()) * 4 + 16);
        char *inPtr = const_cast<char *>(in.constData());
        size_t inLeft = size_t(in.size());
        while (true) {
            char *outPtr = buffer.data();
            size_t outLeft = buffer.size();
            const size_t done = iconv(cd_, inLeft ? &inPtr : nullptr, inLeft ? &inLeft : nullptr, &outPtr, &outLeft);
            out.append(buffer.data(), qsizetype(buffer.size() - outLeft));
            if (done != size_t(-1)) {
                if (inLeft == 0)
                    return out;
                continue;
            }
            if (errno == E2BIG)
                continue;
            if (substitute.isEmpty() || inLeft == 0)
                return std::nullopt;
            out.append(substitute);
            ++inPtr;
            --inLeft;
        }
    }

private:
    iconv_t cd_;
};

// Text of one line in the file's encoding. UTF-8 is taken as it is: a byte order mark at the start
// of a line is a character of the line (the file's own mark was taken off before), not something to
// drop.
class Decoder
{
public:
    explicit Decoder(const QByteArray &codeset)
        : utf8_(QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom)
    {
        if (!isUtf8(codeset))
            converter_ = std::make_unique<Converter>("UTF-8", codeset.constData());
        if (converter_ && !converter_->ok())
            converter_.reset();  // an encoding the C library does not know: read as UTF-8
    }

    QString operator()(const QByteArray &bytes)
    {
        if (!converter_)
            return utf8_.decode(bytes);
        return utf8_.decode(converter_->convert(bytes, QByteArray("\xEF\xBF\xBD")).value_or(QByteArray()));
    }

private:
    QStringDecoder utf8_;
    std::unique_ptr<Converter> converter_;
};

// The path an entry of another player's list names (or the station's address it holds), or nothing
// for an entry that names neither (another scheme, a remote file, a NUL). Relative entries are against the list's folder; a
// Windows-made list separates folders by backslashes and never holds a "/". Absolute entries are
// kept as written, so that what the writer stores reads back as it was.
std::optional<QString> resolveEntry(const QString &text, const QString &folder)
{
    const common::LocalPath read = common::ReadLocalPath(text.trimmed(), folder,
                                                         {.plainPaths = true, .relative = true, .fileUris = true,
                                                          .windowsSeparators = true, .tidy = common::Tidy::JoinedOnly,
                                                          .streams = true});
    if (!read.ok())
        return std::nullopt;
    return read.path;
}

// The bytes without a leading UTF-8 byte order mark; `utf8` is set when there was one.
QByteArray withoutByteOrderMark(const QByteArray &bytes, bool &utf8)
{
    if (!bytes.startsWith(kByteOrderMark))
        return bytes;
    utf8 = true;
    return bytes.mid(kByteOrderMark.size());
}

// The file URI of an absolute path, with an empty host written out. QUrl::fromLocalFile takes a
// path that begins with "//" for a network share and turns its first name into a host, which
// reads back as another path (or as no file at all).
QString fileUri(const QString &path)
{
    return QStringLiteral("file://") + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
}

// How an entry of an M3U or PLS list names the path: relative to the playlist's folder when the song
// lies below it and the relative text reads back as exactly this path, else the path itself. Every
// entry made here reads back as the same path.
QString entryFor(const QString &path, const QString &folder)
{
    // Blanks around an entry are dropped on reading, so a name that begins or ends with one goes
    // as a URI.
    if (path.startsWith(QLatin1Char('/')) && path != path.trimmed())
        return fileUri(path);
    if (folder.isEmpty())
        return path;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    if (!path.startsWith(prefix) || path.size() == prefix.size())
        return path;
    const QString relative = path.mid(prefix.size());
    const QChar first = relative.front();
    const bool readsBack = !first.isSpace() && first != QLatin1Char('#') && !relative.contains(QLatin1Char('\\'))
                           && !relative.contains(QLatin1Char(':')) && QDir::cleanPath(prefix + relative) == path;
    return readsBack ? relative : path;
}

// Lines of another player's list: each entry encoded, or nothing for one the file cannot hold.
class EntryWriter
{
public:
    EntryWriter(Format format, const QByteArray &codeset)
    {
        if (format != Format::M3u8 && !isUtf8(codeset)) {
            converter_ = std::make_unique<Converter>(codeset.constData(), "UTF-8");
            if (!converter_->ok())
                converter_.reset();
        }
    }

    std::optional<QByteArray> operator()(const QString &path, const QString &folder)
    {
        // Other players end lines at a CR or a LF alike, so no name holding either is written,
        // not even as a URI.
        if (path.contains(QLatin1Char('\r')) || path.contains(QLatin1Char('\n')) || common::holdsNul(path))
            return std::nullopt;
        const QString entry = entryFor(path, folder);
        if (!converter_)
            return entry.toUtf8();
        return converter_->convert(entry.toUtf8(), {});
    }

private:
    std::unique_ptr<Converter> converter_;
};

} // namespace

Format FormatOf(const QString &path)
{
    switch (file_kinds::KindOf(path)) {
    case file_kinds::Kind::M3u8: return Format::M3u8;
    case file_kinds::Kind::M3u: return Format::M3u;
    case file_kinds::Kind::Pls: return Format::Pls;
    default: return Format::Mpl;
    }
}

QByteArray LocaleCodeset()
{
    return QByteArray(nl_langinfo(CODESET));
}

namespace {

// No entry longer than this can name a file the system opens: a path of PATH_MAX bytes, each
// written as %XX in a file URI, with a PLS key in front. A longer line (a megabyte of junk) is left
// out before it is decoded, resolved or shown, so it costs the load no more than its reading.
constexpr qsizetype kLongestEntry = 3 * PATH_MAX + 64;

QList<QByteArray> entryLines(const QByteArray &bytes)
{
    QList<QByteArray> lines = common::splitLines(bytes);
    lines.removeIf([](const QByteArray &line) { return line.size() > kLongestEntry; });
    return lines;
}

} // namespace

QStringList ReadMpl(const QByteArray &bytes)
{
    QStringList paths;
    for (const QByteArray &line : entryLines(bytes)) {
        QString path = QFile::decodeName(line);
        if (!common::holdsNul(path))
            paths.append(std::move(path));
    }
    return paths;
}

QStringList ReadM3u(const QByteArray &bytes, const QString &folder, const QByteArray &codeset)
{
    bool utf8 = false;
    const QByteArray body = withoutByteOrderMark(bytes, utf8);
    Decoder decode(utf8 ? QByteArray("UTF-8") : codeset);
    QStringList paths;
    for (const QByteArray &line : entryLines(body)) {
        const QString text = decode(line).trimmed();
        if (text.startsWith(QLatin1Char('#')))
            continue;  // #EXTM3U, #EXTINF and comments
        if (std::optional<QString> path = resolveEntry(text, folder))
            paths.append(std::move(*path));
    }
    return paths;
}

QStringList ReadPls(const QByteArray &bytes, const QString &folder, const QByteArray &codeset)
{
    bool utf8 = false;
    const QByteArray body = withoutByteOrderMark(bytes, utf8);
    Decoder decode(utf8 ? QByteArray("UTF-8") : codeset);
    struct Entry
    {
        qulonglong number;
        QString path;
    };
    std::vector<Entry> entries;
    for (const QByteArray &line : entryLines(body)) {
        const QString text = decode(line);
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;  // the section name, comments, stray text
        const QString key = text.left(equals).trimmed();
        if (!key.startsWith(QLatin1String("File"), Qt::CaseInsensitive))
            continue;  // Title<n>, Length<n>, NumberOfEntries, Version
        const QString digits = key.mid(4);
        const bool number = !digits.isEmpty() && digits.size() <= 18
                            && std::all_of(digits.begin(), digits.end(),
                                           [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
        if (!number)
            continue;
        if (std::optional<QString> path = resolveEntry(text.mid(equals + 1), folder))
            entries.push_back({digits.toULongLong(), std::move(*path)});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.number < b.number; });
    QStringList paths;
    paths.reserve(qsizetype(entries.size()));
    for (Entry &entry : entries)
        paths.append(std::move(entry.path));
    return paths;
}

QStringList ReadPlaylist(Format format, const QByteArray &bytes, const QString &folder)
{
    switch (format) {
    case Format::M3u8: return ReadM3u(bytes, folder, "UTF-8");
    case Format::M3u: return ReadM3u(bytes, folder, LocaleCodeset());
    case Format::Pls: return ReadPls(bytes, folder, LocaleCodeset());
    case Format::Mpl: break;
    }
    return ReadMpl(bytes);
}

Written WritePlaylist(Format format, const QStringList &paths, const QString &folder, const QByteArray &codeset)
{
    Written out;
    if (format == Format::Mpl) {
        for (const QString &path : paths) {
            if (path.contains(QLatin1Char('\r')) || common::holdsNul(path))
                ++out.leftOut;
            else
                out.bytes += QFile::encodeName(path) + "\r\n";
        }
        return out;
    }

    EntryWriter encode(format, codeset);
    std::vector<QByteArray> entries;
    entries.reserve(size_t(paths.size()));
    for (const QString &path : paths) {
        if (std::optional<QByteArray> entry = encode(path, folder))
            entries.push_back(std::move(*entry));
        else
            ++out.leftOut;
    }
    if (format == Format::Pls) {
        out.bytes += "[playlist]\r\n";
        for (size_t k = 0; k < entries.size(); ++k)
            out.bytes += "File" + QByteArray::number(qulonglong(k + 1)) + '=' + entries[k] + "\r\n";
        out.bytes += "NumberOfEntries=" + QByteArray::number(qulonglong(entries.size())) + "\r\nVersion=2\r\n";
    } else {
        out.bytes += "#EXTM3U\r\n";
        for (const QByteArray &entry : entries)
            out.bytes += entry + "\r\n";
    }
    return out;
}

QString LeftOutReason(Format format)
{
    switch (format) {
    case Format::Mpl: return QStringLiteral("a carriage return, which a .mpl file reads as the end of a line");
    case Format::M3u8: return QStringLiteral("a line break, which ends a line of an .m3u8 file");
    case Format::M3u:
    case Format::Pls: break;
    }
    return QStringLiteral("a line break, or a character that the system's text encoding cannot spell");
}

} // namespace playlist_formats
