/*
 * Paints a skinned panel at its picture's size plus a growth, turns mouse events into signals and
 * describes the label to assistive tools. The label's text decides its nature: with text it is a
 * button painted by QLabel, without it a pane whose picture may stretch. A screen reader's press
 * goes through click(), which emits the same signals as the mouse, so listeners need no second
 * path.
 */
#include "player/shell/window/PanelLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <qdrawutil.h>

namespace {

class PanelLabelAccessible final : public QAccessibleWidget
{
public:
    explicit PanelLabelAccessible(PanelLabel *label) : QAccessibleWidget(label) {}

    QAccessible::Role role() const override { return isButton() ? QAccessible::Button : QAccessible::Pane; }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return label()->text();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        return isButton() ? QStringList{pressAction()} : QStringList{};
    }

    void doAction(const QString &actionName) override
    {
        // Only while it shows: hidden, "Show Playlist" has nothing to show.
        if (isButton() && actionName == pressAction() && widget()->isEnabled() && widget()->isVisible())
            label()->click();
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    PanelLabel *label() const { return static_cast<PanelLabel *>(widget()); }
    bool isButton() const { return !label()->text().isEmpty(); }
};

// Qt asks with the object's class name, then with its base classes' names. The name check is what
// makes the cast valid, and null leaves the object to other factories.
QAccessibleInterface *makeInterface(const QString &className, QObject *object)
{
    return className == QLatin1String("PanelLabel") ? new PanelLabelAccessible(static_cast<PanelLabel *>(object))
                                                     : nullptr;
}

} // namespace

PanelLabel::PanelLabel(QWidget *parent) : QLabel(parent)
{
    // A function-local static is set up once, so the first label installs the factory and later
    // ones do not.
    static const bool installed = [] {
        QAccessible::installFactory(makeInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

void PanelLabel::click()
{
    Q_EMIT pressed(Qt::LeftButton, mapToGlobal(QPointF(rect().center())));
    Q_EMIT released(Qt::LeftButton);
    Q_EMIT clicked();
}

void PanelLabel::setPicture(const QPixmap &picture)
{
    setPixmap(picture);
    resize(picture.size() + growth_);
}

QSize PanelLabel::pictureSize() const
{
    const QPixmap picture = pixmap();
    return picture.isNull() ? size() - growth_ : picture.deviceIndependentSize().toSize();
}

void PanelLabel::setGrowth(QSize growth)
{
    // Measured before growth_ changes, since without a picture the base is the present size less
    // the old growth: 220 wide with growth 20 gives 200, so a growth of 50 makes 250.
    const QSize base = pictureSize();
    growth_ = growth.expandedTo(QSize(0, 0));
    resize(base + growth_);
    update();
}

void PanelLabel::paintEvent(QPaintEvent *event)
{
    const QPixmap picture = pixmap();
    if (growth_.isNull() || picture.isNull() || !text().isEmpty()) {
        QLabel::paintEvent(event);
        return;
    }
    // All but the middle row and column are drawn as they are; those two stretch.
    const QSize s = picture.deviceIndependentSize().toSize();
    const int left = (s.width() - 1) / 2, top = (s.height() - 1) / 2;
    // A picture 100 wide keeps 49 columns on the left and 50 on the right, which leaves one to
    // stretch.
    const QMargins keep(left, top, s.width() - left - 1, s.height() - top - 1);
    QPainter painter(this);
    qDrawBorderPixmap(&painter, QRect(QPoint(0, 0), s + growth_), keep, picture);
}

void PanelLabel::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    Q_EMIT pressed(event->button(), event->globalPosition());
}

void PanelLabel::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    Q_EMIT released(event->button());
    // Qt sends the release to the label that took the press even when the pointer has left it,
    // hence the check for clicked alone.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void PanelLabel::mouseMoveEvent(QMouseEvent *event)
{
    // Moves over a panel are not moves over the window background.
    event->accept();
}
