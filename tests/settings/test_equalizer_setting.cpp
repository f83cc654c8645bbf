// The equalizer's settings: off and flat until the user sets it, gains only while on, the presets'
// rules (built-in ones kept, the user's saved, replaced and deleted by name), and the store: what
// is written reads back the same through a real store file, a name of any script included, and a
// damaged text leaves the defaults or the entries that still read.
#include "player/settings/EqualizerSetting.h"
#include "player/settings/Registry.h"
#include "player/settings/RegistryQuery.h"
#include "player/settings/RegistryStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Curve = EqualizerSetting::Curve;

// Each band gets its own value, 2 * i - 9, so the ten run -9, -7 and so on up to 9, and a swapped
// or shifted band shows in a comparison. All of them, and the preamp, lie within -12 to 12, so
// setCurve has nothing to clamp.
Curve rising()
{
    Curve c;
    c.preamp = -5;
    for (int i = 0; i < EqualizerSetting::kBands; ++i)
        c.bands[std::size_t(i)] = 2 * i - 9;
    return c;
}

TEST(EqualizerSetting, OffAndFlatByDefaultAndTheGainsAreTheCurveOnlyWhileOn)
{
    // Nothing has been written in the fresh folder, so what is read from it has to be the
    // defaults.
    QTemporaryDir dir;
    const EqualizerSetting stored = ReadEqualizer(RegistryStore(dir.path()));
    EXPECT_FALSE(stored.on());
    EXPECT_EQ(stored.curve(), Curve{});
    EXPECT_EQ(stored.gains(), EqualizerGains{});
    EXPECT_TRUE(stored.userPresets().empty());

    EqualizerSetting eq;
    eq.setCurve(rising());
    // The curve is set while the equalizer is off, so the gains stay flat; switching on then
    // brings them out without setting the curve again.
    EXPECT_EQ(eq.gains(), EqualizerGains{});
    eq.setOn(true);
    EXPECT_EQ(eq.gains().preampDb, -5.0);
    for (int i = 0; i < EqualizerSetting::kBands; ++i)
        EXPECT_EQ(eq.gains().bandsDb[std::size_t(i)], 2 * i - 9);
    // Beyond the sliders' ends: the nearest end.
    eq.setBand(0, 40);
    eq.setBand(9, -13);
    eq.setPreamp(13);
    // A band number is not pulled to the nearest end as a gain is: otherwise band 9 would hold 3
    // below instead of -12.
    eq.setBand(10, 3); // no such band
    EXPECT_EQ(eq.curve().bands[0], 12);
    EXPECT_EQ(eq.curve().bands[9], -12);
    EXPECT_EQ(eq.curve().preamp, 12);
}

TEST(EqualizerSetting, BuiltInPresetsStayTheUsersAreSavedReplacedAndDeletedByName)
{
    EqualizerSetting eq;
    // The order counts too: presetNames lists the built-in presets in this order and puts the
    // user's after them.
    const QStringList builtIn = {"Flat", "Rock", "Pop", "Jazz", "Classical", "Bass Boost", "Treble Boost", "Vocal"};
    EXPECT_EQ(eq.presetNames(), builtIn);
    for (const QString &name : builtIn) {
        ASSERT_TRUE(eq.choosePreset(name)) << name.toStdString();
        EXPECT_FALSE(eq.savePreset(name)) << name.toStdString();
        // Case and outer spaces do not make a new name: "ROCK  " is still the built-in Rock and is
        // refused.
        EXPECT_FALSE(eq.savePreset(name.toUpper() + "  ")) << name.toStdString();
        EXPECT_FALSE(eq.deletePreset(name)) << name.toStdString();
    }
    // The loop above ended on Vocal, so Flat is chosen anew before its curve is compared with the
    // default one.
    EXPECT_TRUE(eq.choosePreset("Flat"));
    EXPECT_EQ(eq.curve(), Curve{});
    EXPECT_FALSE(eq.savePreset("   "));
    EXPECT_FALSE(eq.choosePreset("Mine"));

    eq.setCurve(rising());
    ASSERT_TRUE(eq.savePreset("  Mine "));
    EXPECT_EQ(eq.presetNames(), builtIn + QStringList{"Mine"});
    ASSERT_TRUE(eq.choosePreset("Rock"));
    EXPECT_NE(eq.curve(), rising());
    ASSERT_TRUE(eq.savePreset("Mine")); // replaced, not added
    EXPECT_EQ(eq.presetNames().size(), builtIn.size() + 1);
    const Curve rock = eq.curve();
    // Moves the current curve away from Rock's, so that choosing Mine has to bring the replaced
    // curve back.
    eq.setCurve(rising());
    ASSERT_TRUE(eq.choosePreset("Mine"));
    EXPECT_EQ(eq.curve(), rock);
    EXPECT_TRUE(eq.deletePreset("Mine"));
    EXPECT_FALSE(eq.deletePreset("Mine"));
    EXPECT_EQ(eq.presetNames(), builtIn);
}

