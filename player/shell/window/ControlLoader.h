#pragma once
// Creates controls from their libraries by programmatic identifier, the way the main window gets its
// seek bar: CreateControl("KelSlider.KelSlider", this).
#include "kelslider/KelSlider.h"
#include "player/common/Outcome.h"

#include <QString>
#include <QStringList>

class QWidget;

// The folders searched for control libraries, in order: beside the executable (the build tree) and
// the installed plugin folder under the install prefix.
QStringList ControlFolders();

// A new control whose widget is a child of parent and owned by it (with no parent, the caller owns
// the control and deletes it). A control that cannot be created (unknown identifier, library
// missing, broken or of another kind, or one that fails as it is made) is a failure whose message
// names what is missing; nothing is then added to parent.
common::Outcome<KelSlider *> CreateControl(const QString &progId, QWidget *parent);
common::Outcome<KelSlider *> CreateControl(const QString &progId, QWidget *parent, const QStringList &folders);
