#include "player/skin/widgets/SkinAccessible.h"

#include "player/common/SpokenText.h"
#include "player/skin/widgets/LiveLabel.h"
#include "player/skin/widgets/SkinButton.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// A SkinButton is a QLabel with a picture, which Qt would offer as a nameless image: it is a push
// button whose name is the tool tip the window gives it ("Play", "Next Track", ...).
class SkinButtonAccessible final : public QAccessibleWidget
{
public:
    explicit SkinButtonAccessible(SkinButton *button) : QAccessibleWidget(button, QAccessible::Button)
    {
        addControllingSignal(QStringLiteral("clicked()"));
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? widget()->toolTip() : name;
        }
        if (t == QAccessible::Description)
            return widget()->accessibleDescription(); // the tool tip is the name already
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction() && widget()->isEnabled())
            static_cast<SkinButton *>(widget())->click();
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

// The song and status labels: status bars named by their text.
class LiveLabelAccessible final : public QAccessibleWidget
{
public:
    explicit LiveLabelAccessible(LiveLabel *label) : QAccessibleWidget(label, QAccessible::StatusBar) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? common::spokenText(static_cast<QLabel *>(widget())->text()) : name;
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *makeInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String("SkinButton"))
        return new SkinButtonAccessible(static_cast<SkinButton *>(object));
    if (className == QLatin1String("LiveLabel"))
        return new LiveLabelAccessible(static_cast<LiveLabel *>(object));
    return nullptr;
}

} // namespace

namespace skin_accessible {

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(makeInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace skin_accessible
