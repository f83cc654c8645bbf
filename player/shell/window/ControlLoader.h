#pragma once
// Creates controls from their libraries by programmatic identifier, the way the main window gets its
// seek bar: CreateControl("KelSlider.KelSlider", this).
#include "kelslider/KelSlider.h"

#include <QString>
#include <QStringList>
#include <stdexcept>

class QWidget;

// A control that cannot be created: unknown identifier, library missing, broken or of another kind.
// what() names what is missing.
class ControlLoadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The folders searched for control libraries, in order: beside the executable (the build tree) and
// the installed plugin folder under the install prefix.
QStringList ControlFolders();

// A new control whose widget is a child of parent and owned by it (with no parent, the caller owns
// the control and deletes it). Throws ControlLoadError.
KelSlider *CreateControl(const QString &progId, QWidget *parent);
KelSlider *CreateControl(const QString &progId, QWidget *parent, const QStringList &folders);
