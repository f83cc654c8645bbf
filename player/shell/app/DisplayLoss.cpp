#include "player/shell/app/DisplayLoss.h"

#include "player/common/StandardError.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <mutex>

namespace displayloss {

namespace {

std::mutex mutex;
std::function<void()> saveNow;
QtMessageHandler previous = nullptr;
std::atomic<bool> saving{false};

void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (previous)
        previous(type, context, message);  // Qt's own, or whoever was before
    else
        common::ReportLine(message);
    if (!IsDisplayLoss(message))
        return;
    // Only the window's thread may touch the playlist; the platform reports a broken connection
    // from there (its event handling), and the save runs once.
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread() || saving.exchange(true))
        return;
    std::function<void()> save;
    {
        const std::lock_guard lock(mutex);
        save = saveNow;
    }
    if (save)
        save();
}

} // namespace

bool IsDisplayLoss(const QString &message)
{
    return message.startsWith(QLatin1String("The X11 connection broke"))
           || message.startsWith(QLatin1String("The Wayland connection broke"));
}

void Install(std::function<void()> save)
{
    const std::lock_guard lock(mutex);
    saveNow = std::move(save);
    const QtMessageHandler was = qInstallMessageHandler(handle);
    if (was != handle)
        previous = was;
}

void Uninstall()
{
    const std::lock_guard lock(mutex);
    saveNow = nullptr;
}

} // namespace displayloss
