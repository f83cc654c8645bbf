#include "player/settings/SettingsFile.h"

#include "player/common/AtomicWrite.h"
#include "player/common/DecimalNumber.h"
#include "player/common/TextLines.h"
#include "player/common/TrimSpaces.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>

#include <cmath>
#include <optional>
#include <stdexcept>

namespace {

constexpr int kLinesPerBlock = 15;

// The error descriptions a bad settings line gives, word for word what the user is shown.
const char *const kInvalidArgument = "Invalid procedure call or argument";
const char *const kPastEnd = "Input past end of file";
const char *const kTypeMismatch = "Type mismatch";
const char *const kOverflow = "Overflow";
const char *const kInvalidProperty = "Invalid property value";

class SettingsError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    explicit SettingsError(const QString &description)
        : std::runtime_error(description.toStdString())
    {
    }
};

// The file's lines, by the rule of every text file the player reads (common::splitLines): a file
// the player wrote ends lines with CR LF, one edited by hand with another tool may use LF alone.
class LineReader
{
public:
    explicit LineReader(QFile &file)
    {
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw SettingsError(file.errorString());
        m_lines = common::splitLines(bytes);
    }

    bool atEnd() const { return m_next >= m_lines.size(); }

    QString readLine()
    {
        if (atEnd())
            throw SettingsError(kPastEnd);
        return QString::fromLocal8Bit(m_lines[m_next++]);
    }

private:
    QList<QByteArray> m_lines;
    qsizetype m_next = 0;
};

double toDouble(const QString &numberText)
{
    bool ok = false;
    const double number = QLocale::c().toDouble(numberText, &ok);
    if (!ok || !std::isfinite(number))
        throw SettingsError(kOverflow);
    return number;
}

// The whole text (spaces allowed around it) as a number, or nothing when it isn't one.
std::optional<double> parseNumber(const QString &text)
{
    const QString trimmed = common::trimSpaces(text);
    const qsizetype length = common::numberPrefixLength(trimmed);
    if (length == 0 || length != trimmed.size())
        return std::nullopt;
    return toDouble(trimmed);
}

// A number rounded to the nearest integer, halves to the even neighbour, that must fit [low, high].
qint64 roundToRange(double number, double low, double high)
{
    const double rounded = std::nearbyint(number); // the default rounding mode sends halves to even
    if (rounded < low || rounded > high)
        throw SettingsError(kOverflow);
    return qint64(rounded);
}

qint32 toInteger32(const QString &text)
{
    const std::optional<double> number = parseNumber(text);
    if (!number)
        throw SettingsError(kTypeMismatch);
    return qint32(roundToRange(*number, -2147483648.0, 2147483647.0));
}

int toInteger16(const QString &text)
{
    const std::optional<double> number = parseNumber(text);
    if (!number)
        throw SettingsError(kTypeMismatch);
    return int(roundToRange(*number, -32768.0, 32767.0));
}

// True and False in any letter case, or a number: 0 is false, any other number true.
bool toBoolean(const QString &text)
{
    const QString trimmed = common::trimSpaces(text);
    if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    const std::optional<double> number = parseNumber(trimmed);
    if (!number)
        throw SettingsError(kTypeMismatch);
    return *number != 0.0;
}

// The longest numeric prefix of the trimmed text (0 without one), rounded, as a check box state.
int toCheckState(const QString &text)
{
    const QString trimmed = common::trimSpaces(text);
    const qsizetype length = common::numberPrefixLength(trimmed);
    const double number = length == 0 ? 0.0 : toDouble(trimmed.left(length));
    const int state = int(roundToRange(number, -32768.0, 32767.0));
    if (state < 0 || state > 2)
        throw SettingsError(kInvalidProperty);
    return state;
}

// The text before the line's first "/"; a line without one has no value.
QString valueOf(const QString &line)
{
    const qsizetype slash = line.indexOf(QLatin1Char('/'));
    if (slash < 0)
        throw SettingsError(kInvalidArgument);
    return line.left(slash);
}

