#include "player/playlist/widgets/PlaylistDialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHash>
#include <QHeaderView>
#include <QSet>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace {

// The first extension of a filter entry: "M3U8 Playlist (*.m3u8)" -> "m3u8"; "" for "*.*".
QString firstSuffix(const QString &entry)
{
    static const QRegularExpression pattern(QStringLiteral("\\(\\*\\.(\\w+)"));
    const QRegularExpressionMatch match = pattern.match(entry);
    return match.hasMatch() ? match.captured(1) : QString();
}

// The open dialog. Qt's own accept would open a selected folder in the dialog and refuse a typed
// name that does not exist; here both are a choice.
class OpenDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    QStringList chosen;

protected:
    void accept() override
    {
        auto *box = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (box && box->text().endsWith(QLatin1Char('/'))) {
            // A folder's name typed with its slash: go in, as a shell would.
            const QString folder = directory().absoluteFilePath(box->text());
            if (QFileInfo(folder).isDir()) {
                setDirectory(folder);
                box->clear();
            }
            return;
        }
        // Qt's choice holds the rows selected in the list (folders too) and, when none is, the
        // names typed. Read the name box as well: a row selected by typing its name leaves out the
        // typed names of folders, and Qt gives a typed folder's name the playlist suffix (it looks
        // for the folder in the program's working folder, not in the dialog's). A typed name that
        // names nothing counts only when nothing is selected: the dialog may have written a row's
        // bare name into the box.
        QStringList files = selectedFiles();
        const QString suffix = QLatin1Char('.') + defaultSuffix();
        for (QString &file : files) {
            if (file.endsWith(suffix) && !QFileInfo::exists(file) && QFileInfo(file.chopped(suffix.size())).isDir())
                file.chop(suffix.size());
        }
        const bool rowsSelected = files.size() > 0 && QFileInfo::exists(files.first());
        const QString typed = box ? box->text().trimmed() : QString();
        QSet<QString> have;
        for (const QString &file : files)
            have.insert(QDir::cleanPath(file));
        for (const QString &name : playlist_dialogs::TypedNames(typed, directory().absolutePath(), defaultSuffix())) {
            if (have.contains(name) || (rowsSelected && !QFileInfo::exists(name)))
                continue;
            have.insert(name);
            files << name;
        }
        if (files.isEmpty())
            return;
        chosen = playlist_dialogs::InShownOrder(files, shownPaths());
        QDialog::accept();
    }

private:
    // The paths of the rows the dialog's visible view shows, top to bottom.
    QStringList shownPaths() const
    {
        QStringList paths;
        for (const QAbstractItemView *view : findChildren<QAbstractItemView *>()) {
            if (!view->isVisible() || !view->model() || qobject_cast<const QHeaderView *>(view))
                continue;
            const QModelIndex root = view->rootIndex();
            const int rows = view->model()->rowCount(root);
            for (int row = 0; row < rows; ++row)
                paths << view->model()->index(row, 0, root).data(QFileSystemModel::FilePathRole).toString();
            break;
        }
        return paths;
    }
};

// The chosen name, or empty when the user cancels. A name typed without a suffix means a playlist:
// on saving, one of the type chosen in the dialog.
QString askFileName(QWidget *parent, const QString &filter, QFileDialog::AcceptMode mode, DialogFolders &folders)
{
    const auto which = mode == QFileDialog::AcceptOpen ? DialogFolders::Dialog::Open : DialogFolders::Dialog::Save;
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(QStringLiteral("mpl"));
    dialog.setDirectory(folders.StartFolder(which));
    if (mode == QFileDialog::AcceptSave) {
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &entry) {
            const QString suffix = firstSuffix(entry);
            dialog.setDefaultSuffix(suffix.isEmpty() ? QStringLiteral("mpl") : suffix);
        });
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString chosen = dialog.selectedFiles().first();
    folders.Chosen(which, chosen);
    return chosen;
}

} // namespace

