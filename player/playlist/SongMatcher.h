#pragma once
// Finding songs by what the user types: every word of the query must be found, each in any of the
// song's title, artist and file name, ignoring case and accents ("e" finds "é"). The texts are folded
// once per song when the rows are taken; a query only folds itself and scans the folded keys, and a
// query that only grows (another letter, another word) scans just the songs the last one found.
// No widget here.
#include <QString>
#include <QStringList>

#include <vector>

class PlaylistModel;

class SongMatcher
{
public:
    // The text as it is compared: decomposed (so an accent becomes a mark of its own), the marks
    // dropped, and lower case in the locale's rules.
    static QString Fold(const QString &text);

    // Takes every row of the model (title, artist, and the last part of its path).
    void TakeRows(const PlaylistModel &model);
    int Count() const { return int(keys_.size()); }

    // The songs (1-based numbers, in playlist order) the query finds; an empty query finds all.
    const std::vector<int> &Match(const QString &query);

private:
    std::vector<QString> keys_; // per song: title, artist and file name, folded, one per line
    QString lastFolded_;
    bool haveLast_ = false;
    std::vector<int> found_;
};
