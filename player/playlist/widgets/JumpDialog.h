#pragma once
// "Jump to Song": a text box and the list of the songs it finds (number, title, artist, in playlist
// order), over the player. The first song found is selected as the user types; Up and Down move the
// selection; Enter or a double click chooses the song, Esc closes. It opens with the last query,
// selected, and takes the keyboard itself. The finding is SongMatcher's; the dialog only shows it.
#include "player/playlist/SongMatcher.h"

#include <QDialog>

#include <functional>

class PlaylistModel;
class QLineEdit;
class QTreeView;
class JumpResults;

class JumpDialog : public QDialog
{
    Q_OBJECT
public:
    // chosen runs with the chosen song's number, after the dialog has closed.
    JumpDialog(const PlaylistModel &model, std::function<void(int)> chosen, QWidget *parent);
    ~JumpDialog() override;

    // Shows the dialog centred over its parent's window, modal, with the last query selected.
    void Start();

    QLineEdit *txtJump = nullptr;
    QTreeView *lstJump = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void find(const QString &query);
    void choose();

    const PlaylistModel &model_;
    std::function<void(int)> chosen_;
    SongMatcher matcher_;
    bool rowsChanged_ = true;
    bool selectOnFocus_ = false;
    JumpResults *results_ = nullptr;
};
