// The floor of the idle measurement: a trivial Qt program whose only work is one 80 ms timer reading the
// pointer position, as every X11 program that follows the pointer must at least do.

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTimer timer;
    QPoint last;
    QObject::connect(&timer, &QTimer::timeout, &app, [&last] { last = QCursor::pos(); });
    timer.start(80);
    std::fprintf(stderr, "floor started\n");
    return QGuiApplication::exec();
}
