#include "player/common/LocalPath.h"
#include "player/common/FileKinds.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>

#include <optional>

namespace common {

namespace {

bool holdsNul(QStringView text)
{
    return text.contains(QChar(u'\0'));
}

bool isLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// A scheme of two characters or more followed by "://". ("C:\x.mp3" is a Windows path, and
// "C://x" one with a doubled separator.)
bool startsWithScheme(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t c = text[i].unicode();
        const bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        if (!isLetter(c) && !(i > 0 && other))
            break;
        ++i;
    }
    return i >= 2 && text.mid(i, 3) == u"://";
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The text with its percent escapes undone, as the UTF-8 the escapes spell; nothing when they spell
// something that is not UTF-8.
std::optional<QString> percentDecoded(QStringView text)
{
    if (!text.contains(QLatin1Char('%')))
        return text.toString();
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            bytes.append(char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            // A character as it is (a "%" that starts no escape stands for itself).
            qsizetype end = i + 1;
            while (end < text.size() && text[end] != u'%')
                ++end;
            bytes.append(text.mid(i, end - i).toUtf8());
            i = end - 1;
        }
    }
    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString decoded = decode(bytes);
    if (decode.hasError())
        return std::nullopt;
    return decoded;
}

// The path of a "file:" URI, or why it names no local file.
LocalPath fromFileUri(QStringView uri)
{
    QStringView rest = uri.mid(5);  // after "file:"
    if (rest.startsWith(u"//")) {
        rest = rest.mid(2);
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        const QStringView host = rest.left(slash < 0 ? rest.size() : slash);
        if (!host.isEmpty() && host.compare(u"localhost", Qt::CaseInsensitive) != 0)
            return {{}, PathRefusal::OtherHost};
        rest = rest.mid(host.size());
    }
    if (rest.contains(QLatin1Char('?')) || rest.contains(QLatin1Char('#')))
        return {{}, PathRefusal::QueryOrFragment};
    if (rest.isEmpty())
        return {{}, PathRefusal::Empty};
    if (!rest.startsWith(QLatin1Char('/')))
        return {{}, PathRefusal::NotAbsolute};
    std::optional<QString> path = percentDecoded(rest);
    if (!path)
        return {{}, PathRefusal::Undecodable};
    if (holdsNul(*path))
        return {{}, PathRefusal::EncodedNul};
    return {std::move(*path), PathRefusal::None};
}

// A station's address as the player keeps it: written back fully encoded (a blank as %20, other
// letters as their UTF-8), so that what is stored and handed to the network library is one line of
// plain ASCII. Control characters (a line break would split a playlist's line, or an HTTP request)
// are refused, not encoded, as is an address with no host or one QUrl cannot read.
LocalPath streamAddress(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return {{}, PathRefusal::BadAddress};
    const QUrl url(text, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return {{}, PathRefusal::BadAddress};
    return {url.toString(QUrl::FullyEncoded), PathRefusal::None};
}

// Whether a path may need tidying: "." or ".." segments, a doubled or a final "/".
bool needsTidying(QStringView path)
{
    if (path.size() <= 1)
        return false;
    QChar previous = path.front();
    for (const QChar c : path.mid(1)) {
        if (previous == u'/' && (c == u'.' || c == u'/'))
            return true;
        previous = c;
    }
    return previous == u'/';
}

// The tidied path. "./" and "//" go, and "dir/../" goes only where that names the same file.
QString tidiedThroughLinks(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    if (clean == path || !path.contains(QStringLiteral("..")))
        return clean;
    const QString real = QFileInfo(path).canonicalFilePath();
    return real.isEmpty() || QFileInfo(clean).canonicalFilePath() == real ? clean : real;
}

} // namespace

LocalPath ReadLocalPath(const QString &text, const QString &folder, const PathRules &rules)
{
    if (holdsNul(text))
        return {{}, PathRefusal::Nul};
    if (text.isEmpty())
        return {{}, PathRefusal::Empty};

    QString path;
    bool joined = false;
    if (rules.streams && file_kinds::IsStreamUrl(text))
        return streamAddress(text);
    if (rules.fileUris && text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        LocalPath fromUri = fromFileUri(text);
        if (!fromUri.ok())
            return fromUri;
        path = std::move(fromUri.path);
    } else if (rules.fileUris && startsWithScheme(text)) {
        return {{}, PathRefusal::OtherScheme};
    } else if (!rules.plainPaths) {
        return {{}, PathRefusal::PlainPath};
    } else {
        path = text;
        if (rules.windowsSeparators && !path.contains(QLatin1Char('/')))
            path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!path.startsWith(QLatin1Char('/'))) {
            if (!rules.relative || !folder.startsWith(QLatin1Char('/')))
                return {{}, PathRefusal::Relative};
            path = folder.endsWith(QLatin1Char('/')) ? folder + path : folder + QLatin1Char('/') + path;
            joined = true;
        }
    }

    switch (rules.tidy) {
    case Tidy::JoinedOnly:
        if (joined && needsTidying(path))
            path = QDir::cleanPath(path);
        break;
    case Tidy::Always:
        path = tidiedThroughLinks(path);
        break;
    }
    return {std::move(path), PathRefusal::None};
}

} // namespace common
