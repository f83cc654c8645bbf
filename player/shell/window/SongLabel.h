#pragma once
// The song label Label1: a fixed-size label whose text (a song's title and artist, often padded
// with the NUL bytes of its tag) is drawn centred on as many lines as the label holds, without the
// NULs. text() stays exactly the text that was set. A screen reader reads it as LiveLabel says.
#include "player/skin/widgets/LiveLabel.h"

class SongLabel : public LiveLabel
{
    Q_OBJECT
public:
    explicit SongLabel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
