/*
 * Keeps one flag saying whether the network counts as usable and updates it from the platform's
 * reachability reports. The shared instance starts watching on the application's thread, and each
 * report passes through isUsable() and pathUpdated(), which signals only a change. Readers load
 * the atomic flag without touching the platform object.
 */
#include "foundation/NetworkMonitor.h"

#include <QCoreApplication>
#include <QThread>

#include "base/MurmelaLog.h"

namespace murmela {

NetworkMonitor &NetworkMonitor::shared()
{
    static NetworkMonitor *instance = [] {
        // Never destroyed: readers on other threads may still ask while the process ends.
        auto *monitor = new NetworkMonitor;
        QCoreApplication *application = QCoreApplication::instance();
        // This initializer runs once, so an application created later does not start the watch.
        if (!application)
            return monitor;
        // The reachability object belongs to the application's thread, where its reports arrive.
        monitor->moveToThread(application->thread());
        // From another thread the start is queued, so shared() returns first and isOnline() stays
        // true until the first report.
        if (QThread::currentThread() == application->thread())
            monitor->startWatching();
        else
            QMetaObject::invokeMethod(
                monitor, [monitor] { monitor->startWatching(); }, Qt::QueuedConnection);
        return monitor;
    }();
    return *instance;
}

bool NetworkMonitor::isUsable(QNetworkInformation::Reachability reachability)
{
    using Reachability = QNetworkInformation::Reachability;
    switch (reachability) {
    case Reachability::Disconnected:
    case Reachability::Local:
        return false;
    case Reachability::Unknown:
    case Reachability::Site:
    case Reachability::Online:
        return true;
    }
    return true;
}

void NetworkMonitor::pathUpdated(QNetworkInformation::Reachability reachability)
{
    const bool online = isUsable(reachability);
    // exchange() returns the previous state, so Site followed by Online emits nothing, while a
    // first report of Disconnected emits false.
    if (m_isOnline.exchange(online, std::memory_order_relaxed) != online)
        Q_EMIT onlineChanged(online);
}

void NetworkMonitor::startWatching()
{
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend()
        && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        MurmelaLog::info(QStringLiteral("Network monitor: no reachability backend; the network counts as online"));
        return;
    }
    QNetworkInformation *information = QNetworkInformation::instance();
    // Connecting before reading the current state leaves no gap in which a change could be missed.
    connect(information, &QNetworkInformation::reachabilityChanged, this, &NetworkMonitor::pathUpdated);
    pathUpdated(information->reachability());
}

} // namespace murmela

#include "moc_NetworkMonitor.cpp"
