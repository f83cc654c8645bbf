#include "player/shell/window/WindowEdges.h"

#include "player/shell/controller/PlayerController.h"
#include "player/shell/window/Twips.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace {
// Thin enough to leave the controls beside them their clicks, wide enough to find.
constexpr int kEdgePixels = 4;
} // namespace

WindowEdges::WindowEdges(QWidget &window, PlayerController &controller)
    : QObject(&window), window_(window), controller_(controller)
{
    const auto makeEdge = [this](const char *name, Qt::CursorShape cursor) {
        auto *edge = new QWidget(&window_);
        edge->setObjectName(QString::fromLatin1(name));
        edge->setCursor(cursor);
        edge->setMouseTracking(true);
        edge->installEventFilter(this);
        return edge;
    };
    bottomEdge_ = makeEdge("BottomEdge", Qt::SizeVerCursor);
    rightEdge_ = makeEdge("RightEdge", Qt::SizeHorCursor);
}

void WindowEdges::place()
{
    const int width = window_.width(), height = window_.height();
    bottomEdge_->setGeometry(0, height - kEdgePixels, width, kEdgePixels);
    rightEdge_->setGeometry(width - kEdgePixels, 0, kEdgePixels, height - kEdgePixels);
    bottomEdge_->raise();
    rightEdge_->raise();
}

bool WindowEdges::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == bottomEdge_ || watched == rightEdge_) && edgeEvent(static_cast<QWidget *>(watched), event))
        return true;
    return QObject::eventFilter(watched, event);
}

bool WindowEdges::edgeEvent(QWidget *edge, QEvent *event)
{
    const bool bottom = edge == bottomEdge_;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *press = static_cast<QMouseEvent *>(event);
        // The other buttons go on to the window (the right one opens its menu).
        if (press->button() != Qt::LeftButton)
            return false;
        if (!(bottom ? controller_.canResizeHeight() : controller_.canResizeWidth()))
            return true;
        // Where the window system resizes windows (an X11 window manager, Wayland), it does it
        // best and owns the pointer until the button comes up; elsewhere the window follows.
        if (window_.windowHandle() && window_.windowHandle()->startSystemResize(bottom ? Qt::BottomEdge : Qt::RightEdge)) {
            systemResizing_ = true;
            return true;
        }
        followedEdge_ = edge;
        edgePressSize_ = window_.size();
        edgePressAt_ = press->globalPosition();
        return true;
    }
    case QEvent::MouseMove: {
        auto *move = static_cast<QMouseEvent *>(event);
        if (!(move->buttons() & Qt::LeftButton)) {
            // The button came up somewhere else: the drag, whoever ran it, is over.
            followedEdge_ = nullptr;
            systemResizing_ = false;
            return true;
        }
        if (followedEdge_ == edge) {
            const QPointF by = move->globalPosition() - edgePressAt_;
            const double w = edgePressSize_.width() + (bottom ? 0.0 : by.x());
            const double h = edgePressSize_.height() + (bottom ? by.y() : 0.0);
            controller_.guarded([&] {
                controller_.ResizeWindow(float(twips::fromPixels(std::round(w))), float(twips::fromPixels(std::round(h))));
            });
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        followedEdge_ = nullptr;
        systemResizing_ = false;
        return true;
    default: return false;
    }
}
