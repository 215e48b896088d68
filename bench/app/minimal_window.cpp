// The reference for the desktop start: the least a Qt 6 Widgets program does to put a window on
// screen (one label in a window), so bench/app/window_start.sh can set Quarrix's start beside it.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QLabel window(QStringLiteral("A minimal Qt window"));
    window.resize(480, 320);
    window.show();
    return QApplication::exec();
}
