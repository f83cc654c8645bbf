#pragma once
// The "Equalizer" dialog: a view of the equalizer's settings (EqualizerSetting). An On switch, the
// presets (choosing one sets the sliders; the user's own are saved under a typed name and deleted),
// a preamp and ten band sliders of whole dB, -12 to +12, each with its value beside it. Not modal.
// Every change is heard at once (the host applies the gains) and kept once it is done (the host
// stores the settings; a slider dragged by the pointer is kept when let go). Esc or the close
// button closes it.
//
// By keyboard: Tab through the switch, the presets, the name, Save, Delete, the preamp and the
// bands; a slider moves by 1 dB on the arrows, 3 dB on Page Up/Down, to its ends on Home/End. A
// screen reader reads each slider by its name ("Preamp", "31 Hz" ...) and its value in dB.
#include "player/settings/EqualizerSetting.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

class EqualizerHost
{
public:
    virtual ~EqualizerHost() = default;
    // The sound as the dialog now sets it.
    virtual void applyEqualizer(const EqualizerGains &gains) = 0;
    // The settings, for the user's store.
    virtual void keepEqualizer(const EqualizerSetting &setting) = 0;
};

class frmEqualizer : public QWidget
{
    Q_OBJECT
public:
    // Shows the settings given; the host must outlive the dialog. The dialog deletes itself once
    // closed.
    frmEqualizer(const EqualizerSetting &setting, EqualizerHost &host, QWidget *parent = nullptr);

    // The "&Equalizer" command: the dialog `open` tracks, brought to the front, or a new one of the
    // settings `read` gives, placed by `placeNew` before it is first shown.
    static frmEqualizer *ShowEqualizer(QPointer<frmEqualizer> &open, const std::function<EqualizerSetting()> &read,
                                       EqualizerHost &host, QWidget *parent,
                                       const std::function<void(QWidget &)> &placeNew = {});

    const EqualizerSetting &setting() const { return setting_; }

    // "+3 dB", "0 dB", "-12 dB": a slider's value as shown and read out.
    static QString dbText(int db);

    QCheckBox *cbOn = nullptr;
    QComboBox *cboPreset = nullptr;
    QLineEdit *txtName = nullptr;
    QPushButton *cmdSave = nullptr;
    QPushButton *cmdDelete = nullptr;
    QSlider *sldPreamp = nullptr;
    std::array<QSlider *, EqualizerSetting::kBands> sldBand{};

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QSlider *makeSlider(const QString &name, QLabel **value);
    void showSetting();
    void showPresets(const QString &current);
    void sliderMoved(QSlider *slider);
    void changed(bool keep);

    EqualizerSetting setting_;
    EqualizerHost &host_;
    QLabel *preampValue_ = nullptr;
    std::array<QLabel *, EqualizerSetting::kBands> bandValue_{};
    bool showing_ = false; // the sliders are being set from the settings, not by the user
};
