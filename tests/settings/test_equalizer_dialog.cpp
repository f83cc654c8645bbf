// The equalizer dialog as a keyboard user and a screen reader meet it, driven with QTest offscreen:
// the sliders move by the arrows, Page Up/Down, Home and End, each change reaches the host's sound
// at once and its store once done; the switch, the presets (choosing, saving by a typed name,
// deleting only the user's own) act the same way; every slider has its name and its value in dB for
// assistive technology; Esc closes the dialog.
#include "player/settings/widgets/frmEqualizer.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct RecordingHost : EqualizerHost
{
    void applyEqualizer(const EqualizerGains &gains) override { heard.push_back(gains); }
    void keepEqualizer(const EqualizerSetting &setting) override { kept.push_back(setting); }
    std::vector<EqualizerGains> heard;
    std::vector<EqualizerSetting> kept;
};

class EqualizerDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EqualizerSetting setting;
        setting.setOn(true);
        dialog = new frmEqualizer(setting, host);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        dialog->activateWindow();
    }
    void TearDown() override { delete dialog.data(); }

    QPointer<frmEqualizer> dialog;
    RecordingHost host;
};

TEST_F(EqualizerDialog, SlidersMoveByTheKeysAndEachChangeIsHeardAndKept)
{
    struct Case { int slider; Qt::Key key; int value; };
    // -1: the preamp; 0..9: the bands.
    const Case cases[] = {{5, Qt::Key_Up, 1},      {5, Qt::Key_Up, 2},         {5, Qt::Key_Down, 1},
                          {5, Qt::Key_PageUp, 4},  {0, Qt::Key_PageDown, -3},  {9, Qt::Key_Home, -12},
                          {9, Qt::Key_End, 12},    {9, Qt::Key_Up, 12},        {-1, Qt::Key_Down, -1},
                          {-1, Qt::Key_PageDown, -4}};
    for (const Case &c : cases) {
        QSlider *slider = c.slider < 0 ? dialog->sldPreamp : dialog->sldBand[std::size_t(c.slider)];
        slider->setFocus();
        const std::size_t heardBefore = host.heard.size();
        QTest::keyClick(slider, c.key);
        EXPECT_EQ(slider->value(), c.value) << c.slider;
        const EqualizerSetting::Curve &curve = dialog->setting().curve();
        EXPECT_EQ(c.slider < 0 ? curve.preamp : curve.bands[std::size_t(c.slider)], c.value) << c.slider;
        if (host.heard.size() == heardBefore) {
            // Only a key that moved nothing (Up at the top) goes unheard.
            EXPECT_EQ(c.key, Qt::Key_Up);
            continue;
        }
        const EqualizerGains &heard = host.heard.back();
        EXPECT_EQ(c.slider < 0 ? heard.preampDb : heard.bandsDb[std::size_t(c.slider)], c.value) << c.slider;
        ASSERT_FALSE(host.kept.empty());
        EXPECT_EQ(host.kept.back().curve(), curve);
        // The screen reader's value, and the text beside the slider.
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(slider);
        ASSERT_TRUE(a && a->valueInterface());
        EXPECT_EQ(a->valueInterface()->currentValue().toInt(), c.value);
        EXPECT_EQ(a->text(QAccessible::Description), frmEqualizer::dbText(c.value));
    }
}

