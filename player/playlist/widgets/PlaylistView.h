#pragma once
// The playlist list view lstPlayList1: three columns over the PlaylistModel, the current song drawn
// bold, files and folders dropped from a file manager, the Delete key, the right click that
// selects the row under the pointer and opens the playlist menu, and the double click that plays
// the selected song. It never sorts its rows. The number column is as wide as the list's largest
// number needs, and a cell whose text is cut shows its whole text as its tool tip.
#include "player/playlist/PlaylistModel.h"

#include <QTreeView>

#include <cstdint>
#include <vector>

class JumpDialog;
class Playlist;
class PlaylistHost;
class QAction;
class QLabel;
class QMenu;

class PlaylistView : public QTreeView
{
    Q_OBJECT
public:
    // Column widths in twips, as the window's layout gives them. The number column then takes what
    // its largest number needs, and the title and artist columns share the rest in this proportion.
    static constexpr int kNumberWidth = 375;
    static constexpr int kTitleWidth = 2100;
    static constexpr int kArtistWidth = 1000;
    // The album column, when shown, takes as much of the rest as the artist column; the length
    // column what its longest text needs. A list made wider than the layout's 3495 twips gives its
    // columns the width it gained.
    static constexpr int kAlbumWidth = 1000;
    static constexpr int kListWidth = 3495;

    // The columns the user may show or hide from the heading's menu ("Album", "Length"), as bits of
    // one number: 1 the album column, 2 the length column. Both hidden at first.
    static constexpr int kAlbumShown = PlaylistModel::kAlbumShown;
    static constexpr int kLengthShown = PlaylistModel::kLengthShown;
    int ShownColumns() const;
    void setShownColumns(int shown);
    // The heading's menu, with an item per optional column, ticked while it shows.
    QMenu *columnsMenu() const { return mnuColumns_; }
    // The list's total time as the playlist panel shows it, in a label above the list
    // (lblTotalTime), while the length column is shown: "47 songs, 3:12:05", with "+" while some
    // lengths are unknown (not measured yet, or a file that tells none); empty while it is hidden.
    QString TotalText() const;

    // Both must outlive the view; the view shows playlist.model().
    PlaylistView(Playlist &playlist, PlaylistHost &host, QWidget *parent = nullptr);

    // The selected song: the selected row's "Number" as an integer; 0 when no row is selected. With
    // several rows selected (Shift-click, Ctrl-click, Ctrl+A), the one last clicked or moved to when
    // it is among them, else the first.
    int SelectedSong() const;
    // Every selected song's number, in playlist order.
    std::vector<int> SelectedSongs() const;
    // "Jump to Song": opens the jump dialog over the window; the song chosen there is selected,
    // scrolled to and played, as a double click on its row plays it.
    void JumpToSong();
    // Makes song n the only selected row and scrolls it into view (n outside the list: nothing).
    void selectAndShowSong(int n);

Q_SIGNALS:
    // The user showed or hid a column through the menu; `shown` as ShownColumns gives it.
    void columnsChosen(int shown);
    // TotalText changed.
    void totalChanged(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Sizes the columns for the rows and the font the view has now.
    void fitColumns();
    bool textIsCut(const QModelIndex &index) const;
    // The cell's whole text when it is cut, and why its song would not open when it would not.
    QString toolTipFor(const QModelIndex &index) const;

    void tellTotal();

    Playlist &playlist_;
    PlaylistHost &host_;
    QMenu *mnuColumns_ = nullptr;
    QAction *mnuAlbumColumn_ = nullptr;
    QAction *mnuLengthColumn_ = nullptr;
    QString total_;
    QLabel *totalLabel_ = nullptr; // on the panel above the list; none without a parent
    void placeTotal();
    JumpDialog *jump_ = nullptr; // made at its first opening, kept for the last query
};