namespace playlist_dialogs {

QStringList OpenFileNames(QWidget *parent, const QString &filter, DialogFolders &folders)
{
    // Any name the user types is passed on, present or not: a missing song is listed like any other
    // and a missing playlist loads as nothing.
    OpenDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(QStringLiteral("mpl"));
    dialog.setDirectory(folders.StartFolder(DialogFolders::Dialog::Open));
    if (dialog.exec() != QDialog::Accepted || dialog.chosen.isEmpty())
        return {};
    folders.Chosen(DialogFolders::Dialog::Open, dialog.chosen.first());
    return dialog.chosen;
}

QStringList TypedNames(const QString &text, const QString &folder, const QString &defaultSuffix)
{
    QStringList names;
    if (text.contains(QLatin1Char('"'))) {
        static const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\""));
        for (const QRegularExpressionMatch &match : quoted.globalMatch(text))
            if (!match.captured(1).isEmpty())
                names << match.captured(1);
    } else {
        names << text;
    }
    const QDir dir(folder);
    for (QString &name : names) {
        if (name == QLatin1String("~") || name.startsWith(QLatin1String("~/")))
            name = QDir::homePath() + name.mid(1);
        name = QDir::cleanPath(dir.absoluteFilePath(name));
        const QFileInfo info(name);
        if (!defaultSuffix.isEmpty() && !info.fileName().contains(QLatin1Char('.')) && !info.isDir())
            name += QLatin1Char('.') + defaultSuffix;
    }
    return names;
}

QStringList InShownOrder(const QStringList &chosen, const QStringList &shown)
{
    QHash<QString, int> place;
    for (int i = 0; i < shown.size(); ++i)
        place.insert(QDir::cleanPath(shown[i]), i);
    std::vector<std::pair<int, QString>> keyed;
    keyed.reserve(size_t(chosen.size()));
    for (const QString &path : chosen)
        keyed.emplace_back(place.value(QDir::cleanPath(path), std::numeric_limits<int>::max()), path);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList ordered;
    ordered.reserve(chosen.size());
    for (auto &[key, path] : keyed)
        ordered << std::move(path);
    return ordered;
}

QString SaveFileName(QWidget *parent, const QString &filter, DialogFolders &folders)
{
    return askFileName(parent, filter, QFileDialog::AcceptSave, folders);
}

bool AskYesNo(QWidget *parent, const QString &title, const QString &text)
{
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
           == QMessageBox::Yes;
}

void ShowMessage(QWidget *parent, const QString &text)
{
    QMessageBox::warning(parent, QStringLiteral("Quenlo"), text, QMessageBox::Ok);
}

namespace {

// The box of a walk that runs beside the window's thread. It is visited from the window's own event
// loop (as rows arrive, and a few times a second while none does), never runs one of its own.
// From its start the window takes no input (the filter below): the playlist must not change under
// the walk, nor a second command start in its middle. The box is not modal: the toolkit drops a
// window manager's close of a window that a modal box blocks, and that close must reach the window,
// which closes once the walk is in. Standing over its window, the box still stays in sight.
class ProgressDialog : public QObject, public PlaylistProgress
{
public:
    ProgressDialog(QWidget *parent, const QString &label) : parent_(parent), label_(label)
    {
        clock_.start();
        qApp->installEventFilter(this);
    }

    bool KeepGoing(int songsSoFar) override
    {
        // Checking the clock is cheap; the dialog is visited a few times a second at most.
        if (clock_.elapsed() < nextCheck_)
            return !cancelled_;
        nextCheck_ = clock_.elapsed() + 50;
        if (!dialog_ && clock_.elapsed() >= 500) {
            dialog_ = std::make_unique<QProgressDialog>(label_, QStringLiteral("Cancel"), 0, 0, parent_);
            dialog_->setWindowModality(Qt::NonModal);
            dialog_->setMinimumDuration(0);
            dialog_->setAutoClose(false);
            dialog_->setAutoReset(false);
            dialog_->show();
        }
        if (dialog_) {
            dialog_->setLabelText(QStringLiteral("%1\n%2 songs").arg(label_).arg(songsSoFar));
            cancelled_ = cancelled_ || dialog_->wasCanceled();
        }
        return !cancelled_;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        return isInput(event->type()) && inParentWindow(watched);
    }

private:
    static bool isInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
        }
    }

    // The window's widgets and the actions and shortcuts they own; not the box itself.
    bool inParentWindow(QObject *watched) const
    {
        if (!parent_)
            return false;
        const QWidget *window = parent_->window();
        for (QObject *object = watched; object; object = object->parent()) {
            if (const auto *widget = qobject_cast<const QWidget *>(object))
                return widget->window() == window;
        }
        return false;
    }

    QPointer<QWidget> parent_;
    QString label_;
    QElapsedTimer clock_;
    qint64 nextCheck_ = 0;
    std::unique_ptr<QProgressDialog> dialog_;
    bool cancelled_ = false;
};

} // namespace

std::unique_ptr<PlaylistProgress> StartProgress(QWidget *parent, const QString &label)
{
    return std::make_unique<ProgressDialog>(parent, label);
}

} // namespace playlist_dialogs
