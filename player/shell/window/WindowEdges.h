#pragma once
// The bands along the window's bottom and right edges that make it taller and wider. They stand
// alone because a resize by the pointer is its own small state machine (handed to the window
// system where it takes it, followed by the window where it does not); the window only places the
// bands and asks whether the sizes it gets are the user's.
#include <QObject>
#include <QPointF>
#include <QSize>

class PlayerController;
class QWidget;

class WindowEdges : public QObject
{
public:
    // The bands are children of the window, above every control built before them.
    WindowEdges(QWidget &window, PlayerController &controller);

    // Along the window's current size, raised over the controls.
    void place();
    // The window system resizes the window (the drag was handed to it); its new sizes are the user's.
    bool systemResizing() const { return systemResizing_; }
    void endSystemResize() { systemResizing_ = false; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool edgeEvent(QWidget *edge, QEvent *event);

    QWidget &window_;
    PlayerController &controller_;
    QWidget *bottomEdge_ = nullptr;
    QWidget *rightEdge_ = nullptr;
    // A drag of an edge the window follows itself: which edge, the window's size and the pointer's
    // place on the screen at the press.
    QWidget *followedEdge_ = nullptr;
    QSize edgePressSize_;
    QPointF edgePressAt_;
    bool systemResizing_ = false;
};
