// How the window looks on screen: tag texts drawn without their NUL padding (in the song label, the
// playlist rows and the caption the window system shows) while the stored texts keep it, the song
// label's line breaking, and the dark look of menus and dialogs.
#include "WindowFixture.h"

#include "player/playlist/PlaylistModel.h"
#include "player/shell/app/PlayerLook.h"
#include "player/shell/window/WrappedText.h"
#include "player/tags/DrawnText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

// QString carries its own length, so a NUL inside it is an ordinary character and startsWith() and
// contains() can look for it.
const QString kNul(QChar(u'\0'));

// grab() renders the widget into a pixmap even when its window was never shown. Converting every
// picture to the same 32-bit format without alpha lets == compare the pixels alone.
QImage shot(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The window on a playlist of real MP3 files whose ID3v1 fields lame pads with NUL bytes.
class Look : public WindowFixture
{
protected:
    // The playlist has to lie in the application folder before start(), because the window reads
    // it while starting. A failed ASSERT here only leaves SetUp(), but googletest then skips the
    // test's body, so the tests can rely on two loaded songs.
    void SetUp() override
    {
        WindowFixture::SetUp();
        ApplyPlayerLook();
        // An ID3v1 title or artist field is 30 bytes wide. The 25 letters of the first title leave
        // 5 bytes of padding and the 10 letters of its artist leave 20. The second title carries
        // "[*]" for the caption test.
        const struct
        {
            const char *file, *title, *artist;
        } songs[] = {{"brick.mp3", "Another Brick in the Wall", "Pink Floyd"},
                     {"mix.mp3", "Mix [*] One", "Band"}};
        QByteArray playlist;
        for (const auto &song : songs) {
            const QString path = dir.path() + QLatin1Char('/') + QLatin1String(song.file);
            ASSERT_TRUE(fixtures::makeMp3(path, 0.5, 440.0,
                                          {"--tt", QLatin1String(song.title), "--ta", QLatin1String(song.artist),
                                           "--id3v1-only"}));
            playlist += path.toUtf8() + "\r\n";
        }
        ASSERT_TRUE(fixtures::writeAll(app + QStringLiteral("playlist.mpl"), playlist));
        window = start();
        ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(window->controller().playlist().model().Count(), 2);
    }

    // The reference is writable, and the row test uses it to replace the texts of songs. Songs are
    // numbered from 1.
    PlaylistModel &model() { return window->controller().playlist().model(); }

};

TEST_F(Look, TheFixtureTitlesCarryNulPadding)
{
    // Everything below is about drawing these NULs; without them it would prove nothing.
    EXPECT_TRUE(model().Title(1).startsWith(QStringLiteral("Another Brick in the Wall") + kNul));
    EXPECT_TRUE(model().Artist(1).startsWith(QStringLiteral("Pink Floyd") + kNul));
}

// Three pictures are taken of the same label: the text with its NULs, the text stripped by
// DrawnText(), and a control text. The stored text must contain a NUL first, or the first two
// pictures would be equal for no reason.
TEST_F(Look, TheSongLabelKeepsItsTextAndDrawsItWithoutNuls)
{
    auto *label = child<QLabel>(*window, "Label1");
    const QString stored = label->text();
    EXPECT_EQ(stored, QStringLiteral("Current Song: ") + model().Title(1) + QStringLiteral(" by ") + model().Artist(1));
    ASSERT_TRUE(stored.contains(kNul));

    const QImage padded = shot(label);
    label->setText(DrawnText(stored));
    const QImage clean = shot(label);
    // The control differs from the real text by a single letter, so a label that drew nothing, or
    // a comparison too coarse to notice, fails the last check.
    label->setText(QStringLiteral("Current Song: Another Brick in the Wall by Pink Flood"));
    const QImage other = shot(label);

    EXPECT_EQ(padded, clean) << "the NULs leave no mark";
    EXPECT_NE(clean, other) << "the picture shows the text";
}

// A text of millions of characters (a playlist file's title, a path) is drawn bounded: the display
// connection breaks under a request for that many glyphs, and the window would stall long before.
TEST_F(Look, WhatIsDrawnIsBounded)
{
    // Ten NULs come first, then 5 characters repeated 2,000,000 times, which makes 10,000,010 in
    // all. The leading NULs show that the bound counts drawn characters: the result is still
    // MaxTextChars long and starts at index 10 of the source.
    const QString huge = QString(kNul).repeated(10) + QString(QStringLiteral("Name ")).repeated(2'000'000);
    const QString drawn = DrawnText(huge);
    EXPECT_EQ(drawn.size(), common::MaxTextChars);
    EXPECT_TRUE(drawn == huge.mid(10, common::MaxTextChars)) << "its start, without the NULs";
    auto *label = child<QLabel>(*window, "Label1");
    label->setText(huge);
    EXPECT_EQ(shot(label), (label->setText(drawn), shot(label))) << "the label draws the bounded text";
}

TEST_F(Look, TheSongLabelShowsTheWholeSongOnTwoLines)
{
    auto *label = child<QLabel>(*window, "Label1");
    EXPECT_TRUE(label->wordWrap());
    // Plain text keeps a tag that happens to contain markup from being interpreted by the label.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);

    const QString text = DrawnText(label->text());
    const QFontMetricsF metrics(label->font());
    const QRect area = label->contentsRect();
    // The two ASSERTs are preconditions: the text must be too wide for one line, and the label
    // must be high enough for two. With another font or label size the checks below would say
    // nothing about wrapping.
    ASSERT_GT(metrics.horizontalAdvance(text), area.width()) << "the text needs a second line";
    // The division is cut down to whole lines, so a line that would only partly fit is not
    // counted.
    const int room = int(area.height() / metrics.lineSpacing());
    ASSERT_GE(room, 2);

    const QStringList lines = WrapLines(text, label->font(), area.width(), room);
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
    // Joining with one space gives back the exact text only if the break fell on a space, that
    // space was dropped, and nothing was elided.
    EXPECT_EQ(lines.join(QLatin1Char(' ')), text);
    EXPECT_TRUE(lines.back().endsWith(QStringLiteral("by Pink Floyd")));

    // Both lines are inked: the upper and the lower half of the label differ from a blank label.
    const QImage drawn = shot(label);
    label->setText(QString());
    const QImage blank = shot(label);
    // Compares the rows from top up to but not including bottom, and stops at the first pixel that
    // differs from the blank label. Columns run to area.right() inclusive, since QRect counts its
    // right edge as the last column inside.
    const auto inked = [&](int top, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (drawn.pixel(x, y) != blank.pixel(x, y))
                    return true;
        return false;
    };
    // The middle row belongs to neither half. The lower half ends at bottom() + 1 because
    // QRect::bottom() is the last row inside, while inked() leaves its end out.
    const int middle = area.center().y();
    EXPECT_TRUE(inked(area.top(), middle));
    EXPECT_TRUE(inked(middle + 1, area.bottom() + 1));
}

TEST_F(Look, PlaylistRowsAreDrawnWithoutNuls)
{
    auto *list = child<QAbstractItemView>(*window, "lstPlayList1");
    const QImage padded = shot(list->viewport());
    // These copies are taken before the loop below overwrites the model's texts. The last check
    // uses them to show that the NULs were in the model when the first picture was made.
    const QString title = model().Title(1);
    const QString artist = model().Artist(1);
    // Writing the stripped texts back into every row must leave the picture as it was. The shorter
    // title set afterwards must change it, which proves that the picture shows the rows' texts.
    for (int n = 1; n <= model().Count(); ++n)
        model().SetSongTexts(n, DrawnText(model().Title(n)), DrawnText(model().Artist(n)));
    const QImage clean = shot(list->viewport());
    model().SetSongTexts(1, QStringLiteral("Another Brick"), QStringLiteral("Pink Floyd"));
    const QImage other = shot(list->viewport());

    EXPECT_EQ(padded, clean);
    EXPECT_NE(clean, other);
    EXPECT_TRUE(title.contains(kNul) && artist.contains(kNul)) << "the model's texts were as read";
}

TEST_F(Look, TheWindowSystemGetsTheCaptionAsItReads)
{
    // The native window, whose title is what the window system receives, is only certain to exist
    // once the widget has been shown.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QWindow *shown = window->windowHandle();
    ASSERT_TRUE(shown);

    const QString caption = window->controller().state().sFormTitle;
    ASSERT_TRUE(caption.contains(kNul));
    EXPECT_EQ(window->windowTitle(), caption) << "the caption itself is untouched";
    // Both paddings are gone, the one before the hyphen and the one before the bracket, while the
    // two spaces at the end stay.
    EXPECT_EQ(shown->title(), QStringLiteral("Quenlo - [Another Brick in the Wall-Pink Floyd]  "));

    // The next song's title holds Qt's "modified" placeholder; the task bar shows it as it is.
    QTest::mouseClick(child(*window, "imgNext"), Qt::LeftButton);
    EXPECT_EQ(window->controller().playOrder().Current(), 2);
    EXPECT_EQ(shown->title(), QStringLiteral("Quenlo - [Mix [*] One-Band]  "));
    // The widget's own title still equals the stored caption after the change of song, so only the
    // text handed to the window system is altered.
    EXPECT_EQ(window->windowTitle(), window->controller().state().sFormTitle);
}

// ---- line breaking ----

struct WrapCase
{
    const char *what;
    QString text;
    qreal width;
    // maxLines is the limit passed to WrapLines(), while lines is the number expected back, which
    // may be smaller.
    int maxLines;
    int lines;
    bool elided;
};

TEST(WrapLines, BreaksAtWordsThenInsideLongWordsAndElidesWhatDoesNotFit)
{
    // The expected line counts depend on the widths of the glyphs, so the font and its size are
    // fixed here and not taken from the application.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(8);
    const QFontMetricsF metrics(font);
    const QString brick = QStringLiteral("Current Song: Another Brick in the Wall by Pink Floyd");
    const QString path = QStringLiteral("Current Song: /home/someone/Music/a-very-long-folder-name/"
                                        "another-long-folder/track.wav by Unknown");
    // The same path is wrapped twice at the same width: with 6 lines allowed it needs 4 and loses
    // nothing, with 2 allowed it fills both and ends in an ellipsis. An empty text still gives one
    // line, not none.
    const WrapCase cases[] = {
        {"fits on one line", QStringLiteral("Stopped"), 200, 2, 1, false},
        {"two lines at word boundaries", brick, 205, 3, 2, false},
        {"a path wider than a line is broken inside", path, 205, 6, 4, false},
        {"more than fits ends in an ellipsis", path, 205, 2, 2, true},
        {"one line only", brick, 205, 1, 1, true},
        {"empty", QString(), 205, 2, 1, false},
    };
    for (const WrapCase &c : cases) {
        const QStringList lines = WrapLines(c.text, font, c.width, c.maxLines);
        EXPECT_EQ(lines.size(), c.lines) << c.what << ": " << lines.join(QLatin1Char('|')).toStdString();
        // Half a pixel of tolerance absorbs rounding in the fractional text widths.
        for (const QString &line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), c.width + 0.5) << c.what << ": " << line.toStdString();
        // The test for an empty list comes first because back() on an empty list is undefined.
        // U+2026 is the single ellipsis character, not three dots.
        EXPECT_EQ(!lines.isEmpty() && lines.back().endsWith(QChar(0x2026)), c.elided) << c.what;
        if (!c.elided) {
            // Nothing is lost: the lines put back together are the text (spaces at breaks aside).
            QString joined = lines.join(QString());
            // remove() changes the string it is called on, so it works on a copy and the table's
            // text stays whole.
            QString whole = c.text;
            EXPECT_EQ(joined.remove(QLatin1Char(' ')), whole.remove(QLatin1Char(' '))) << c.what;
        }
    }
    // A break falls between words, not inside one, when the words fit.
    const QStringList twoLines = WrapLines(brick, font, 205, 3);
    ASSERT_EQ(twoLines.size(), 2);
    // Adding a space to the first line must give a beginning of the text, which holds only if the
    // line ends exactly where a word does.
    EXPECT_TRUE(brick.startsWith(twoLines[0] + QLatin1Char(' ')));
}

