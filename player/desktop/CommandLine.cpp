#include "player/desktop/CommandLine.h"

#include "QuenloVersion.h"
#include "player/common/FileKinds.h"
#include "player/common/LocalPath.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// What a command line takes: paths, relative ones against the starting folder, and file URIs, all
// made absolute and tidied.
const common::PathRules kNameRules{.plainPaths = true, .relative = true, .fileUris = true,
                                   .windowsSeparators = false, .tidy = common::Tidy::Always, .streams = true};

// The one line on standard error for a name that was refused.
QString refusalText(common::PathRefusal refusal, const QString &name)
{
    using common::PathRefusal;
    switch (refusal) {
    case PathRefusal::Nul:
    case PathRefusal::EncodedNul:
        // A percent-encoded %00 decodes to a NUL, which no file name holds; the system would cut
        // the name there and open some other file.
        return QStringLiteral("%1: a file name cannot contain a NUL character: %2").arg(kProgram, shown(name));
    case PathRefusal::Empty:
        if (name.isEmpty())
            return QStringLiteral("%1: an empty file name was given").arg(kProgram);
        break;
    case PathRefusal::OtherScheme:
        return QStringLiteral("%1: only files on this computer and http or https stations can be opened: %2")
            .arg(kProgram, shown(name));
    case PathRefusal::BadAddress:
        return QStringLiteral("%1: not a station's address: %2").arg(kProgram, shown(name));
    default:
        break;
    }
    return QStringLiteral("%1: not a file on this computer: %2").arg(kProgram, shown(name));
}

} // namespace

QStringList ArgumentsOf(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));
    return arguments;
}

common::Outcome<QString> ResolveName(const QString &name, const QString &workingFolder)
{
    // A file whose name looks like a URI ("file:x.mp3") is that file.
    common::PathRules asPlainPath = kNameRules;
    asPlainPath.fileUris = false;
    asPlainPath.streams = false;
    common::LocalPath read = common::ReadLocalPath(name, workingFolder, asPlainPath);
    if (!read.ok() || !QFileInfo::exists(read.path))
        read = common::ReadLocalPath(name, workingFolder, kNameRules);
    if (!read.ok())
        return common::Failure{refusalText(read.refusal, name)};
    const QString absolute = read.path;
    if (file_kinds::IsStreamUrl(absolute))
        return absolute; // a station: whether it answers is the engine's to find, beside the window
    if (!QFileInfo::exists(absolute))
        return common::Failure{QStringLiteral("%1: no such file or folder: %2").arg(kProgram, shown(name))};
    return absolute;
}

QStringList CommandLine::paths() const
{
    QStringList found;
    for (const common::Outcome<QString> &name : names)
        if (name)
            found.append(*name);
    return found;
}

common::Outcome<CommandLine> ParseCommandLine(const QStringList &arguments, const QString &workingFolder)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    const QCommandLineOption enqueue({QStringLiteral("e"), QStringLiteral("enqueue")},
                                     QStringLiteral("Add the files to the playlist without playing."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    parser.addOptions({enqueue, help, version});
    parser.addPositionalArgument(QStringLiteral("files"),
                                 QStringLiteral("Songs (MP3, wave, MIDI), folders to walk, playlist files "
                                                "(.mpl, .m3u, .m3u8, .pls) and internet radio stations (http:// or https://) "
                                                "to add, in this order; a file:// URI is taken as its path. The first song added is played. A player already "
                                                "running gets them and this start ends."),
                                 QStringLiteral("[FILE|FOLDER|PLAYLIST]..."));

    CommandLine result;
    if (!parser.parse(arguments)) {
        QString why = parser.errorText().trimmed();
        if (why.endsWith(QLatin1Char('.')))
            why.chop(1);
        if (!why.isEmpty())
            why[0] = why[0].toLower();
        return common::Failure{QStringLiteral("%1: %2 (%1 --help lists the options)").arg(kProgram, why)};
    }
    if (parser.isSet(help)) {
        result.exit = true;
        // The parser names the program by the path it was started with; the usage line names it
        // as it is installed.
        QString text = parser.helpText();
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
    for (const QString &name : parser.positionalArguments())
        result.names.push_back(ResolveName(name, workingFolder));
    return result;
}

} // namespace desktop