TEST(EqualizerSetting, WhatIsWrittenReadsBackTheSameThroughTheStoreFile)
{
    QTemporaryDir dir;
    const RegistryStore store(dir.path());
    EqualizerSetting eq;
    eq.setOn(true);
    eq.setCurve(rising());
    // Three of the names hold the characters that separate fields and entries in the stored text,
    // or letters beyond ASCII; unescaped, they would split an entry or break the ASCII rule.
    const QStringList names = {"Late night", "Nächte; =|%", "夜の音楽", "a=b|c;d,e"};
    for (const QString &name : names) {
        ASSERT_TRUE(eq.savePreset(name)) << name.toStdString();
        // Band 3 starts at 2 * 3 - 9 = -3, so the four presets hold -3, -2, -1 and 0 there, and
        // the current curve ends at 1, unlike any of them.
        eq.setBand(3, eq.curve().bands[3] + 1); // each a curve of its own
    }
    WriteEqualizer(store, eq);
    // The texts are ASCII whatever the names.
    for (const QString &value : {kEqualizerValue, kEqualizerPresetsValue}) {
        const QString text = ReadRegistryValue(store, kRegistryKeyPath, value).toString();
        // An empty text would pass the loop below without a single character being looked at.
        EXPECT_FALSE(text.isEmpty());
        for (const QChar c : text)
            EXPECT_LT(c.unicode(), 128) << value.toStdString();
    }
    const EqualizerSetting back = ReadEqualizer(store);
    EXPECT_TRUE(back.on());
    EXPECT_EQ(back.curve(), eq.curve());
    // Compares the names, their curves and their order.
    EXPECT_EQ(back.userPresets(), eq.userPresets());
    EXPECT_EQ(back.presetNames(), eq.presetNames());
}

TEST(EqualizerSetting, ADamagedTextLeavesTheDefaultsOrTheEntriesThatStillRead)
{
    struct Case { const char *text; bool on; int preamp; int band0; };
    // A text is the on flag, the preamp and ten bands, split by semicolons. It is taken whole or
    // not at all: with nine bands "1;0;..." leaves the equalizer off although its first field
    // reads 1. A number past the sliders' ends is clamped, 99 to 12, but one too long for an int
    // counts as unreadable.
    const Case states[] = {
        {"1;-3;4,3,0,0,0,0,0,0,2,5", true, -3, 4}, {"0;2;-1,0,0,0,0,0,0,0,0,0", false, 2, -1},
        {"1;99;-99,0,0,0,0,0,0,0,0,0", true, 12, -12}, // beyond the ends: the nearest end
        {"", false, 0, 0}, {"1", false, 0, 0}, {"2;0;0,0,0,0,0,0,0,0,0,0", false, 0, 0},
        {"1;0;0,0,0,0,0,0,0,0,0", false, 0, 0},           // nine bands
        {"1;0;0,0,0,0,0,0,0,0,0,0,0", false, 0, 0},       // eleven
        {"1;x;0,0,0,0,0,0,0,0,0,0", false, 0, 0},  {"1;0;0,0,0,0,,0,0,0,0,0", false, 0, 0},
        {"1;0;0,0,0,0,0,0,0,0,0,0;7", false, 0, 0}, {"1;0;1e3,0,0,0,0,0,0,0,0,0", false, 0, 0},
        {"1;0;99999999999999999999,0,0,0,0,0,0,0,0,0", false, 0, 0},
    };
    for (const Case &c : states) {
        // A new object for each text, so a refused one is compared with the defaults and not with
        // the previous case's values.
        EqualizerSetting eq;
        eq.decodeState(QString::fromUtf8(c.text));
        EXPECT_EQ(eq.on(), c.on) << c.text;
        EXPECT_EQ(eq.curve().preamp, c.preamp) << c.text;
        EXPECT_EQ(eq.curve().bands[0], c.band0) << c.text;
    }

    // Entries are split by "|", each a name, "=", a preamp and ten bands. In the second list
    // "broken" has no "=", B has three bands and one entry has no name, so A and C remain. In the
    // third the built-in name Rock is dropped and A, given twice, is listed once.
    const struct { const char *text; QStringList names; } lists[] = {
        {"A=0;1,1,1,1,1,1,1,1,1,1|B=0;2,2,2,2,2,2,2,2,2,2", {"A", "B"}},
        {"A=0;1,1,1,1,1,1,1,1,1,1|broken|B=0;2,2,2|=0;1,1,1,1,1,1,1,1,1,1|C=0;3,3,3,3,3,3,3,3,3,3", {"A", "C"}},
        {"Rock=0;1,1,1,1,1,1,1,1,1,1|A=0;1,1,1,1,1,1,1,1,1,1|A=0;2,2,2,2,2,2,2,2,2,2", {"A"}},
        {"%E5%A4%9C=0;0,0,0,0,0,0,0,0,0,0", {QString::fromUtf8("夜")}},
        {"||||", {}}, {"", {}},
    };
    for (const auto &l : lists) {
        EqualizerSetting eq;
        eq.decodePresets(QString::fromUtf8(l.text));
        QStringList names;
        for (const auto &[name, curve] : eq.userPresets())
            names << name;
        EXPECT_EQ(names, l.names) << l.text;
    }
}

} // namespace