// ---- the dark look ----

double luminance(const QColor &c)
{
    // This is the relative luminance of WCAG: each sRGB channel is made linear, then the three are
    // weighted by how bright they look. The result runs from 0 for black to 1 for white.
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The WCAG contrast ratio, the same whichever colour comes first. Equal colours give 1, and black
// on white gives 1.05 / 0.05 = 21.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(PlayerLookPalette, EveryTextReadsOnItsBackground)
{
    const QPalette palette = PlayerPalette();
    // The background role comes first in each pair. Text appears with both Base and AlternateBase,
    // since views draw every other row on the latter with the same text colour.
    const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
        {QPalette::Window, QPalette::WindowText},   {QPalette::Base, QPalette::Text},
        {QPalette::AlternateBase, QPalette::Text},  {QPalette::Button, QPalette::ButtonText},
        {QPalette::Highlight, QPalette::HighlightedText}, {QPalette::ToolTipBase, QPalette::ToolTipText},
        {QPalette::Base, QPalette::Link}};
    // The disabled group is left out here because it is held to a lower bound below. The 4.5 is
    // the WCAG minimum for text of normal size.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        for (const auto &[back, fore] : pairs)
            EXPECT_GE(contrast(palette.color(group, back), palette.color(group, fore)), 4.5)
                << "group " << group << ", roles " << back << "/" << fore;
        EXPECT_LT(luminance(palette.color(group, QPalette::Window)), 0.05) << "a dark face";
    }
    // Greyed-out text is dimmer, yet still legible.
    for (const auto &[back, fore] : {std::pair{QPalette::Window, QPalette::WindowText}, std::pair{QPalette::Base, QPalette::Text}}) {
        const double greyed = contrast(palette.color(QPalette::Disabled, back), palette.color(QPalette::Disabled, fore));
        EXPECT_GE(greyed, 3.0);
        // The upper bound is the active pair's own contrast, so greyed text must look different
        // from usable text.
        EXPECT_LT(greyed, contrast(palette.color(QPalette::Active, back), palette.color(QPalette::Active, fore)));
    }
}

