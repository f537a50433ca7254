#include <QApplication>

#include "base/Coro.h"
#include "foundation/MurmelaLog.h"

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Murmela"));
    QApplication::setOrganizationName(QStringLiteral("Murmela"));
    QApplication::setApplicationVersion(QStringLiteral(MURMELA_VERSION));
    murmela::setUncaughtHandler([](const QString &message) { murmela::MurmelaLog::error(message); });
    return 0;
}
