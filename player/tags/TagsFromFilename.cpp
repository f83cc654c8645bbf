#include "player/tags/TagsFromFilename.h"

#include "player/common/DecimalNumber.h"
#include "player/common/TrimSpaces.h"

#include <QStringList>

#include <algorithm>
#include <vector>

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

namespace {

// The outcome of steps 1 to 8 on one name (the last component of a path): the record, and whether it
// asks for the folder step (an empty title, and a W that does not begin with "("). Whether the path
// still has a folder to take is the caller's question.
struct NameStep
{
    TagFields record;
    bool wantsFolder = false;
};

NameStep analyseName(QString w)
{
    NameStep step;
    TagFields &record = step.record;
    // A name without "." (the ".mp3" stood in a folder name) is taken whole.
    if (const qsizetype dot = w.lastIndexOf(QLatin1Char('.')); dot >= 0)
        w.truncate(dot);
    w = common::trimSpaces(w);

    if (CountSeparators(w, QStringLiteral(" ")) == 0) {
        record.Title = w.replace(QLatin1Char('_'), QLatin1Char(' '));
        return step;  // a name without spaces never looks at its folders
    }

    w = common::trimSpaces(w.replace(QLatin1Char('_'), QLatin1Char(' ')));

    if (CountSeparators(w, QStringLiteral("-")) < 3 && w.startsWith(QLatin1Char('(')))
        parenthesisForm(w, record);
    else
        dashForm(w, record);

    record.Artist.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    step.wantsFolder = record.Title.isEmpty() && !w.startsWith(QLatin1Char('('));
    return step;
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('_');
}

bool hasContent(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return !isBlank(c); });
}

QString withoutUnderscores(QString text)
{
    return text.replace(QLatin1Char('_'), QLatin1Char(' '));
}

// The dash form reads its parts left to right; whether the title is still empty at the end depends,
// for the parts of a tail, only on two things known when the tail begins: whether the artist is still
// empty and whether the part before was numeric. TitleStaysEmpty holds the answer for all four, so a
// part put in front of the tail updates it in constant time.
struct TitleStaysEmpty
{
    bool empty[2][2] = {{true, true}, {true, true}};  // [artist empty][previous part numeric]

    void prepend(const QString &part)
    {
        TitleStaysEmpty next;
        const bool numeric = common::isDecimalNumber(part);
        for (int artistEmpty = 0; artistEmpty < 2; ++artistEmpty) {
            for (int previousNumeric = 0; previousNumeric < 2; ++previousNumeric) {
                bool &out = next.empty[artistEmpty][previousNumeric];
                if (numeric)
                    out = empty[artistEmpty][1];
                else if (artistEmpty)
                    out = empty[part.isEmpty()][0];  // an empty part leaves the artist empty
                else if (previousNumeric)
                    out = part.isEmpty() && empty[0][0];  // the title, unless the part is empty
                else
                    out = empty[0][0];  // the album's candidate
            }
        }
        *this = next;
    }

    void prependParts(const QString &text)
    {
        const QStringList parts = text.split(QStringLiteral("- "));
        for (qsizetype i = parts.size(); i-- > 0;)
            prepend(parts.at(i));
    }
};

