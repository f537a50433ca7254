#include <QApplication>

#include "base/Coro.h"
#include "foundation/LaunchAtLogin.h"
#include "foundation/MurmelaLog.h"
#include "foundation/NetworkMonitor.h"
#include "platform/linux/XdgAutostartLoginItem.h"

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Murmela"));
    QApplication::setOrganizationName(QStringLiteral("Murmela"));
    QApplication::setApplicationVersion(QStringLiteral(MURMELA_VERSION));
    murmela::setUncaughtHandler([](const QString &message) { murmela::MurmelaLog::error(message); });

    murmela::LaunchAtLogin::setService(std::make_shared<murmela::XdgAutostartLoginItem>());
    // Started here so the first reachability report is in before any feature asks.
    murmela::NetworkMonitor::shared();
    return 0;
}
