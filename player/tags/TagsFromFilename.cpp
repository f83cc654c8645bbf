#include "player/tags/TagsFromFilename.h"

#include "player/common/DecimalNumber.h"
#include "player/common/TrimSpaces.h"

#include <QStringList>

namespace {

const QChar Separator = QLatin1Char('/');

// "(Artist) Title", "(Artist) - Title", "(Artist) Title - Album". W begins with "(" and is trimmed;
// on return W is what followed the closing parenthesis, which decides the folder step.
void parenthesisForm(QString &w, TagFields &record)
{
    const qsizetype close = w.indexOf(QLatin1Char(')'));
    if (close < 0) {
        // No closing parenthesis: nothing can be told apart as the artist.
        record.Title = w;
        return;
    }
    record.Artist = w.mid(1, close - 1);
    w = common::trimSpaces(w.mid(close + 1));
    if (w.startsWith(QLatin1Char('-'))) {
        record.Title = common::trimSpaces(w.mid(1));
    } else if (const qsizetype dash = w.indexOf(QLatin1Char('-')); dash >= 0) {
        record.Album = w.mid(dash + 1);
        record.Title = w.left(dash);
    } else {
        record.Title = w;
    }
}

// "Artist - Album - 03 - Title": the first non-numeric part is the artist; a part right after a
// numeric one is the title, any other the album; each field takes only its first candidate.
void dashForm(const QString &w, TagFields &record)
{
    const QStringList parts = w.split(QStringLiteral("- "));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (common::isDecimalNumber(part))
            continue;
        if (record.Artist.isEmpty())
            record.Artist = part;
        else if (i > 0 && common::isDecimalNumber(parts.at(i - 1))) {
            if (record.Title.isEmpty())
                record.Title = part;
        } else if (record.Album.isEmpty()) {
            record.Album = part;
        }
    }
}

} // namespace

int CountSeparators(const QString &text, const QString &separator)
{
    if (text.isEmpty() || separator.isEmpty())
        return 0;
    int count = 0;
    for (qsizetype at = text.indexOf(separator); at >= 0;
         at = text.indexOf(separator, at + separator.size()))
        ++count;
    return count;
}

QString JoinFolderName(const QString &path)
{
    const qsizetype last = path.lastIndexOf(Separator);
    return common::trimSpaces(path.left(last)) + QStringLiteral(" - ") + common::trimSpaces(path.mid(last + 1));
}

TagFields TagsFromFilename(const QString &path)
{
    TagFields record;

    QString w = path.mid(path.lastIndexOf(Separator) + 1);
    // A name without "." (the ".mp3" stood in a folder name) is taken whole.
    if (const qsizetype dot = w.lastIndexOf(QLatin1Char('.')); dot >= 0)
        w.truncate(dot);
    w = common::trimSpaces(w);

    if (CountSeparators(w, QStringLiteral(" ")) == 0) {
        record.Title = w.replace(QLatin1Char('_'), QLatin1Char(' '));
        return record;
    }

    w = common::trimSpaces(w.replace(QLatin1Char('_'), QLatin1Char(' ')));

    if (CountSeparators(w, QStringLiteral("-")) < 3 && w.startsWith(QLatin1Char('(')))
        parenthesisForm(w, record);
    else
        dashForm(w, record);

    record.Artist.remove(QLatin1Char('(')).remove(QLatin1Char(')'));

    // An empty title borrows the folder above as one more leading part; each step removes one "/",
    // so the recursion ends.
    if (record.Title.isEmpty() && !w.startsWith(QLatin1Char('('))
        && path.indexOf(Separator) != path.lastIndexOf(Separator))
        return TagsFromFilename(JoinFolderName(path));
    return record;
}