// The folder steps, done without redoing the whole joined name at every step.
//
// After k steps the path's last component is X(k) = G(k) + " - " + Y(k-1): G(k) is the k-th folder
// from the end with its trailing spaces trimmed, and Y(k-1) = trim(X(k-1)) is the name joined so far,
// which only ever grows at its front. Up to its last "." (which stays where it is once there is one)
// that name is a fixed tail of W, and the parts of W are those of the folder in front followed by
// those of the tail. So each step needs only its own folder and a summary of the tail (its count of
// "-" and TitleStaysEmpty). The few steps where the front and the tail meet in other ways (no content
// in the tail yet, the parenthesis form with fewer than three "-", the cut at a "." in the folder
// itself) and the last step are worked out on the name itself, as the rules read.
TagFields folderSteps(const QStringList &components)
{
    const qsizetype n = components.size() - 1;  // the number of "/" in the path
    std::vector<QString> joined{common::trimSpaces(components.at(n))};  // Y(k-1), back to front
    const auto wholeName = [&joined](const QString &folder) {
        QString x = folder + QStringLiteral(" - ");
        for (auto piece = joined.rbegin(); piece != joined.rend(); ++piece)
            x += *piece;
        return x;
    };

    // The tail of W taken from Y(k-1): up to its last "." (the whole of it when it has none), with
    // underscores as spaces and blanks trimmed at its end.
    bool tailHasDot = false;
    QString blankTail;  // the tail's raw text while it has no content, kept to be worked out again
    bool tailHasContent = false;
    int tailDashes = 0;
    TitleStaysEmpty tail;
    const auto startTail = [&](const QString &raw) {
        tailHasContent = hasContent(raw);
        blankTail = tailHasContent ? QString() : raw;
        QString text = withoutUnderscores(raw);
        while (!text.isEmpty() && isBlank(text.back()))
            text.chop(1);
        tailDashes = int(text.count(QLatin1Char('-')));
        tail = TitleStaysEmpty{};
        tail.prependParts(text);
    };
    const auto cutAtLastDot = [](const QString &text) {
        const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
        return dot >= 0 ? text.left(dot) : text;
    };
    tailHasDot = joined.front().contains(QLatin1Char('.'));
    startTail(cutAtLastDot(joined.front()));

    for (qsizetype k = 1;; ++k) {
        const QString &raw = components.at(n - k);
        qsizetype end = raw.size();
        while (end > 0 && raw.at(end - 1) == QLatin1Char(' '))
            --end;
        const QString folder = raw.left(end);  // G(k)
        const bool lastStep = n - k < 2;

        NameStep step;
        bool known = false;
        if (!tailHasDot && folder.contains(QLatin1Char('.'))) {
            // W is cut at the folder's own last ".": the folder alone makes it.
            step = analyseName(folder);
            known = true;
        } else if (tailHasContent) {
            QString front = withoutUnderscores(folder);
            qsizetype begin = 0;
            while (begin < front.size() && isBlank(front.at(begin)))
                ++begin;
            front = begin < front.size() ? front.mid(begin) + QLatin1Char(' ') : QString();
            const bool paren = front.startsWith(QLatin1Char('('));
            const int dashes = int(front.count(QLatin1Char('-'))) + 1 + tailDashes;
            if (!(paren && dashes < 3)) {
                // The dash form over the front's parts, then the tail's summary.
                bool artistEmpty = true;
                bool previousNumeric = false;
                bool titleEmpty = true;
                const QStringList parts = front.split(QStringLiteral("- "));
                for (qsizetype i = 0; i < parts.size() && titleEmpty; ++i) {
                    const QString &part = parts.at(i);
                    if (common::isDecimalNumber(part)) {
                        previousNumeric = true;
                        continue;
                    }
                    if (artistEmpty)
                        artistEmpty = part.isEmpty();
                    else if (previousNumeric)
                        titleEmpty = part.isEmpty();
                    previousNumeric = false;
                }
                titleEmpty = titleEmpty && tail.empty[artistEmpty][previousNumeric];
                if (titleEmpty && !paren && !lastStep) {
                    step.wantsFolder = true;
                    known = true;
                }
                // Otherwise this is the last step: its record comes from the name itself, below.
            }
        }
        if (!known)
            step = analyseName(wholeName(folder));
        if (!step.wantsFolder || lastStep)
            return step.record;

        // One more step: the joined name grows by this folder at its front.
        const QString trimmed = common::trimSpaces(folder);
        const QString piece = trimmed.isEmpty() ? QStringLiteral("- ") : trimmed + QStringLiteral(" - ");
        joined.push_back(piece);
        if (!tailHasDot && piece.contains(QLatin1Char('.'))) {
            tailHasDot = true;
            startTail(cutAtLastDot(piece));
        } else if (!tailHasContent) {
            startTail(piece + blankTail);
        } else {
            tailDashes += int(piece.count(QLatin1Char('-')));
            tail.prependParts(withoutUnderscores(trimmed.isEmpty() ? QString() : trimmed + QLatin1Char(' ')));
        }
    }
}

} // namespace

TagFields TagsFromFilename(const QString &path)
{
    // An empty title borrows the folder above as one more leading part; each step removes one "/",
    // so the steps end.
    const QStringList components = path.split(Separator);
    const NameStep first = analyseName(components.last());
    if (!first.wantsFolder || components.size() < 3)
        return first.record;
    return folderSteps(components);
}