TEST_F(EqualizerDialog, EverySliderHasItsNameAndTheControlsAreReachedByTab)
{
    QStringList names;
    for (QSlider *slider : dialog->sldBand)
        names << QAccessible::queryAccessibleInterface(slider)->text(QAccessible::Name);
    QStringList labels;
    for (const QString &label : EqualizerSetting::bandLabels())
        labels << label;
    EXPECT_EQ(names, labels);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(dialog->sldPreamp)->text(QAccessible::Name), "Preamp");
    for (QWidget *w : std::initializer_list<QWidget *>{dialog->cbOn, dialog->cboPreset, dialog->txtName, dialog->cmdSave})
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).isEmpty()) << w->objectName().toStdString();

    // Tab from the switch reaches every slider in order (Delete is off while a built-in preset shows).
    dialog->cbOn->setFocus();
    std::vector<QWidget *> reached;
    for (int i = 0; i < 16; ++i) {
        reached.push_back(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    std::vector<QWidget *> expected = {dialog->cbOn, dialog->cboPreset, dialog->txtName, dialog->cmdSave, dialog->sldPreamp};
    expected.insert(expected.end(), dialog->sldBand.begin(), dialog->sldBand.end());
    expected.push_back(dialog->cbOn);
    EXPECT_EQ(reached, expected);
}

TEST_F(EqualizerDialog, TheSwitchAndThePresetsActAtOnceAndOnlyTheUsersOwnAreDeleted)
{
    // Space on the switch: off, nothing heard any more.
    dialog->sldBand[2]->setFocus();
    QTest::keyClick(dialog->sldBand[2], Qt::Key_Up);
    dialog->cbOn->setFocus();
    QTest::keyClick(dialog->cbOn, Qt::Key_Space);
    EXPECT_FALSE(dialog->setting().on());
    EXPECT_EQ(host.heard.back(), EqualizerGains{});
    EXPECT_FALSE(host.kept.back().on());
    QTest::keyClick(dialog->cbOn, Qt::Key_Space);
    EXPECT_EQ(host.heard.back().bandsDb[2], 1.0);

    // Choosing a preset by the keyboard sets every slider to it.
    for (const auto &[name, curve] : EqualizerSetting::builtInPresets()) {
        dialog->cboPreset->setFocus();
        const int index = dialog->cboPreset->findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        while (dialog->cboPreset->currentIndex() != index)
            QTest::keyClick(dialog->cboPreset, dialog->cboPreset->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
        EXPECT_EQ(dialog->setting().curve(), curve) << name.toStdString();
        EXPECT_EQ(dialog->sldPreamp->value(), curve.preamp) << name.toStdString();
        for (int i = 0; i < EqualizerSetting::kBands; ++i)
            EXPECT_EQ(dialog->sldBand[std::size_t(i)]->value(), curve.bands[std::size_t(i)]) << name.toStdString();
        EXPECT_EQ(host.kept.back().curve(), curve);
        EXPECT_FALSE(dialog->cmdDelete->isEnabled());
    }

    // A curve of the user's saved under a typed name, with Enter in the name box.
    dialog->sldBand[7]->setFocus();
    QTest::keyClick(dialog->sldBand[7], Qt::Key_End);
    const EqualizerSetting::Curve mine = dialog->setting().curve();
    EXPECT_EQ(dialog->cboPreset->currentIndex(), -1); // no preset any more
    dialog->txtName->setFocus();
    QTest::keyClicks(dialog->txtName, "Late night");
    QTest::keyClick(dialog->txtName, Qt::Key_Return);
    EXPECT_EQ(dialog->cboPreset->currentText(), "Late night");
    ASSERT_EQ(host.kept.back().userPresets().size(), 1u);
    EXPECT_EQ(host.kept.back().userPresets()[0].second, mine);
    // A built-in name is not taken.
    dialog->txtName->clear();
    QTest::keyClicks(dialog->txtName, "rock");
    dialog->cmdSave->click();
    EXPECT_EQ(host.kept.back().userPresets().size(), 1u);

    ASSERT_TRUE(dialog->cmdDelete->isEnabled());
    dialog->cmdDelete->click();
    EXPECT_TRUE(host.kept.back().userPresets().empty());
    EXPECT_EQ(dialog->cboPreset->findText("Late night"), -1);
    // The sliders stay where they were.
    EXPECT_EQ(dialog->setting().curve(), mine);

    // Esc closes it.
    dialog->sldBand[0]->setFocus();
    QTest::keyClick(dialog->sldBand[0], Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog);
}

} // namespace
