#include "player/playlist/widgets/PlaylistView.h"

#include "player/common/LocalPath.h"
#include "player/playlist/widgets/JumpDialog.h"
#include "player/playlist/widgets/PlaylistHeader.h"
#include "player/playlist/Playlist.h"
#include "player/playlist/PlaylistHost.h"
#include "player/playlist/PlaylistModel.h"
#include "player/tags/DrawnText.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QUrl>

#include <algorithm>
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

    // The cell as it is drawn: its font, its text and the room it has.
    QStyleOptionViewItem cellOption(QStyleOptionViewItem option, const QModelIndex &index) const
    {
        initStyleOption(&option, index);
        return option;
    }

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

// What the style leaves on each side of a cell's text.
int textMargin(const QWidget &view)
{
    return view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
}

// The width a number of `digits` digits needs in the view's font, bold as on the current song's
// row: that many of the widest digit, so every number up to the largest fits whatever the font.
int numberColumnWidth(const QWidget &view, int digits)
{
    QFont bold = view.font();
    bold.setBold(true);
    const QFontMetricsF metrics(bold);
    qreal widest = 0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    return int(std::ceil(widest * digits)) + 2 * textMargin(view);
}

// The width of the longest length a song shows, "0:00:00" in the widest digits, bold as on the
// current song's row.
int timeColumnWidth(const QWidget &view)
{
    QFont bold = view.font();
    bold.setBold(true);
    const QFontMetricsF metrics(bold);
    qreal widest = 0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    return int(std::ceil(widest * 5 + 2 * metrics.horizontalAdvance(QChar(u':')))) + 2 * textMargin(view);
}

// Local files and folders of a drop, and stations' http and https addresses, in the order
// delivered; anything else (a file of another computer, another scheme, "%00" in a URL) is left out.
QStringList droppedPaths(const QMimeData *mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl &url : mime->urls()) {
        const common::LocalPath read =
            common::ReadLocalPath(url.toString(QUrl::FullyEncoded), {}, {.plainPaths = false, .fileUris = true, .streams = true});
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
    setHeader(new PlaylistHeader(this));
    setModel(&playlist_.model());
    setItemDelegate(new BoldRowDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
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
    if (parent) {
        totalLabel_ = new QLabel(parent);
        totalLabel_->setObjectName(QStringLiteral("lblTotalTime"));
        totalLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        totalLabel_->setTextFormat(Qt::PlainText);
        QPalette palette = totalLabel_->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        totalLabel_->setPalette(palette);
        QFont small = totalLabel_->font();
        small.setPointSizeF(7);
        totalLabel_->setFont(small);
        totalLabel_->hide();
    }
    // The heading's menu: the optional columns, hidden until the user shows them.
    mnuColumns_ = new QMenu(QStringLiteral("Columns"), this);
    mnuColumns_->setObjectName(QStringLiteral("mnuColumns"));
    const auto columnItem = [this](const char *name, const QString &caption) {
        QAction *item = mnuColumns_->addAction(caption);
        item->setObjectName(QString::fromLatin1(name));
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this] {
            setShownColumns((mnuAlbumColumn_->isChecked() ? kAlbumShown : 0)
                            | (mnuLengthColumn_->isChecked() ? kLengthShown : 0));
            Q_EMIT columnsChosen(ShownColumns());
        });
        return item;
    };
    mnuAlbumColumn_ = columnItem("mnuAlbumColumn", QStringLiteral("&Album"));
    mnuLengthColumn_ = columnItem("mnuLengthColumn", QStringLiteral("&Length"));
    connect(static_cast<PlaylistHeader *>(header()), &PlaylistHeader::menuAsked, this,
            [this](QPoint at) { mnuColumns_->popup(at); });
    setShownColumns(0);
    // Rows come and go in batches (one notice per operation), so refitting on each is cheap.
    connect(model(), &QAbstractItemModel::rowsInserted, this, &PlaylistView::fitColumns);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, &PlaylistView::fitColumns);
    connect(model(), &QAbstractItemModel::modelReset, this, &PlaylistView::fitColumns);
    for (const auto changed : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model(), changed, this, &PlaylistView::tellTotal);
    connect(model(), &QAbstractItemModel::modelReset, this, &PlaylistView::tellTotal);
    connect(&playlist_.model(), &PlaylistModel::lengthsChanged, this, &PlaylistView::tellTotal);
}

int PlaylistView::ShownColumns() const
{
    return playlist_.model().ExtraColumns();
}

void PlaylistView::setShownColumns(int shown)
{
    playlist_.model().setExtraColumns(shown);
    mnuAlbumColumn_->setChecked(shown & kAlbumShown);
    mnuLengthColumn_->setChecked(shown & kLengthShown);
    // The lengths are looked for only while they are shown.
    playlist_.setLengthsWanted(shown & kLengthShown);
    fitColumns();
    tellTotal();
}

