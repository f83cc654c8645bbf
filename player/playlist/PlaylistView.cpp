#include "player/playlist/PlaylistView.h"

#include "player/common/LocalPath.h"
#include "player/playlist/Playlist.h"
#include "player/playlist/PlaylistHost.h"
#include "player/playlist/PlaylistModel.h"
#include "player/tags/DrawnText.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QUrl>

#include <cmath>

namespace {

// Text half way to its background: the look of a song that would not open.
void dim(QPalette &palette)
{
    const auto halfway = [](const QColor &a, const QColor &b) {
        return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
    };
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Text, halfway(palette.color(group, QPalette::Text), palette.color(group, QPalette::Base)));
        palette.setColor(group, QPalette::HighlightedText,
                         halfway(palette.color(group, QPalette::HighlightedText), palette.color(group, QPalette::Highlight)));
    }
}

// The view's own font, made bold on the rows the model marks; so the font the user picks for the
// playlist stays the font of every row. Tag texts are drawn without their NUL padding, and a cell
// that runs under the scroll bar is shortened to what shows, so its ellipsis can be seen.
class BoldRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(PlaylistModel::BoldRole).toBool())
            option->font.setBold(true);
        if (index.data(PlaylistModel::UnplayableRole).toBool())
            dim(option->palette);
        option->text = DrawnText(option->text);
        if (const auto *view = qobject_cast<const QAbstractItemView *>(option->widget)) {
            const int visibleRight = view->viewport()->rect().right();
            if (option->rect.left() < visibleRight && option->rect.right() > visibleRight)
                option->rect.setRight(visibleRight);
        }
    }
};

int pixels(int twips)
{
    return int(std::lround(twips / 15.0));
}

// Local files and folders of a drop, in the order delivered; anything that is not a local file (a
// web address, a file of another computer, "%00" in a URL) is left out.
QStringList droppedPaths(const QMimeData *mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl &url : mime->urls()) {
        const common::LocalPath read =
            common::ReadLocalPath(url.toString(QUrl::FullyEncoded), {}, {.plainPaths = false, .fileUris = true});
        if (!read.ok())
            continue;
        QString path = read.path;
        if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        paths.append(path);
    }
    return paths;
}

// The drop only reads the names: it takes the songs as a copy (or a link), never as a move, which
// would tell the file manager to delete the files once they were dropped. A drop that can only be a
// move is refused.
bool acceptAsCopy(QDropEvent *event)
{
    for (const Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction}) {
        if (event->possibleActions() & action) {
            event->setDropAction(action);
            event->accept();
            return true;
        }
    }
    event->ignore();
    return false;
}

} // namespace

PlaylistView::PlaylistView(Playlist &playlist, PlaylistHost &host, QWidget *parent)
    : QTreeView(parent), playlist_(playlist), host_(host)
{
    setObjectName(QStringLiteral("lstPlayList1"));
    setAccessibleName(QStringLiteral("Playlist"));
    setModel(&playlist_.model());
    setItemDelegate(new BoldRowDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DropOnly);
    // The menu opens on the right button's press; no context-menu event should open another.
    setContextMenuPolicy(Qt::PreventContextMenu);
    header()->setSectionsClickable(false);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    header()->setMinimumSectionSize(8);  // the "Number" column is narrower than the style's default minimum
    setColumnWidth(PlaylistModel::NumberColumn, pixels(kNumberWidth));
    setColumnWidth(PlaylistModel::TitleColumn, pixels(kTitleWidth));
    setColumnWidth(PlaylistModel::ArtistColumn, pixels(kArtistWidth));
}

int PlaylistView::SelectedSong() const
{
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows(PlaylistModel::NumberColumn)
                                                  : QModelIndexList();
    if (rows.isEmpty())
        return 0;
    return rows.first().data().toString().toInt();
}

void PlaylistView::selectAndShowSong(int n)
{
    if (n < 1 || n > model()->rowCount())
        return;
    const QModelIndex index = model()->index(n - 1, PlaylistModel::NumberColumn);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

void PlaylistView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete) {  // with or without Shift, Ctrl, Alt
        playlist_.DeleteSong(SelectedSong());
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void PlaylistView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::RightButton) {
        QTreeView::mousePressEvent(event);
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) {
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    }
    event->accept();
    host_.ShowPlaylistMenu(viewport()->mapToGlobal(event->position().toPoint()));
}

void PlaylistView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QTreeView::mouseDoubleClickEvent(event);
        return;
    }
    // The first click of the pair already selected the row under the pointer.
    event->accept();
    const int n = SelectedSong();
    if (n >= 1)
        host_.PlaySong(int16_t(n));
}

void PlaylistView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedPaths(event->mimeData()).isEmpty())
        acceptAsCopy(event);
    else
        event->ignore();
}

void PlaylistView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!droppedPaths(event->mimeData()).isEmpty())
        acceptAsCopy(event);
    else
        event->ignore();
}

void PlaylistView::dropEvent(QDropEvent *event)
{
    const QStringList paths = droppedPaths(event->mimeData());
    if (paths.isEmpty() || !acceptAsCopy(event)) {
        event->ignore();
        return;
    }
    playlist_.DropFiles(paths);
}
