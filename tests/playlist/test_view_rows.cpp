// Every row readable in big lists: the number column as wide as the largest number needs (in the
// view's font, bold as on the current song), and a cut cell's whole text as its tool tip. The view
// is the real one, at the window's size (233 x 177 px), over lists of up to 32,767 rows.
#include "tests/playlist/PlaylistTestSupport.h"

#include "player/playlist/widgets/PlaylistView.h"

#include <QHelpEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QToolTip>

#include <vector>

namespace {

std::vector<PlaylistSong> songs(int count, const QString &title = QStringLiteral("T"),
                                const QString &artist = QStringLiteral("A"))
{
    std::vector<PlaylistSong> rows;
    rows.reserve(size_t(count));
    for (int i = 1; i <= count; ++i)
        rows.push_back({QStringLiteral("/m/%1.mp3").arg(i), title, artist});
    return rows;
}

class Rows : public ::testing::Test
{
protected:
    FakeHost host;
    Playlist playlist{host};
    PlaylistView view{playlist, host};

    void SetUp() override
    {
        view.resize(233, 177);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // as the window has it
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    int margins() const { return 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1); }
    QFont bold() const
    {
        QFont font = view.font();
        font.setBold(true);
        return font;
    }
    // The widest of the numbers 1 ... count in the bold font.
    qreal widestNumber(int count) const
    {
        const QFontMetricsF metrics(bold());
        qreal widest = 0;
        for (int n = 1; n <= count; ++n)
            widest = std::max(widest, metrics.horizontalAdvance(QString::number(n)));
        return widest;
    }
    qreal digitWidth() const { return QFontMetricsF(bold()).horizontalAdvance(QStringLiteral("0")); }

