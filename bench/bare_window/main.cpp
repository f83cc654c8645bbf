// The yardstick of bench_startup: the least a Qt Widgets program does to put a window on the screen.
// A frameless QWidget of the size given that fills itself with one colour, and nothing else: no
// style, no fonts, no pictures, no plug-ins of its own.
//
//   bench-bare-window WIDTH HEIGHT RRGGBB
#include <QApplication>
#include <QColor>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <cstdlib>

namespace {

class Bare : public QWidget
{
public:
    explicit Bare(QColor colour) : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), colour_(colour) {}

protected:
    void paintEvent(QPaintEvent *event) override { QPainter(this).fillRect(event->rect(), colour_); }

private:
    QColor colour_;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 4)
        return 2;
    Bare window(QColor(QStringLiteral("#") + QString::fromLatin1(argv[3])));
    window.resize(std::atoi(argv[1]), std::atoi(argv[2]));
    window.show();
    return QApplication::exec();
}