void PlaylistView::fitColumns()
{
    if (!mnuColumns_)
        return; // still being built
    const int digits = int(QString::number(std::max(1, model()->rowCount())).size());
    const int number = numberColumnWidth(*this, digits);
    // As wide as the longest length a song has ("59:59", or with its hours) or its heading.
    const PlaylistModel &rows = playlist_.model();
    const int lengthColumn = rows.LengthColumn();
    const int length = lengthColumn < 0 ? 0
                                        : std::max(timeColumnWidth(*this),
                                                   static_cast<PlaylistHeader *>(header())->headingWidth(lengthColumn));
    const int gained = std::max(0, width() - pixels(kListWidth));
    const int rest = std::max(0, pixels(kNumberWidth + kTitleWidth + kArtistWidth) + gained - number - length);
    const int album = rows.AlbumColumn() < 0 ? 0 : kAlbumWidth;
    const double shares = kTitleWidth + kArtistWidth + album;
    const int title = int(std::lround(rest * kTitleWidth / shares));
    const int artist = album ? int(std::lround(rest * kArtistWidth / shares)) : rest - title;
    std::vector<int> widths{number, title, artist};
    if (album)
        widths.push_back(rest - title - artist);
    if (lengthColumn >= 0)
        widths.push_back(length);
    for (int column = 0; column < int(widths.size()) && column < rows.columnCount(); ++column)
        if (columnWidth(column) != widths[size_t(column)])
            setColumnWidth(column, widths[size_t(column)]);
}

void PlaylistView::resizeEvent(QResizeEvent *event)
{
    QTreeView::resizeEvent(event);
    fitColumns();
    placeTotal();
}

void PlaylistView::moveEvent(QMoveEvent *event)
{
    QTreeView::moveEvent(event);
    placeTotal();
}

void PlaylistView::placeTotal()
{
    // Along the strip of the panel above the list, as wide as the list.
    if (totalLabel_)
        totalLabel_->setGeometry(x(), 0, width(), std::max(0, y()));
}

QString PlaylistView::TotalText() const
{
    if (playlist_.model().LengthColumn() < 0)
        return {};
    const PlaylistModel::Total total = playlist_.model().TotalLength();
    const int count = playlist_.model().Count();
    return (count == 1 ? QStringLiteral("1 song, ") : QStringLiteral("%1 songs, ").arg(count))
           + PlaylistModel::LengthText(total.ms) + (total.unknown > 0 ? QStringLiteral("+") : QString());
}

void PlaylistView::tellTotal()
{
    const QString text = TotalText();
    if (text == total_)
        return;
    total_ = text;
    if (totalLabel_) {
        totalLabel_->setText(total_);
        totalLabel_->setVisible(!total_.isEmpty());
        placeTotal();
    }
    Q_EMIT totalChanged(total_);
}

bool PlaylistView::textIsCut(const QModelIndex &index) const
{
    const auto *delegate = static_cast<const BoldRowDelegate *>(itemDelegate());
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    base.rect = visualRect(index);
    const QStyleOptionViewItem option = delegate->cellOption(base, index);
    if (option.text.isEmpty())
        return false;
    const QRect textRect = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
    const int room = textRect.width() - 2 * textMargin(*this);
    return QFontMetricsF(option.font).horizontalAdvance(option.text) > room;
}

QString PlaylistView::toolTipFor(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    QStringList parts;
    if (textIsCut(index))
        parts << DrawnText(index.data().toString());
    const QString reason = index.data(Qt::ToolTipRole).toString();
    if (!reason.isEmpty())
        parts << reason;
    return parts.join(QLatin1Char('\n'));
}

bool PlaylistView::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QTreeView::viewportEvent(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString tip = toolTipFor(index);
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(index));
    return true;
}

void PlaylistView::changeEvent(QEvent *event)
{
    QTreeView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitColumns();
}

int PlaylistView::SelectedSong() const
{
    const QItemSelectionModel *selection = selectionModel();
    if (!selection)
        return 0;
    const QModelIndex current = selection->currentIndex();
    if (current.isValid() && selection->isRowSelected(current.row()))
        return current.row() + 1;
    const std::vector<int> songs = SelectedSongs();
    return songs.empty() ? 0 : songs.front();
}

std::vector<int> PlaylistView::SelectedSongs() const
{
    std::vector<int> songs;
    if (!selectionModel())
        return songs;
    // Walked by ranges: Ctrl+A over 32,767 rows is one range, not 32,767 indexes.
    for (const QItemSelectionRange &range : selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            songs.push_back(row + 1);
    std::sort(songs.begin(), songs.end());
    songs.erase(std::unique(songs.begin(), songs.end()), songs.end());
    return songs;
}

void PlaylistView::JumpToSong()
{
    if (!jump_) {
        jump_ = new JumpDialog(playlist_.model(), [this](int n) {
            selectAndShowSong(n);
            host_.PlaySong(int16_t(n));
        }, this);
    }
    jump_->Start();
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
        playlist_.DeleteSongs(SelectedSongs());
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
    if (index.isValid() && selectionModel()->isRowSelected(index.row())) {
        // On one of several selected rows: the menu works on them all.
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    } else if (index.isValid()) {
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
