#pragma once
// The playlist's procedures: adding songs, files and folders, playlist files, the reorders and the
// removals. They work on the PlaylistModel they own and reach the window only through a
// PlaylistHost. No widget here.
//
// AddSong appends the path together with the row (the model keeps them in one record), so no caller
// keeps a list of paths of its own beside the rows.
//
// Folder walks and the loads of the open command and of drops run beside the window's thread
// (AddJob.h): they return at once, the window's event loop keeps turning, and their rows join the
// playlist in one go when the walk ends, in the order a walk on one thread finds them. Then the
// `then` given runs, so a caller goes on after the walk, not inside it. An add asked for while
// another runs waits for it. These need the event loop of the playlist's thread.
//
// Errors: LoadPlaylist and SavePlaylist fail with the message for the user (common::Outcome) and
// then have changed nothing. The commands (OpenCommand, SaveCommand, DropFiles, and the walks'
// ends) show such a message through the host.
#include "player/common/Outcome.h"
#include "player/playlist/AddJob.h"
#include "player/playlist/LengthScan.h"
#include "player/playlist/PlayOrder.h"
#include "player/playlist/PlaylistHost.h"
#include "player/playlist/PlaylistModel.h"
#include "player/playlist/RowReader.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class Playlist
{
public:
    // The host must outlive the playlist.
    explicit Playlist(PlaylistHost &host);
    ~Playlist();
    Playlist(const Playlist &) = delete;
    Playlist &operator=(const Playlist &) = delete;

    PlaylistModel &model() { return model_; }
    const PlaylistModel &model() const { return model_; }
    // The current song, its mark, Repeat, Shuffle and what comes next; it follows the rows'
    // changes, and the rows show its mark.
    PlayOrder &order() { return order_; }
    const PlayOrder &order() const { return order_; }

    // The filters of the open dialog (five entries) and the save dialog (one), in QFileDialog form.
    static const QString kOpenFilter;
    static const QString kSaveFilter;
    static const QString kFullMessage;
    // What a folder walk says about the names it had to leave out (not valid UTF-8).
    static QString SkippedNamesMessage(int count);
    // What an add says about the FLAC, Ogg, Opus and M4A files it passed over while the option that
    // takes them is off.
    static QString PassedOverMessage(int count);
    // What a walk says of the songs and folders it left out for paths longer than the system allows.
    static QString TooLongMessage(int count);

    // --- adding ---
    // "Prefer ID3v2 tags": an MP3's row takes its ID3v2 tag's texts over its ID3v1 tag's (off: the
    // ID3v2 tag is read only where there is no ID3v1 title). Rows already made stay as they are
    // until RereadTexts.
    bool PreferId3v2() const { return preferId3v2_; }
    void setPreferId3v2(bool on) { preferId3v2_ = on; }
    // Reads every row's texts (title, artist, album) again from its file, with the options as they
    // are now, beside the window's thread: it returns at once, and the rows take their new texts
    // in one go when the reading ends (an event of the playlist's thread). Nothing else of a row
    // changes, nor the order. Rows are matched by path, so a row moved meanwhile still gets its
    // texts and one removed is left out; rows added meanwhile were read with these options already.
    // Asked for while an add runs, it starts once the add is over; asked for while a reread runs,
    // another follows it.
    void RereadTexts();
    bool Rereading() const { return reread_ != nullptr || rereadAgain_; }
    // While wanted (the length column shows), the length of every row's file is measured beside
    // the window's thread, rows added later too, and the model shows each as it comes.
    void setLengthsWanted(bool wanted);
    // "Play FLAC, Ogg, Opus and M4A files": walks, drops, the open dialog and other players' lists
    // take those types too (off: they are passed over, and the add says how many). Songs named on
    // purpose (NamedPaths) are taken whatever the option says.
    bool MoreFormats() const { return moreFormats_; }
    void setMoreFormats(bool on) { moreFormats_ = on; }

    // Appends a row for path (title and artist from its tag or its name) with path beside it. False
    // when its type is not MP3, wave or MIDI (last three characters, any case) nor, with
    // MoreFormats, FLAC, Ogg, Opus or M4A (whole extension), when the path holds a NUL byte (no file
    // is named so), or when the playlist is full (the user is told).
    bool AddSong(const QString &path);
    // Runs once an add has ended (its rows are in the list, its notices told).
    using Then = std::function<void()>;

    // Appends every song of the folder tree under path: in each folder its subfolders first, each
    // one completely, then its own files; both by name ignoring case, hidden entries left out.
    // A folder reached again through a symbolic link is not walked again; unreadable folders add
    // nothing. Beside the window's thread, with progress and Cancel (see above).
    void AddFolder(const QString &path, Then then = {});
    // An add runs (or waits to run): the playlist is about to change.
    bool Walking() const { return walk_ != nullptr || !waiting_.empty(); }
    // An add gathers its rows: it ends by itself (its progress box waits for nobody).
    bool Gathering() const;
    // The player is to end: the rest of every add is made from the paths alone, reading no file,
    // so a slow disk does not hold the shut-down (which keeps only the paths).
    void Hurry() { hurry_->store(true); }
    // Told whenever the last add has ended (what waited for the window may go on).
    void setWalksEnded(std::function<void()> ended) { walksEnded_ = std::move(ended); }
    // The parent folder: "/music/rock" -> "/music", "/music" -> "/", "/" -> "/".
    static QString UpOneDir(const QString &sPathName);

    // --- playlist files (.mpl, and other players' .m3u, .m3u8 and .pls: PlaylistFormats.h) ---
    // The one rule for "this is a playlist file to load" (open dialog, drops, command line): the
    // name ends in "mpl" (any case, no dot needed) or in ".m3u", ".m3u8" or ".pls".
    static bool IsPlaylistFile(const QString &path);
    // Appends the songs listed in the file (a missing file, a folder or a hidden file: nothing
    // happens), then makes song 1 current when the playlist is not empty. The name's extension
    // gives the format. Fails when the file cannot be read; nothing is added then. This is the
    // start-up's load, made before the window shows and its event loop runs: it shows no
    // progress and returns when the rows are in.
    common::Outcome<> LoadPlaylist(const QString &path);
    // The start-up's load of the list the player saved at its last shut-down: as LoadPlaylist, but
    // every song in it comes back whatever "Play FLAC, Ogg, Opus and M4A files" says, for each was
    // in the list the user left, and only its first kRestoredAtOnce rows (more than the tallest
    // window shows) are read before it returns: the others come in with their names (UnreadSong)
    // until ReadRestoredRows.
    common::Outcome<> RestorePlaylist(const QString &path);
    static constexpr qsizetype kRestoredAtOnce = 128;
    // Reads the texts of the rows RestorePlaylist left unread, beside the window's thread (a re-read
    // of the list: Rereading()); nothing when it left none. Start-up asks for it once the window has
    // painted, so the reads do not compete with the first paint for the processors and the disk.
    void ReadRestoredRows();
    // The same as the open command and drops load a playlist: beside the window's thread, with
    // progress and Cancel; a file that cannot be read is told through the host.
    void OpenPlaylist(const QString &path, Then then = {});
    // Writes every path in the format the name's extension gives (.mpl for any other name),
    // replacing the file atomically. On failure the old file is untouched. Paths the format cannot
    // hold (a line break in the name) are left out and the user is told how many.
    common::Outcome<> SavePlaylist(const QString &path) const;

    // --- reorders (the "Sort By" submenu) ---
    void SortByArtist();    // artist, then title; rows swap texts in place
    void SortByTitle();     // title; rows swap texts in place
    void SortByFilename();  // full path; rows rebuilt
    void Randomize();       // RandomIndex swaps; rows rebuilt
    void ReverseOrder();    // rows rebuilt

    // --- removing ---
    // Removes song n (1-based) after the confirmation box when confirmDelete is on. An n outside
    // the playlist (0: no song selected) does nothing.
    void DeleteSong(int n);
    // Removes the songs numbered in ns (numbers outside the playlist and repeats are left out) after
    // one confirmation naming how many, when confirmDelete is on. One song goes as DeleteSong does.
    // As for one, the current song's mark stays with its row and its number stays.
    void DeleteSongs(std::vector<int> ns);
    void Clear();

    // --- commands (event handlers: they catch and report every error) ---
    // "Open" / "&Open": the chosen files and folders go in as DropFiles takes them; `then` runs
    // once they are in (at once when the dialog was cancelled).
    void OpenCommand(Then then = {});
    void SaveCommand();   // "Save" / "&Save"
    // What "Open URL..." takes: an internet radio station's http or https address, blanks around it
    // dropped, in the encoded form the playlist keeps; or the message for the user.
    static common::Outcome<QString> StationAddress(const QString &text);
    // Files and folders dropped from a file manager, in the order delivered: a folder (as the file
    // system says) is walked, a playlist file loaded (song 1 then becomes current), anything else
    // goes in as AddSong takes it. One walk for all of them (see above).
    void DropFiles(const QStringList &paths, Then then = {});
    // Paths named on purpose (the command line, "Open with", a later start's hand-over, the desktop's
    // media controls): taken as a drop takes them, except that a song of a type the option takes is
    // added whatever the option says (the songs of a folder named so still follow it).
    void NamedPaths(const QStringList &paths, Then then = {});

private:
    struct Walk;
    struct WalkRequest
    {
        std::vector<AddJob::Item> items;
        QString label;  // the progress box's
        Then then;
    };
    void startWalk(std::vector<AddJob::Item> items, const QString &label, Then then);
    void beginWalk(WalkRequest request);
    void nextWalk();
    // Takes the rows the walk's worker has sent, telling the progress of each.
    void takeRows();
    // The progress is visited also while no row arrives (a long listing), so Cancel still works.
    void visitProgress();
    void endWalk();
    template <typename Step> void fromEventLoop(Step step) noexcept;
    // The notices of an add: the list is full, names had to be left out, files of the types the
    // option leaves out were passed over.
    void tellLeftOut(bool full, int undecodable, int passedOver, int tooLong = 0);
    // The row-making the readers run, on several threads at once.
    RowReader::MakeRow rowMaker() const;
    // Replaces every row by the row of paths[order[i]] at position i, order being what arrange gives.
    void rebuild(const QStringList &paths, const std::function<std::vector<int>()> &arrange);
    std::vector<QString> column(int which) const;
    // LoadPlaylist, and with `everySong` RestorePlaylist.
    common::Outcome<> loadList(const QString &path, bool everySong);

    PlaylistHost &host_;
    // Before the model: the model draws the order's mark until it goes.
    PlayOrder order_;
    PlaylistModel model_;
    bool preferId3v2_ = false;
    bool restoredUnread_ = false;  // rows RestorePlaylist left to ReadRestoredRows
    std::shared_ptr<std::atomic<bool>> hurry_ = std::make_shared<std::atomic<bool>>(false);
    bool moreFormats_ = false;

    // The walk's worker reaches the window's thread through queued calls to this object; it and
    // the timer outlive the walk, which stops its worker when it goes.
    QObject inbox_;
    QTimer progressTimer_;
    std::unique_ptr<Walk> walk_;
    // Jobs ended whose threads may still wait for a read (a Cancel on a slow disk): they go once
    // idle, never waited for on this thread while the player runs.
    std::vector<std::unique_ptr<AddJob>> retired_;
    std::deque<WalkRequest> waiting_;  // adds asked for while one ran, in order
    std::function<void()> walksEnded_;
    // After the inbox: it goes first, and its thread knocks on the inbox.
    struct Reread;
    void startReread();
    void endReread();
    std::unique_ptr<Reread> reread_;
    bool rereadAgain_ = false;  // asked for while an add or another reread ran
    void scanLengths();
    std::unique_ptr<LengthScan> lengths_;
};