void applyLine(SettingsHost &host, int lineNumber, const QString &value)
{
    switch (lineNumber) {
    case 1: host.setPlaylistForeColor(toInteger32(value)); break;
    case 2: host.setOtherForeColor(toInteger32(value)); break;
    case 3: host.setPlaylistFontName(common::trimSpaces(value)); break;
    case 4: host.setOtherFontName(common::trimSpaces(value)); break;
    case 5: host.setPlaylistBackColor(toInteger32(value)); break;
    case 6: host.setWindowBackColor(toInteger32(value)); break;
    case 7: host.setConfirmDelete(toBoolean(value)); break;
    case 8: host.setSavePlaylist(toBoolean(value)); break;
    case 9: host.setSaveSettings(toBoolean(value)); break;
    case 10: host.setScrollTitle(toBoolean(value)); break;
    case 11: host.setRepeatState(toCheckState(value)); break;
    case 12: host.setShuffleState(toCheckState(value)); break;
    case 13: host.setVolumePosition(toInteger16(value)); break;
    case 14: host.setBalancePosition(toInteger16(value)); break;
    case 15: host.setPlayerName(common::trimSpaces(value)); break;
    default: break;
    }
}

QString booleanText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// A line break inside a value would shift every later line of the file, so it is written as a space.
QString oneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QByteArray settingsText(const SettingsHost &host)
{
    const std::pair<QString, const char *> lines[kLinesPerBlock] = {
        {QString::number(host.playlistForeColor()), "Playlist Font Color"},
        {QString::number(host.otherForeColor()), "All Other Font Color"},
        {oneLine(host.playlistFontName()), "Playlist Font Name"},
        {oneLine(host.otherFontName()), "Other Font Name"},
        {QString::number(host.playlistBackColor()), "Playlist Background Color"},
        {QString::number(host.windowBackColor()), "All Other Background Color"},
        {booleanText(host.confirmDelete()), "Confirm Delete"},
        {booleanText(host.savePlaylist()), "Save Playlist"},
        {booleanText(host.saveSettings()), "Save Settings"},
        {booleanText(host.scrollTitle()), "Scroll Title"},
        {QString::number(host.repeatState()), "Repeat"},
        {QString::number(host.shuffleState()), "Shuffle"},
        {QString::number(host.volumePosition()), "Volume"},
        {QString::number(host.balancePosition()), "Balance"},
        {oneLine(host.playerName()), "Player Title"},
    };
    QByteArray text;
    for (const auto &[value, label] : lines) {
        text += value.toLocal8Bit();
        text += " //";
        text += label;
        text += "\r\n";
    }
    return text;
}

QString describeFailure(const QString &path, const QString &reason)
{
    return QStringLiteral("Can't write %1 (%2)").arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

common::Outcome<> LoadINIFile(SettingsHost &host, const QString &sImagePath)
{
    const QString path = sImagePath + kSettingsFileName;
    if (!QFileInfo(path).isFile())
        return common::Done;
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw SettingsError(file.errorString());
        LineReader reader(file);
        while (!reader.atEnd()) {
            for (int lineNumber = 1; lineNumber <= kLinesPerBlock; ++lineNumber)
                applyLine(host, lineNumber, valueOf(reader.readLine()));
        }
    } catch (const std::exception &error) {
        return common::Failure{QString::fromUtf8(error.what()) + QLatin1String(" in LoadINIFile")};
    }
    return common::Done;
}

common::Outcome<> SaveINIFile(SettingsHost &host, const QString &sImagePath)
{
    const QString path = sImagePath + kSettingsFileName;
    QString failure;
    try {
        const QByteArray text = settingsText(host);
        if (const common::Outcome<> written = common::WriteFileAtomically(path, text); !written)
            failure = describeFailure(path, written.message());
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (failure.isEmpty())
        return common::Done;
    return common::Failure{failure + QLatin1String(" in SaveINIFile")};
}
