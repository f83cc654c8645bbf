/*
 * Builds the equalizer window and keeps three things in step: its own copy of the settings, the
 * controls that show them, and the host that plays and stores them. An edit by the user changes
 * setting_ first; changed then passes the gains to the host and, once the edit is finished, the
 * settings too. In the other direction, showSetting copies setting_ into the switch and sliders,
 * and showPresets works out which preset name fits the curve. Setting a control from code emits
 * the same signals as the user's hand, so showing_ and a signal blocker hold the handlers back
 * meanwhile.
 */
#include "player/settings/widgets/frmEqualizer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

frmEqualizer::frmEqualizer(const EqualizerSetting &setting, EqualizerHost &host, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      setting_(setting), host_(host)
{
    setObjectName(QStringLiteral("frmEqualizer"));
    setWindowTitle(QStringLiteral("Equalizer"));
    // Closing destroys the window, so it must be created with new; the QPointer given to
    // ShowEqualizer then turns null, and the next call builds a new dialog.
    setAttribute(Qt::WA_DeleteOnClose);

    cbOn = new QCheckBox(QStringLiteral("&On"), this);
    cbOn->setObjectName(QStringLiteral("cbOn"));
    cboPreset = new QComboBox(this);
    cboPreset->setObjectName(QStringLiteral("cboPreset"));
    auto *presetLabel = new QLabel(QStringLiteral("&Preset"), this);
    presetLabel->setBuddy(cboPreset);
    cboPreset->setAccessibleName(QStringLiteral("Preset"));
    txtName = new QLineEdit(this);
    txtName->setObjectName(QStringLiteral("txtName"));
    txtName->setPlaceholderText(QStringLiteral("Name of your preset"));
    txtName->setAccessibleName(QStringLiteral("Name of your preset"));
    cmdSave = new QPushButton(QStringLiteral("&Save"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdSave->setAccessibleDescription(QStringLiteral("Saves the sliders as a preset of the name typed"));
    cmdDelete = new QPushButton(QStringLiteral("&Delete"), this);
    cmdDelete->setObjectName(QStringLiteral("cmdDelete"));
    cmdDelete->setAccessibleDescription(QStringLiteral("Deletes the preset chosen, when it is one of yours"));

    auto *top = new QHBoxLayout;
    top->addWidget(cbOn);
    top->addSpacing(12);
    top->addWidget(presetLabel);
    top->addWidget(cboPreset, 1);
    top->addWidget(txtName, 1);
    top->addWidget(cmdSave);
    top->addWidget(cmdDelete);

    auto *sliders = new QGridLayout;
    // A column stacks the value, the slider and the caption. Column 0 is the preamp and column 1
    // an empty gap, so band 0 lands in column 2 and band 9 in column 11.
    const auto place = [&](int column, QSlider *slider, QLabel *value, const QString &caption) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(slider);
        sliders->addWidget(value, 0, column, Qt::AlignHCenter);
        sliders->addWidget(slider, 1, column, Qt::AlignHCenter);
        sliders->addWidget(label, 2, column, Qt::AlignHCenter);
    };
    // makeSlider creates the value label and hands it back through the pointer, so it has to run
    // before place reads preampValue_.
    sldPreamp = makeSlider(QStringLiteral("Preamp"), &preampValue_);
    sldPreamp->setObjectName(QStringLiteral("sldPreamp"));
    place(0, sldPreamp, preampValue_, QStringLiteral("Preamp"));
    sliders->setColumnMinimumWidth(1, 12);
    for (int i = 0; i < EqualizerSetting::kBands; ++i) {
        const QString caption = EqualizerSetting::bandLabels()[std::size_t(i)];
        QSlider *slider = makeSlider(caption, &bandValue_[std::size_t(i)]);
        slider->setObjectName(QStringLiteral("sldBand%1").arg(i));
        sldBand[std::size_t(i)] = slider;
        place(i + 2, slider, bandValue_[std::size_t(i)], caption);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(sliders);

    // setTabOrder links just two widgets, so each call starts from the widget the one before ended
    // with.
    setTabOrder(cbOn, cboPreset);
    setTabOrder(cboPreset, txtName);
    setTabOrder(txtName, cmdSave);
    setTabOrder(cmdSave, cmdDelete);
    setTabOrder(cmdDelete, sldPreamp);
    QWidget *previous = sldPreamp;
    for (QSlider *slider : sldBand) {
        setTabOrder(previous, slider);
        previous = slider;
    }

    connect(cbOn, &QCheckBox::toggled, this, [this](bool on) {
        if (showing_)
            return;
        setting_.setOn(on);
        changed(true);
    });
    // Chosen from the list, or stepped to by the arrows of the closed box.
    const auto choose = [this](int index) {
        // A pick from the list emits both currentIndexChanged and activated; the second run finds
        // the curve unchanged and stops here.
        const EqualizerSetting::Curve before = setting_.curve();
        if (!setting_.choosePreset(cboPreset->itemText(index)) || setting_.curve() == before)
            return;
        showSetting();
        changed(true);
    };
    connect(cboPreset, &QComboBox::activated, this, choose);
    connect(cboPreset, &QComboBox::currentIndexChanged, this, choose);
    connect(cmdSave, &QPushButton::clicked, this, [this] {
        const QString name = txtName->text().trimmed();
        if (!setting_.savePreset(name))
            return;
        // Passing the name makes the combo prefer the new preset over another one with the same
        // curve.
        showPresets(name);
        changed(true);
    });
    connect(txtName, &QLineEdit::returnPressed, cmdSave, &QPushButton::click);
    connect(cmdDelete, &QPushButton::clicked, this, [this] {
        if (!setting_.deletePreset(cboPreset->currentText()))
            return;
        showPresets({});
        changed(true);
    });
    // This covers changes made in the combo itself; showPresets blocks the signal and so sets the
    // button by the same rule at its end.
    connect(cboPreset, &QComboBox::currentTextChanged, this,
            [this](const QString &name) { cmdDelete->setEnabled(!name.isEmpty() && !setting_.isBuiltIn(name)); });

    showPresets({});
    showSetting();
}

QString frmEqualizer::dbText(int db)
{
    // A negative number brings its own minus sign, so only values above 0 need one added.
    return (db > 0 ? QStringLiteral("+%1 dB") : QStringLiteral("%1 dB")).arg(db);
}

QSlider *frmEqualizer::makeSlider(const QString &name, QLabel **value)
{
    auto *slider = new QSlider(Qt::Vertical, this);
    slider->setRange(EqualizerSetting::kMinDb, EqualizerSetting::kMaxDb);
    slider->setSingleStep(1);
    slider->setPageStep(3);
    slider->setTickPosition(QSlider::TicksBothSides);
    slider->setTickInterval(6);
    slider->setMinimumHeight(140);
    slider->setFocusPolicy(Qt::StrongFocus);
    slider->setAccessibleName(name);
    *value = new QLabel(this);
    (*value)->setMinimumWidth((*value)->fontMetrics().horizontalAdvance(QStringLiteral("-12 dB")));
    (*value)->setAlignment(Qt::AlignCenter);
    // One handler serves the preamp and the bands, so the slider is captured to tell it which one
    // moved.
    connect(slider, &QSlider::valueChanged, this, [this, slider] { sliderMoved(slider); });
    // Dragged by the pointer, the sound follows at once; the settings are kept once it is let go.
    connect(slider, &QSlider::sliderReleased, this, [this] { changed(true); });
    return slider;
}

void frmEqualizer::showPresets(const QString &current)
{
    // Filling an empty combo selects its first item, which would run choose and replace the user's
    // curve with that preset's. The blocker holds until the method returns.
    const QSignalBlocker blocker(cboPreset);
    cboPreset->clear();
    cboPreset->addItems(setting_.presetNames());
    // The combo names the preset the sliders match (the one named `current` first), else none.
    const auto matches = [this](const QString &name) {
        // choosePreset changes the object it is called on, so the test works on a copy and
        // setting_ stays as it is.
        EqualizerSetting probe = setting_;
        return probe.choosePreset(name) && probe.curve() == setting_.curve();
    };
    // When two presets share the curve, the one named current wins; otherwise the first match in
    // list order does. With no match the index stays -1 and the combo shows no name.
    int index = matches(current) ? cboPreset->findText(current) : -1;
    for (int i = 0; i < cboPreset->count() && index < 0; ++i)
        if (matches(cboPreset->itemText(i)))
            index = i;
    cboPreset->setCurrentIndex(index);
    cmdDelete->setEnabled(index >= 0 && !setting_.isBuiltIn(cboPreset->currentText()));
}

void frmEqualizer::showSetting()
{
    // setChecked and setValue signal at once, so the flag has to span them all: while it is up,
    // the handlers leave setting_ and the host alone.
    showing_ = true;
    cbOn->setChecked(setting_.on());
    sldPreamp->setValue(setting_.curve().preamp);
    for (int i = 0; i < EqualizerSetting::kBands; ++i)
        sldBand[std::size_t(i)]->setValue(setting_.curve().bands[std::size_t(i)]);
    showing_ = false;
    // A slider whose value did not change was not told: every label and text is set here.
    sliderMoved(sldPreamp);
    for (QSlider *slider : sldBand)
        sliderMoved(slider);
}

void frmEqualizer::sliderMoved(QSlider *slider)
{
    // Stays the preamp's label unless the slider turns out to be one of the bands.
    QLabel *value = preampValue_;
    for (int i = 0; i < EqualizerSetting::kBands; ++i)
        if (slider == sldBand[std::size_t(i)])
            value = bandValue_[std::size_t(i)];
    const QString text = dbText(slider->value());
    value->setText(text);
    // Read out with the value: "31 Hz, slider, 3" says what 3 is.
    slider->setAccessibleDescription(text);
    if (showing_)
        return;
    // setting_ must take the new value before showPresets runs, since that compares the presets
    // with its curve.
    if (slider == sldPreamp)
        setting_.setPreamp(slider->value());
    else
        for (int i = 0; i < EqualizerSetting::kBands; ++i)
            if (slider == sldBand[std::size_t(i)])
                setting_.setBand(i, slider->value());
    // A hand-set curve is no preset any more, unless it matches one.
    showPresets(cboPreset->currentText());
    // While the pointer drags from 0 to 5, the moves only apply the gains, and sliderReleased
    // stores the settings. An arrow key leaves isSliderDown false, so its step is stored at once.
    changed(!slider->isSliderDown());
}

void frmEqualizer::changed(bool keep)
{
    host_.applyEqualizer(setting_.gains());
    if (keep)
        host_.keepEqualizer(setting_);
}

frmEqualizer *frmEqualizer::ShowEqualizer(QPointer<frmEqualizer> &open, const std::function<EqualizerSetting()> &read,
                                          EqualizerHost &host, QWidget *parent,
                                          const std::function<void(QWidget &)> &placeNew)
{
    // read is called only for a new dialog; one that is already open keeps its own settings and
    // its place.
    if (!open) {
        open = new frmEqualizer(read(), host, parent);
        if (placeNew)
            placeNew(*open);
    }
    open->show();
    open->raise();
    open->activateWindow();
    return open;
}

void frmEqualizer::keyPressEvent(QKeyEvent *event)
{
    // Qt::Dialog is only a window flag here: the base class is QWidget, which does not close an
    // ordinary window on Esc as QDialog does.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
