/*
 * Creates the concrete widget and returns it as the abstract KelSlider.
 */
#include "KelSliderPlugin.h"

#include "KelSliderControl.h"

KelSlider *KelSliderPlugin::create(QWidget *parent)
{
    return new KelSliderControl(parent);
}
