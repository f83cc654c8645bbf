// The stock font chooser started on a family whose plain face is not called "Normal" or "Regular"
// (DejaVu calls it "Book", and lists "Oblique" first): confirming it unchanged must give back the
// bold and italic it started with.
#include "player/skin/widgets/CommonDialogChoosers.h"

#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct StyleCase
{
    bool bold;
    bool italic;
};

TEST(FontChooserStart, AnUnchangedChooserKeepsBoldAndItalic)
{
    for (const char *name : {"DejaVu Sans", "DejaVu Serif"}) {
        const QString family = QString::fromLatin1(name);
        ASSERT_TRUE(QFontDatabase::families().contains(family)) << name;
        for (const StyleCase c : {StyleCase{false, false}, StyleCase{true, false}, StyleCase{false, true},
                                  StyleCase{true, true}}) {
            QWidget parent;
            CommonDialogChoosers choosers(&parent, {});
            QFont shown;
            QTimer::singleShot(0, [&] {
                auto *dialog = qobject_cast<QFontDialog *>(QApplication::activeModalWidget());
                ASSERT_TRUE(dialog);
                shown = dialog->currentFont();
                dialog->accept();
            });
            const auto chosen = choosers.ChooseFont(FontChoice{family, 8, c.bold, c.italic});
            ASSERT_TRUE(chosen);
            const std::string what = std::string(name) + (c.bold ? " bold" : "") + (c.italic ? " italic" : "");
            EXPECT_EQ(shown.family(), family) << what;
            EXPECT_EQ(chosen->bold, c.bold) << what;
            EXPECT_EQ(chosen->italic, c.italic) << what;
            EXPECT_EQ(chosen->size, 8) << what;
        }
    }
}

} // namespace
