#include "player/shell/window/StartupNotices.h"

#include <QMessageBox>
#include <QTimer>
#include <QWidget>

bool StartupNotices::hold(const QString &text)
{
    if (shownOnce_)
        return false;
    held_ << text;
    return true;
}

void StartupNotices::windowShown()
{
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // After the first paint: the window comes first.
    if (!held_.isEmpty())
        QTimer::singleShot(0, &window_, [this] { tell(); });
}

void StartupNotices::tell()
{
    // One box for all of them, beside the window rather than over it: no answer is needed, so
    // nothing waits for one (the door, the desktop's controls and the keys go on meanwhile).
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Quenlo"), held_.join(QStringLiteral("\n\n")),
                                QMessageBox::Ok, &window_);
    held_.clear();
    box->setObjectName(QStringLiteral("StartupNotices"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}