    // The tool tip the view shows with the pointer resting on the cell; empty when none shows.
    QString toolTipOn(int n, int column)
    {
        const QModelIndex index = playlist.model().index(n - 1, column);
        view.scrollTo(index.siblingAtColumn(PlaylistModel::NumberColumn)); // down only, as the window does
        const QPoint at = view.visualRect(index).center();
        QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(view.viewport(), &help);
        const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
        QToolTip::hideText();
        // A tip fades out after a moment; the next cell is asked only once this one is gone.
        for (int waited = 0; waited < 5000 && QToolTip::isVisible(); waited += 10)
            QTest::qWait(10);
        EXPECT_FALSE(QToolTip::isVisible());
        return text;
    }
};

// ---- The number column ------------------------------------------------------------------------

class NumberColumn : public Rows, public ::testing::WithParamInterface<int>
{
};

TEST_P(NumberColumn, IsAsWideAsTheLargestNumberNeedsAndTheOthersShareTheRest)
{
    const int count = GetParam();
    playlist.model().Append(songs(count));
    playlist.order().makeCurrent(count);

    const int number = view.columnWidth(PlaylistModel::NumberColumn);
    const qreal widest = widestNumber(count);
    EXPECT_GE(number, widest + margins());                 // every number fits, bold too
    EXPECT_LT(number, widest + margins() + digitWidth());  // and not a digit more
    EXPECT_EQ(toolTipOn(count, PlaylistModel::NumberColumn), QString()); // the last one is not cut

    const int title = view.columnWidth(PlaylistModel::TitleColumn);
    const int artist = view.columnWidth(PlaylistModel::ArtistColumn);
    EXPECT_EQ(number + title + artist, 232); // the layout's 3475 twips
    EXPECT_NEAR(title, (232 - number) * 2100.0 / 3100.0, 1.0);
}

INSTANTIATE_TEST_SUITE_P(View, NumberColumn, ::testing::Values(1, 9, 10, 100, 999, 1000, 10000, 32767));

TEST_F(Rows, NumberColumnFollowsRemovalsClearsAndTheFont)
{
    playlist.model().Append(songs(10000));
    const int fiveDigits = view.columnWidth(PlaylistModel::NumberColumn);
    playlist.model().RemoveSong(10000);
    const int fourDigits = view.columnWidth(PlaylistModel::NumberColumn);
    EXPECT_LT(fourDigits, fiveDigits);
    EXPECT_GE(fourDigits, widestNumber(9999) + margins());

    playlist.Clear();
    EXPECT_LT(view.columnWidth(PlaylistModel::NumberColumn), fourDigits);
    playlist.model().Append(songs(100));
    const int threeDigits = view.columnWidth(PlaylistModel::NumberColumn);

    QFont larger = view.font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    view.setFont(larger); // as the playlist's font command sets it
    EXPECT_GT(view.columnWidth(PlaylistModel::NumberColumn), threeDigits);
    EXPECT_GE(view.columnWidth(PlaylistModel::NumberColumn), widestNumber(100) + margins());
    EXPECT_EQ(view.columnWidth(0) + view.columnWidth(1) + view.columnWidth(2), 232);
}

// ---- Tool tips of cut cells ---------------------------------------------------------------------

TEST_F(Rows, ACutCellShowsItsWholeTextAndOnlyACutOne)
{
    const QString longTitle = QStringLiteral("A Title Far Too Long For Its Column Of The Playlist");
    const QString longArtist = QStringLiteral("Artist 0123456789 and the Orchestra");
    playlist.model().Append(songs(32767, QStringLiteral("Short"), QStringLiteral("Ann")));
    playlist.model().SetSongTexts(20000, longTitle, longArtist);
    playlist.model().SetSongTexts(20001, id3(longTitle), QStringLiteral("Ann")); // NUL-padded as read
    playlist.model().SetSongTexts(32767, longTitle, longArtist);

    struct Case
    {
        int row;
        int column;
        QString tip;
    };
    const Case cases[] = {
        {20000, PlaylistModel::TitleColumn, longTitle},
        {20000, PlaylistModel::ArtistColumn, longArtist},
        {20001, PlaylistModel::TitleColumn, longTitle}, // drawn, and shown, without the padding
        {20001, PlaylistModel::ArtistColumn, {}},
        {32767, PlaylistModel::TitleColumn, longTitle},
        {1, PlaylistModel::TitleColumn, {}},
        {1, PlaylistModel::ArtistColumn, {}},
        {32767, PlaylistModel::NumberColumn, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(toolTipOn(c.row, c.column), c.tip) << c.row << " / " << c.column;
}

TEST_F(Rows, TextThatFitsItsColumnButRunsUnderTheScrollBarIsCut)
{
    playlist.model().Append(songs(50, QStringLiteral("Short"), QStringLiteral("Ann")));
    QTRY_VERIFY(view.verticalScrollBar()->isVisible());
    const int artistWidth = view.columnWidth(PlaylistModel::ArtistColumn);
    const QModelIndex cell = playlist.model().index(0, PlaylistModel::ArtistColumn);
    const int hidden = view.visualRect(cell).right() - view.viewport()->rect().right();
    ASSERT_GT(hidden, 0); // part of the column lies under the scroll bar

    // A text that fills the column but for a few pixels; the last of them lie under the bar.
    QString artist = QStringLiteral("W");
    const QFontMetricsF metrics(view.font());
    while (metrics.horizontalAdvance(artist + QLatin1Char('W')) + margins() < artistWidth - 1)
        artist += QLatin1Char('W');
    ASSERT_GT(metrics.horizontalAdvance(artist) + margins(), artistWidth - hidden);
    playlist.model().SetSongTexts(1, QStringLiteral("Short"), artist);
    EXPECT_EQ(toolTipOn(1, PlaylistModel::ArtistColumn), artist);
}

TEST_F(Rows, TheCurrentSongsBoldTextIsMeasuredBold)
{
    playlist.model().Append(songs(3));
    // A title that fits its column in the plain font but not in the bold one.
    const int room = view.columnWidth(PlaylistModel::TitleColumn) - margins();
    QString title;
    while (QFontMetricsF(bold()).horizontalAdvance(title + QLatin1Char('m')) <= room)
        title += QLatin1Char('m');
    title += QLatin1Char('m');
    ASSERT_LE(QFontMetricsF(view.font()).horizontalAdvance(title), room);
    playlist.model().SetSongTexts(1, title, QStringLiteral("A"));
    playlist.model().SetSongTexts(2, title, QStringLiteral("A"));
    playlist.order().makeCurrent(2);
    EXPECT_EQ(toolTipOn(1, PlaylistModel::TitleColumn), QString());
    EXPECT_EQ(toolTipOn(2, PlaylistModel::TitleColumn), title);
}

TEST_F(Rows, ACutCellOfASongThatWouldNotOpenShowsItsTextAndWhy)
{
    const QString longTitle = QStringLiteral("A Title Far Too Long For Its Column Of The Playlist");
    const QString reason = QStringLiteral("Could not determine type of stream.");
    playlist.model().Append(songs(2));
    playlist.model().SetSongTexts(1, longTitle, QStringLiteral("A"));
    playlist.model().setSongUnplayable(1, reason);
    EXPECT_EQ(toolTipOn(1, PlaylistModel::TitleColumn), longTitle + QLatin1Char('\n') + reason);
    EXPECT_EQ(toolTipOn(1, PlaylistModel::ArtistColumn), reason);
}

} // namespace
