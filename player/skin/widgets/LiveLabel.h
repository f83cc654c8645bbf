#pragma once
// A label of the skinned window whose text the player keeps changing (the song and the status).
// A screen reader sees it as a status bar named by its text (NUL padding from a tag left out), and
// every new text is a name change of it, which is what assistive technologies watch in a status bar.
#include <QLabel>

class LiveLabel : public QLabel
{
    Q_OBJECT
public:
    explicit LiveLabel(QWidget *parent = nullptr);
};
