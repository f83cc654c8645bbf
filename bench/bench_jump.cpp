// Jump to Song over a full playlist: each keystroke of three realistic queries over 32,767 rows, from
// the key event reaching the dialog's box to the result list painted (the search, the list's model
// reset, the selection of the first song and a synchronous repaint of the list). Each query is typed
// from an empty box, --repeats times; the figures are min/median/max per keystroke, per query, and the
// cost of the dialog's first opening (the keys folded once per song). Goal: <= 20 ms per keystroke.
#include "bench/BenchSupport.h"
#include "player/playlist/widgets/JumpDialog.h"
#include "player/playlist/Playlist.h"
#include "player/playlist/widgets/PlaylistView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

using NullHost = bench::NullPlaylistHost;

// A library of 32,767 songs: 400 artists (some with accents) of about 80 songs each, titles of two
// to four common words, files named "NN - Title.mp3" in artist/album folders.
std::vector<PlaylistSong> library()
{
    const char *const words[] = {"love", "night", "help", "day", "heart", "time", "around", "world", "light",
                                 "yesterday", "dream", "home", "fire", "rain", "blue", "road", "star",
                                 "song", "dance", "river", "éclair", "café", "naïve", "summer"};
    const char *const names[] = {"The Beatles", "Sigur Rós", "Daft Punk", "Björk", "Beyoncé", "Mötley Crüe",
                                 "Radiohead", "Massive Attack", "Portishead", "Air"};
    std::mt19937 gen(7);
    std::vector<PlaylistSong> songs;
    for (int k = 0; k < PlaylistModel::kMaxSongs; ++k) {
        const int artist = k / 82;
        const QString name = artist < 10 ? QString::fromUtf8(names[artist])
                                         : QStringLiteral("Artist %1").arg(artist);
        QString title;
        const int count = 2 + int(gen() % 3);
        for (int w = 0; w < count; ++w) {
            QString word = QString::fromUtf8(words[gen() % std::size(words)]);
            word[0] = word[0].toUpper();
            title += (w ? QStringLiteral(" ") : QString()) + word;
        }
        songs.push_back({QStringLiteral("/music/%1/Album %2/%3 - %4.mp3").arg(name).arg(k % 7).arg(k % 82, 2, 10, QChar(u'0')).arg(title),
                         title, name});
    }
    return songs;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

void type(QLineEdit *box, QChar c)
{
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(box, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(box, &release);
}

} // namespace

int main(int argc, char **argv)
{
    int repeats = 20;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--repeats") == 0)
            repeats = std::max(1, std::atoi(argv[i + 1]));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    NullHost host;
    Playlist playlist(host);
    playlist.model().Append(library());
    PlaylistView view(playlist, host);
    view.resize(233, 177);
    view.show();

    QElapsedTimer clock;
    clock.start();
    view.JumpToSong();
    auto *dialog = view.findChild<JumpDialog *>();
    QCoreApplication::processEvents();
    dialog->lstJump->viewport()->repaint();
    std::printf("first opening (keys of %d songs folded, all listed and painted): %.1f ms\n",
                playlist.model().Count(), clock.nsecsElapsed() / 1e6);

    const char *const queries[] = {"beatles yesterday", "sigur ros heart", "daft punk around world"};
    bool goalMet = true;
    for (const char *query : queries) {
        const QString text = QString::fromUtf8(query);
        std::vector<double> all;
        std::vector<std::vector<double>> perKey(size_t(text.size()));
        size_t found = 0;
        for (int r = 0; r < repeats; ++r) {
            dialog->txtJump->clear();
            QCoreApplication::processEvents();
            for (int k = 0; k < text.size(); ++k) {
                clock.restart();
                type(dialog->txtJump, text[k]);
                dialog->lstJump->viewport()->repaint();
                const double ms = clock.nsecsElapsed() / 1e6;
                all.push_back(ms);
                perKey[size_t(k)].push_back(ms);
            }
            found = size_t(dialog->lstJump->model()->rowCount());
        }
        const double worst = *std::max_element(all.begin(), all.end());
        goalMet = goalMet && worst <= 20.0;
        std::printf("\"%s\" (%zu found): per keystroke min %.2f / median %.2f / max %.2f ms\n", query, found,
                    *std::min_element(all.begin(), all.end()), median(all), worst);
        std::printf("  median by keystroke:");
        for (const auto &key : perKey)
            std::printf(" %.2f", median(key));
        std::printf("\n");
    }
    std::printf("goal (<= 20 ms at every keystroke): %s\n", goalMet ? "met" : "NOT met");
    dialog->reject();
    return 0;
}
