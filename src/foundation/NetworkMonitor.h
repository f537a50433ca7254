#pragma once

#include <atomic>

#include <QNetworkInformation>
#include <QObject>

namespace murmela {

// Whether the machine has a usable network path, read cheaply from any thread before network
// work. The shared instance watches the platform's reachability reports (QNetworkInformation) for
// the rest of the process; where no reachability backend loads, or no application object existed
// at its first use, it keeps reporting online.
class NetworkMonitor final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NetworkMonitor)

public:
    // The process-wide monitor; the first use creates it and starts watching on the application's
    // thread (at once when called there, else through its event loop).
    static NetworkMonitor &shared();

    // A monitor of its own that watches nothing until reports are handed to pathUpdated().
    NetworkMonitor() = default;

    /// True when the latest report is usable; true until the first report. Never waits.
    bool isOnline() const { return m_isOnline.load(std::memory_order_relaxed); }

    // Whether a reported reachability is a usable path. A local-only link is not; an unknown state
    // or a site network (which may sit behind a portal or a failed check) is, and requests made
    // over it handle their own failures.
    static bool isUsable(QNetworkInformation::Reachability reachability);

    // Takes the latest report of the platform.
    void pathUpdated(QNetworkInformation::Reachability reachability);

Q_SIGNALS:
    // The network became usable, or stopped being so.
    void onlineChanged(bool online);

private:
    void startWatching();

    std::atomic<bool> m_isOnline {true};
};

} // namespace murmela