// Draws the check box primitive alone, without a widget, so the style learns everything from the
// option: rectangle, palette and state.
QImage indicator(const QStyle &style, const QPalette &palette, QStyle::State state)
{
    QImage image(16, 16, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it must be filled before anything is counted in it.
    image.fill(Qt::black);
    QPainter painter(&image);
    QStyleOptionButton option;
    option.rect = image.rect();
    option.palette = palette;
    option.state = state | QStyle::State_Enabled;
    style.drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter);
    // Painting ends before the image is returned, as a paint device must not go away under an
    // active painter.
    painter.end();
    return image;
}

// Counts the pixels strictly brighter than the given luminance, on the scale from 0 to 1 of
// luminance().
int pixelsAbove(const QImage &image, double brightness)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (luminance(image.pixelColor(x, y)) > brightness)
                ++count;
    return count;
}

TEST(PlayerLookStyle, CheckBoxesShowOnABlackBackgroundAndTheirMarkShows)
{
    const PlayerStyle style;
    // The window's check boxes: a near-black field on the black window.
    QPalette palette = PlayerPalette();
    palette.setColor(QPalette::Base, QColor(0x1b, 0x20, 0x26));
    palette.setColor(QPalette::Text, QColor(0x7f, 0xd8, 0xf0));
    const QImage off = indicator(style, palette, QStyle::State_Off);
    // Only the state differs between the two pictures, so bright pixels of the rim count in both
    // and the surplus of at least 11 comes from the tick.
    const QImage on = indicator(style, palette, QStyle::State_On);
    EXPECT_GE(pixelsAbove(off, 0.08), 20) << "the box's rim stands out from black";
    EXPECT_GT(pixelsAbove(on, 0.3), pixelsAbove(off, 0.3) + 10) << "the tick is drawn";
}

TEST(PlayerLookStyle, DialogButtonsCarryNoIcons)
{
    // This test has no window fixture, so it applies the look itself, before the message box is
    // built.
    ApplyPlayerLook();
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Quenlo"), QStringLiteral("text"), QMessageBox::Ok);
    QAbstractButton *ok = box.button(QMessageBox::Ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->icon().isNull());
    EXPECT_EQ(box.palette().color(QPalette::Window), PlayerPalette().color(QPalette::Window));
    EXPECT_EQ(QApplication::font().pointSizeF(), kPlayerFontPoints);
}

} // namespace
