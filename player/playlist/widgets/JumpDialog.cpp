#include "player/playlist/widgets/JumpDialog.h"

#include "player/playlist/PlaylistModel.h"
#include "player/tags/DrawnText.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

// The songs found, shown from the playlist's own rows (nothing is copied per keystroke).
class JumpResults : public QAbstractTableModel
{
public:
    explicit JumpResults(const PlaylistModel &model, QObject *parent) : QAbstractTableModel(parent), model_(model) {}

    void setSongs(const std::vector<int> &songs)
    {
        beginResetModel();
        songs_ = songs;
        endResetModel();
    }
    int songAt(int row) const { return row >= 0 && row < int(songs_.size()) ? songs_[size_t(row)] : 0; }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(songs_.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const int n = songAt(index.row());
        switch (index.column()) {
        case 0: return QString::number(n);
        case 1: return DrawnText(model_.Title(n));
        case 2: return DrawnText(model_.Artist(n));
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        switch (section) {
        case 0: return QStringLiteral("Number");
        case 1: return QStringLiteral("SongTitle");
        case 2: return QStringLiteral("Artist");
        }
        return {};
    }

private:
    const PlaylistModel &model_;
    std::vector<int> songs_;
};

JumpDialog::JumpDialog(const PlaylistModel &model, std::function<void(int)> chosen, QWidget *parent)
    : QDialog(parent), model_(model), chosen_(std::move(chosen))
{
    setObjectName(QStringLiteral("frmJump"));
    setWindowTitle(QStringLiteral("Jump to Song"));
    setModal(true);
    txtJump = new QLineEdit(this);
    txtJump->setObjectName(QStringLiteral("txtJump"));
    txtJump->installEventFilter(this);
    lstJump = new QTreeView(this);
    lstJump->setObjectName(QStringLiteral("lstJump"));
    lstJump->setRootIsDecorated(false);
    lstJump->setItemsExpandable(false);
    lstJump->setUniformRowHeights(true); // the row height is asked once, not once per row
    lstJump->setSelectionMode(QAbstractItemView::SingleSelection);
    lstJump->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstJump->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstJump->setFocusPolicy(Qt::NoFocus); // the keys stay in the box; Up and Down are handed on
    lstJump->header()->setSectionsMovable(false);
    lstJump->header()->setStretchLastSection(true);
    results_ = new JumpResults(model_, this);
    lstJump->setModel(results_);
    lstJump->setColumnWidth(0, 60);
    lstJump->setColumnWidth(1, 220);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(txtJump);
    layout->addWidget(lstJump);
    resize(480, 360);

    // A song added, removed, retitled or moved makes the keys stale; they are taken afresh only at
    // the next opening, never per keystroke.
    const auto stale = [this] { rowsChanged_ = true; };
    connect(&model_, &QAbstractItemModel::rowsInserted, this, stale);
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, stale);
    connect(&model_, &QAbstractItemModel::modelReset, this, stale);
    connect(&model_, &QAbstractItemModel::dataChanged, this, stale);
    connect(txtJump, &QLineEdit::textChanged, this, &JumpDialog::find);
    connect(lstJump, &QAbstractItemView::doubleClicked, this, [this] { choose(); });
}

JumpDialog::~JumpDialog() = default;

void JumpDialog::Start()
{
    if (rowsChanged_) {
        matcher_.TakeRows(model_);
        rowsChanged_ = false;
    }
    find(txtJump->text());
    if (const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr) {
        // Centred over the player; without a window manager nobody else places it.
        const QRect over = owner->frameGeometry();
        move(over.center() - QPoint(width() / 2, height() / 2));
    }
    open();
}

void JumpDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The dialog takes the keyboard itself: without a window manager no one would give it.
    raise();
    activateWindow();
    txtJump->setFocus(Qt::OtherFocusReason);
    txtJump->selectAll(); // the last query, ready to be typed over
    selectOnFocus_ = true;
}

void JumpDialog::done(int result)
{
    QDialog::done(result);
    // And the keyboard goes back to the player, which no window manager may do for it.
    if (QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr)
        owner->activateWindow();
}

void JumpDialog::find(const QString &query)
{
    results_->setSongs(matcher_.Match(query));
    if (results_->rowCount() > 0)
        lstJump->setCurrentIndex(results_->index(0, 0));
}

void JumpDialog::choose()
{
    const int n = results_->songAt(lstJump->currentIndex().row());
    if (n < 1)
        return;
    accept();
    if (chosen_)
        chosen_(n);
}

bool JumpDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtJump && event->type() == QEvent::FocusIn && selectOnFocus_) {
        // The window system may hand the focus over only after the dialog shows, by way of other
        // widgets; the query is selected once the box really has it.
        selectOnFocus_ = false;
        QTimer::singleShot(0, txtJump, &QLineEdit::selectAll);
    }
    if (watched == txtJump && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            QKeyEvent moved(QEvent::KeyPress, key->key(), Qt::NoModifier);
            QCoreApplication::sendEvent(lstJump, &moved);
            return true;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            choose();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
