#pragma once
// Gives the keyboard back to the window a dialog of the player stood over when that dialog closes.
// A window manager does this by itself; without one (a bare X server, a kiosk session) the X server
// hands the focus to the root window, and the player's keys do nothing until a click. Every dialog
// made over the window is watched (message boxes, the options, the tag editor, the font and colour
// choosers), and dialogs over those dialogs too, each giving the focus back to what it stood over.
#include <QObject>

class QWidget;

class FocusReturn : public QObject
{
public:
    // Watches the dialogs made over `window` from now on; window must outlive this object.
    explicit FocusReturn(QWidget &window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QObject *widget);
};
