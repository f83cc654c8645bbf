#include "KelSliderAccessible.h"

#include "KelSliderControl.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

namespace {

class KelSliderAccessible final : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit KelSliderAccessible(KelSliderControl *control) : QAccessibleWidget(control, QAccessible::Slider) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? QStringLiteral("Seek") : name;
        }
        return QAccessibleWidget::text(t);
    }

    // The knob and its percentage label are drawn parts of the one control.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QVariant currentValue() const override { return double(control()->Value()); }
    // The control takes no keyboard and no value from outside: only a drag of the knob moves the
    // host's position, so a value written here would show a place the song is not at.
    void setCurrentValue(const QVariant &) override {}
    QVariant maximumValue() const override { return control()->Max(); }
    QVariant minimumValue() const override { return control()->Min(); }
    QVariant minimumStepSize() const override { return 1; }

private:
    KelSliderControl *control() const { return static_cast<KelSliderControl *>(widget()); }
};

QAccessibleInterface *makeInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String("KelSliderControl"))
        return new KelSliderAccessible(static_cast<KelSliderControl *>(object));
    return nullptr;
}

} // namespace

namespace kelslider_accessible {

// The factory is code of this library, which a QPluginLoader keeps loaded for the life of the
// program once loaded (nothing here unloads it), so the registration never outlives the code.
void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(makeInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace kelslider_accessible
