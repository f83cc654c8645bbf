/*
 * Turns the raw arguments into a CommandLine and prints nothing itself: output and messages go
 * back to the caller. ArgumentsOf decodes argv, ParseCommandLine reads the options, and each
 * remaining name goes through ResolveName, which gives an absolute path that exists or a message.
 * A parse error, help and version return early, in that order, so no name is looked up for them.
 */
#include "player/desktop/CommandLine.h"

#include "QuenloVersion.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace desktop {
namespace {

const QString kProgram = QStringLiteral("quenlo");

// A name shown in a message as the user could type it back: a NUL is shown as \0.
QString shown(const QString &name)
{
    QString text = name;
    text.replace(QChar(0), QStringLiteral("\\0"));
    return text;
}

// "scheme:" at the start of a name that is not a file: a URI.
bool looksLikeUri(const QString &name)
{
    // The two slashes are required, so a relative name such as "a:b.mp3" is still taken as a path.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return scheme.match(name).hasMatch();
}

// The absolute, tidied path. "./" and "//" go, and "dir/../" goes only where that names the same
// file: through a symbolic link ".." leads elsewhere than the text suggests.
QString absolutePath(const QString &path, const QString &workingFolder)
{
    const QString joined = QDir(workingFolder).absoluteFilePath(path);
    const QString clean = QDir::cleanPath(joined);
    // Without ".." only things like "./" and "//" were dropped, which cannot change the file
    // meant, so the disk is not asked.
    if (clean == joined || !joined.contains(QStringLiteral("..")))
        return clean;
    // With /m/link leading to /x/y, "/m/link/../a.mp3" is really /x/a.mp3 while the tidied text
    // says /m/a.mp3; the two differ, so the real path is returned. It is empty when nothing exists
    // there.
    const QString real = QFileInfo(joined).canonicalFilePath();
    return real.isEmpty() || QFileInfo(clean).canonicalFilePath() == real ? clean : real;
}

} // namespace

QStringList ArgumentsOf(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));
    return arguments;
}

QString ResolveName(const QString &name, const QString &workingFolder, QString *error)
{
    QString path = name;
    // A file that exists under the literal name wins over reading the name as a URI, so a file
    // called "file:a.mp3" can still be opened.
    const bool aFile = !name.isEmpty() && QFileInfo::exists(QDir(workingFolder).absoluteFilePath(name));
    if (!aFile && name.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(name, QUrl::StrictMode);
        const QString host = url.host();
        if (!url.isValid() || !url.isLocalFile()
            || !(host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)) {
            *error = QStringLiteral("%1: not a file on this computer: %2").arg(kProgram, shown(name));
            return {};
        }
        // toLocalFile() would put the host in front of the path, as in "//localhost/m/a.mp3";
        // path() leaves it out. Full decoding turns "%20" into a space.
        path = url.path(QUrl::FullyDecoded);
    } else if (!aFile && looksLikeUri(name)) {
        *error = QStringLiteral("%1: only files on this computer can be opened: %2").arg(kProgram, shown(name));
        return {};
    }
    // A percent-encoded %00 decodes to a NUL, which no file name holds; the system would cut the
    // name there and open some other file.
    if (path.contains(QChar(0))) {
        *error = QStringLiteral("%1: a file name cannot contain a NUL character: %2").arg(kProgram, shown(name));
        return {};
    }
    // Must come before absolutePath(), which would turn an empty path into the working folder:
    // that exists, and the whole folder would be added unasked.
    if (path.isEmpty()) {
        *error = QStringLiteral("%1: an empty file name was given").arg(kProgram);
        return {};
    }
    const QString absolute = absolutePath(path, workingFolder);
    if (!QFileInfo::exists(absolute)) {
        *error = QStringLiteral("%1: no such file or folder: %2").arg(kProgram, shown(name));
        return {};
    }
    return absolute;
}

CommandLine ParseCommandLine(const QStringList &arguments, const QString &workingFolder)
{
    QCommandLineParser parser;
    // "-eh" is read as -e and -h, not as one option named "eh".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    const QCommandLineOption enqueue({QStringLiteral("e"), QStringLiteral("enqueue")},
                                     QStringLiteral("Add the files to the playlist without playing."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    parser.addOptions({enqueue, help, version});
    parser.addPositionalArgument(QStringLiteral("files"),
                                 QStringLiteral("Songs (MP3, wave, MIDI), folders to walk and playlist files "
                                                "(.mpl, .m3u, .m3u8, .pls) to add, in this order; a file:// URI is taken as its "
                                                "path. The first song added is played. A player already "
                                                "running gets them and this start ends."),
                                 QStringLiteral("[FILE|FOLDER|PLAYLIST]..."));

    CommandLine result;
    // parse() only reports a failure; process() would print the message and end the program
    // itself.
    if (!parser.parse(arguments)) {
        result.exit = true;
        result.exitCode = 2;
        QString why = parser.errorText().trimmed();
        // Makes the parser's sentence fit the middle of a line: "Unknown option 'x'." becomes
        // "unknown option 'x'".
        if (why.endsWith(QLatin1Char('.')))
            why.chop(1);
        if (!why.isEmpty())
            why[0] = why[0].toLower();
        // Both texts go into one arg() call, so a "%1" typed by the user is shown as it is and not
        // filled in.
        result.errors.append(QStringLiteral("%1: %2 (%1 --help lists the options)").arg(kProgram, why));
        return result;
    }
    if (parser.isSet(help)) {
        result.exit = true;
        // The parser names the program by the path it was started with; the usage line names it
        // as it is installed.
        QString text = parser.helpText();
        // Drops the parser's own usage line. Without a line break indexOf() gives -1, and mid(0)
        // keeps the whole text.
        text = text.mid(text.indexOf(QLatin1Char('\n')) + 1);
        result.output = QStringLiteral("Usage: %1 [OPTION]... [FILE|FOLDER|PLAYLIST]...\n"
                                       "Play songs in Quenlo, the skinned audio player.\n")
                            .arg(kProgram)
                        + text;
        return result;
    }
    if (parser.isSet(version)) {
        result.exit = true;
        result.output = QStringLiteral("Quenlo %1\n").arg(QStringLiteral(QUENLO_VERSION));
        return result;
    }
    result.enqueue = parser.isSet(enqueue);
    for (const QString &name : parser.positionalArguments()) {
        QString error;
        const QString path = ResolveName(name, workingFolder, &error);
        // An empty path is the sign of failure, and ResolveName sets the error on each such
        // return. exit stays false, so the player starts even when no name could be resolved.
        if (path.isEmpty())
            result.errors.append(error);
        else
            result.paths.append(path);
    }
    return result;
}

} // namespace desktop
