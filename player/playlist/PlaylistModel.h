#pragma once
// The playlist: one row per song with its number, title and artist, and beside every row the full
// path of its file. Keeping the path inside the row makes the list of rows and the list of paths
// (Filenames()) aligned by construction; the number of a row is its position, so numbering never
// goes stale either.
//
// Positions in this interface are 1-based song numbers (1 ... Count()), as everywhere in the player;
// the Qt model interface underneath uses 0-based rows. Every change is announced once per operation
// (one insert, remove, reset or data-changed notice), never once per row, so big imports and sorts
// stay cheap for the view. The model never sorts by itself.
#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class PlayOrder;

struct PlaylistSong
{
    QString path;    // exactly the text the song was added with
    QString title;
    QString artist;
    QString album{};  // shown only in the album column; no sort nor save reads it
};

class PlaylistModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Positions and counts are 16-bit signed integers in the player.
    static constexpr int kMaxSongs = 32767;

    enum Column { NumberColumn = 0, TitleColumn = 1, ArtistColumn = 2, FixedColumns = 3 };
    // The album and length columns follow the three only while the user shows them (a screen
    // reader, like the eye, meets only the columns shown); no sort, search or save reads them. As
    // bits of one number: 1 the album column, 2 the length column.
    static constexpr int kAlbumShown = 1;
    static constexpr int kLengthShown = 2;
    int ExtraColumns() const { return extras_; }
    void setExtraColumns(int shown);
    int AlbumColumn() const { return extras_ & kAlbumShown ? FixedColumns : -1; }   // -1: not shown
    int LengthColumn() const { return extras_ & kLengthShown ? FixedColumns + (extras_ & kAlbumShown ? 1 : 0) : -1; }
    // True for the row drawn bold: the play order's mark of the current song (PlayOrder.h).
    static constexpr int BoldRole = Qt::UserRole + 1;
    // True for the rows drawn dimmed: songs that would not open (Qt::ToolTipRole tells why).
    static constexpr int UnplayableRole = Qt::UserRole + 2;
    // A column's heading in a form short enough for a narrow column ("#" for "Number"); none where
    // the heading is short already.
    static constexpr int ShortHeadingRole = Qt::UserRole + 3;

    // Screen readers read a row's cells by Qt::AccessibleTextRole (the cell's text as spoken) and
    // Qt::AccessibleDescriptionRole: "now playing" on the current song's row, else why the song
    // would not open, if it would not.
    static constexpr const char *kNowPlaying = "now playing";

    explicit PlaylistModel(QObject *parent = nullptr);

    // The play order whose mark the rows show as the current song (none: no row is bold). It must
    // outlive the model's use of it.
    void showMarkOf(const PlayOrder &order);

    // A length as the list shows it: "3:07", "12:00", "1:02:03".
    static QString LengthText(qint64 ms);

    // --- reading (n is 1-based; n outside 1 ... Count() yields empty text / false) ---
    int Count() const { return int(rows_.size()); }
    QString Number(int n) const;   // the "Number" text: the decimal form of n
    QString Title(int n) const;
    QString Artist(int n) const;
    QString Path(int n) const;     // the full path beside row n
    bool IsBold(int n) const;
    QString UnplayableReason(int n) const; // why song n would not open; empty when it did or was not tried
    QStringList Filenames() const; // every row's path, in playlist order
    QString Album(int n) const;
    // The length of song n's file in milliseconds, when it is known (the length column shows it).
    std::optional<qint64> LengthMs(int n) const;
    // What the lengths known add up to, and how many rows have none known (yet).
    struct Total
    {
        qint64 ms = 0;
        int unknown = 0;
    };
    Total TotalLength() const;

    // --- changing ---
    // Appends the songs after the last row, in order; the caller keeps the count within kMaxSongs.
    void Append(std::vector<PlaylistSong> songs);
    // Removes song n; the rows below move up (and so are renumbered).
    void RemoveSong(int n);
    // Removes the songs numbered in ns (any order; numbers outside the list and repeats are left
    // out), as RemoveSong does for one: one removal notice per run of adjacent rows, then one notice
    // for the renumbered rows below the first.
    void RemoveSongs(std::vector<int> ns);
    void Clear();
    // Replaces every row (a rebuild).
    void ReplaceAll(std::vector<PlaylistSong> songs);
    // Rearranges the songs so that position i holds the song that stood at order[i] (0-based);
    // order must be a permutation of 0 ... Count() - 1. The mark and the selection belong to
    // positions, so they stay where they are while the songs move under them.
    void Permute(const std::vector<int> &order);
    // The file-info command's rewrite of one row's texts.
    void SetSongTexts(int n, const QString &title, const QString &artist);
    // Every row whose path is among the songs' takes that song's title, artist and album; one
    // notice for the rows from the first to the last that changed.
    void UpdateTexts(const std::vector<PlaylistSong> &songs);
    // Marks song n as one that would not open, for the reason given; an empty reason clears the mark.
    // The mark moves with its song.
    void setSongUnplayable(int n, const QString &reason);
    // The lengths of files, by path (-1: the file tells none), as a scan beside the window finds
    // them: every row of such a path shows it. One notice for the length column, then
    // lengthsChanged. A length the player measured while playing (setPlayedLength) is kept.
    void setScannedLengths(const std::vector<std::pair<QString, qint64>> &lengths);
    // The length of a file as the player learnt it while it played it: it wins over a scan's.
    void setPlayedLength(const QString &path, qint64 ms);
    // Whether a length is known for the path, or the file is known to tell none.
    bool LengthLooked(const QString &path) const { return lengths_.contains(path); }

Q_SIGNALS:
    void lengthsChanged();

public:

    // --- QAbstractTableModel ---
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Row
    {
        PlaylistSong song;
        QString unplayable;
    };
    bool valid(int n) const { return n >= 1 && n <= Count(); }

    std::vector<Row> rows_;
    const PlayOrder *order_ = nullptr;
    void markMoved(int from, int to);
    // By path, so a length follows its song through every reorder and rebuild. -1: none to know.
    QHash<QString, qint64> lengths_;
    QSet<QString> played_;  // the paths whose length was measured by playing them
    int extras_ = 0;
    int lastColumn() const { return columnCount() - 1; }
    void lengthsArrived();
};
