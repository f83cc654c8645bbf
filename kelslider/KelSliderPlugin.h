#pragma once
// The library's root object, which the host's plugin loader finds by the interface id.
#include "KelSlider.h"

#include <QObject>

class KelSliderPlugin final : public QObject, public KelSliderFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KelSlider_iid)
    Q_INTERFACES(KelSliderFactory)
public:
    KelSlider *create(QWidget *parent) override;
};
