#pragma once
// What start-up has to say before the main window first shows. It stands alone because it is a
// small rule of its own about when a message box may appear: a box before the window would hold
// start-up until someone clicks it, so these wait and are told together, beside the window.
#include <QStringList>

class QWidget;

class StartupNotices
{
public:
    explicit StartupNotices(QWidget &window) : window_(window) {}

    // False once the window has shown: the caller tells the text itself.
    bool hold(const QString &text);
    // The window's Show event; the first one tells what was held, after the first paint.
    void windowShown();

private:
    void tell();

    QWidget &window_;
    bool shownOnce_ = false;
    QStringList held_;
};
