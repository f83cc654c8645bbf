#pragma once
// The playlist list view lstPlayList1: three columns over the PlaylistModel, the current song drawn
// bold, files and folders dropped from a file manager, the Delete key, the right click that
// selects the row under the pointer and opens the playlist menu, and the double click that plays
// the selected song. It never sorts its rows. The number column is as wide as the list's largest
// number needs, and a cell whose text is cut shows its whole text as its tool tip.
#include <QTreeView>

#include <cstdint>
#include <vector>

class JumpDialog;
class Playlist;
class PlaylistHost;

class PlaylistView : public QTreeView
{
    Q_OBJECT
public:
    // Column widths in twips, as the window's layout gives them. The number column then takes what
    // its largest number needs, and the title and artist columns share the rest in this proportion.
    static constexpr int kNumberWidth = 375;
    static constexpr int kTitleWidth = 2100;
    static constexpr int kArtistWidth = 1000;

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

protected:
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

    Playlist &playlist_;
    PlaylistHost &host_;
    JumpDialog *jump_ = nullptr; // made at its first opening, kept for the last query
};
