#pragma once
// What the tests of the player's option windows share: a check box clicked where a user clicks it,
// a dialog opened from the main window's menu item, and a dialog closed as its close button closes
// it (which applies what it shows) and gone once its deferred delete has run.
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace option_windows {

// Clicks where a check box takes clicks, on its indicator: the box is wider than its caption, and a
// click on the empty rest of its width does nothing.
inline void clickBox(QCheckBox *box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
}

// The window shown (so its close runs shut-down) and the dialog its menu item `item` opens; null,
// and the test failed, when none shows.
template <class Dialog>
Dialog *openFromMenu(QWidget &window, const char *item)
{
    window.show();
    auto *action = window.findChild<QAction *>(QString::fromLatin1(item));
    EXPECT_TRUE(action) << item;
    if (!action)
        return nullptr;
    action->trigger();
    Dialog *dialog = window.findChild<Dialog *>();
    EXPECT_TRUE(dialog && dialog->isVisible()) << item << " opened no " << Dialog::staticMetaObject.className();
    return dialog;
}

// Closes the dialog with its close button's event and lets the deferred delete run.
inline ::testing::AssertionResult closedAndGone(QWidget *dialog)
{
    const QPointer<QWidget> watched = dialog;
    if (!watched)
        return ::testing::AssertionFailure() << "no dialog to close";
    if (!watched->close())
        return ::testing::AssertionFailure() << "the dialog refused to close";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (watched)
        return ::testing::AssertionFailure() << "the dialog is still there after its close";
    return ::testing::AssertionSuccess();
}

} // namespace option_windows
