/*
 * Answers whether notifications can be shown by asking the notification server for its information
 * over D-Bus and taking a reply as authorized and an error as denied. The first request sends the
 * call, requests that arrive meanwhile join its waiting list, and later ones get the remembered
 * answer until the server's bus name changes owner. That state sits in a shared Reading, which the
 * pending reply keeps alive. Opening the settings tries known programs in turn until one starts.
 */
#include "platform/linux/FreedesktopNotificationAuthorization.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace murmela {

namespace {

const QString kNotificationService = QStringLiteral("org.freedesktop.Notifications");

} // namespace

struct FreedesktopNotificationAuthorization::Reading
{
    std::optional<Status> status;
    bool asking = false;
    // Callers who asked before the reply came; all of them get the same answer.
    QList<std::function<void(Status)>> waiting;
    std::unique_ptr<QDBusServiceWatcher> owner;
};

FreedesktopNotificationAuthorization::~FreedesktopNotificationAuthorization() = default;

FreedesktopNotificationAuthorization::FreedesktopNotificationAuthorization(QDBusConnection connection, Launcher launch)
    : m_connection(std::move(connection))
    , m_launch(std::move(launch))
    , m_reading(std::make_shared<Reading>())
{
    if (m_connection.isConnected()) {
        // A server that comes, goes or is replaced may answer otherwise: asked again then.
        m_reading->owner = std::make_unique<QDBusServiceWatcher>(
            kNotificationService, m_connection, QDBusServiceWatcher::WatchForOwnerChange);
        // The lambda holds the reading weakly because the reading owns this watcher: a strong
        // pointer would be a cycle that never frees either.
        QObject::connect(m_reading->owner.get(), &QDBusServiceWatcher::serviceOwnerChanged, m_reading->owner.get(),
            [reading = std::weak_ptr(m_reading)] {
                if (const auto held = reading.lock())
                    held->status.reset();
            });
    }
    if (!m_launch) {
        // A program that is not installed counts as not launched, so openSettings goes on to the
        // next.
        m_launch = [](const QString &program, const QStringList &arguments) {
            const QString path = QStandardPaths::findExecutable(program);
            return !path.isEmpty() && QProcess::startDetached(path, arguments);
        };
    }
}

void FreedesktopNotificationAuthorization::requestStatus(std::function<void(Status)> done)
{
    if (!m_connection.isConnected()) {
        // Answered later all the same: callers never see their answer before they return.
        QTimer::singleShot(0, [done = std::move(done)] { done(Status::denied); });
        return;
    }
    if (const std::optional<Status> known = m_reading->status) {
        QTimer::singleShot(0, [done = std::move(done), status = *known] { done(status); });
        return;
    }
    m_reading->waiting.append(std::move(done));
    // Only the caller that turns the flag on sends the call; the others have just joined the list.
    if (std::exchange(m_reading->asking, true))
        return;
    const QDBusMessage call = QDBusMessage::createMethodCall(kNotificationService,
        QStringLiteral("/org/freedesktop/Notifications"), kNotificationService, QStringLiteral("GetServerInformation"));
    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call));
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, watcher, [reading = m_reading](QDBusPendingCallWatcher *finished) {
            finished->deleteLater();
            const Status status = finished->isError() ? Status::denied : Status::authorized;
            reading->asking = false;
            // Kept until the name changes hands: the bus tells that after this answer.
            reading->status = status;
            // The list is emptied before any callback runs, so one that asks again does not change
            // the list being walked; it finds the status already set.
            for (const auto &waiting : std::exchange(reading->waiting, {}))
                waiting(status);
        });
}

QList<QStringList> FreedesktopNotificationAuthorization::settingsCommands()
{
    return {{QStringLiteral("gnome-control-center"), QStringLiteral("notifications")},
        {QStringLiteral("systemsettings"), QStringLiteral("kcm_notifications")}};
}

bool FreedesktopNotificationAuthorization::openSettings()
{
    for (const QStringList &command : settingsCommands()) {
        // The first element is the program and the rest its arguments: gnome-control-center is
        // started with the single argument notifications.
        if (m_launch(command.first(), command.mid(1)))
            return true;
    }
    return false;
}

} // namespace murmela
