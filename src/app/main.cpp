#include <QApplication>

#include "base/Coro.h"
#include "foundation/LaunchAtLogin.h"
#include "foundation/MurmelaLog.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/NetworkMonitor.h"
#include "platform/linux/FreedesktopNotificationCenter.h"
#include "platform/linux/XdgAutostartLoginItem.h"

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Murmela"));
    QApplication::setOrganizationName(QStringLiteral("Murmela"));
    QApplication::setApplicationVersion(QStringLiteral(MURMELA_VERSION));
    murmela::setUncaughtHandler([](const QString &message) { murmela::MurmelaLog::error(message); });

    murmela::LaunchAtLogin::setService(std::make_shared<murmela::XdgAutostartLoginItem>());
    murmela::MurmelaNotifier::setCenter(std::make_shared<murmela::FreedesktopNotificationCenter>());
    // Started here so the first reachability report is in before any feature asks.
    murmela::NetworkMonitor::shared();

    // The notification service is a QObject of this thread: released while the application lives.
    murmela::MurmelaNotifier::setCenter(nullptr);
    return 0;
}
