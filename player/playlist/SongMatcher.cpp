#include "player/playlist/SongMatcher.h"

#include "player/playlist/PlaylistModel.h"

#include <QLocale>
#include <QRegularExpression>

QString SongMatcher::Fold(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString bare;
    bare.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining
            && category != QChar::Mark_Enclosing && c != QChar(u'\0'))
            bare.append(c);
    }
    return QLocale().toLower(bare);
}

void SongMatcher::TakeRows(const PlaylistModel &model)
{
    keys_.clear();
    keys_.reserve(size_t(model.Count()));
    for (int n = 1; n <= model.Count(); ++n) {
        const QString path = model.Path(n);
        const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        // A line break lies in no typed word, so no word is found across two of the texts.
        keys_.push_back(Fold(model.Title(n) + QLatin1Char('\n') + model.Artist(n) + QLatin1Char('\n') + fileName));
    }
    haveLast_ = false;
}

const std::vector<int> &SongMatcher::Match(const QString &query)
{
    const QString folded = Fold(query);
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QStringList words = folded.split(spaces, Qt::SkipEmptyParts);
    // Each word of a longer query that began as the last one asks for at least as much as a word of
    // the last one did, so only the songs found then can be found now.
    const bool narrowing = haveLast_ && folded.startsWith(lastFolded_);
    std::vector<int> candidates;
    if (narrowing) {
        candidates.swap(found_);
    } else {
        candidates.resize(keys_.size());
        for (size_t i = 0; i < keys_.size(); ++i)
            candidates[i] = int(i) + 1;
    }
    found_.clear();
    found_.reserve(candidates.size());
    for (const int n : candidates) {
        const QString &key = keys_[size_t(n - 1)];
        bool all = true;
        for (const QString &word : words) {
            if (!key.contains(word)) {
                all = false;
                break;
            }
        }
        if (all)
            found_.push_back(n);
    }
    lastFolded_ = folded;
    haveLast_ = true;
    return found_;
}
