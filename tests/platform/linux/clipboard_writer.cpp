// Puts its argument on the clipboard through the application's own pasteboard, as the dictation's
// clipboard fallback does, says "reaches=1" (or 0) once written, and keeps the clipboard until
// its standard input closes.
#include <cstdio>

#include <QGuiApplication>
#include <QSocketNotifier>

#include "platform/linux/QtPasteboard.h"
#include "platform/linux/WaylandClipboard.h"

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    if (argc < 2)
        return 2;
    murmela::QtPasteboard pasteboard;
    pasteboard.setText(QString::fromUtf8(argv[1]));
    std::printf("reaches=%d\n", murmela::WaylandClipboard::reachesWaylandApplications() ? 1 : 0);
    std::fflush(stdout);
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, &QCoreApplication::quit);
    return application.exec();
}
