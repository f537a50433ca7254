#pragma once

#include <functional>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include "platform/UserNotificationCenter.h"

namespace murmela {

class Clock;

// Notifications to show later, kept by the application itself: the desktop's notification service
// shows only what it is sent now. What is pending lives in a private file, so a later launch
// restores it; one whose time passed meanwhile is delivered at once, marked late. Main thread.
class NotificationScheduler final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotificationScheduler)

public:
    struct Pending
    {
        UserNotificationRequest request;
        QDateTime fireAt;

        bool operator==(const Pending &) const = default;
    };

    // Called at the time of a pending notification, which has left the pending list then. `late`
    // when it comes a minute or more after its time (Murmela was not running, or the machine slept).
    using Deliver = std::function<void(const UserNotificationRequest &request, bool late)>;

    // A delivery this many seconds after its time counts as late.
    static constexpr qint64 kLateAfterSeconds = 60;

    // `clock` outlives the scheduler; `storePath` is the pending file (created 0600).
    NotificationScheduler(Clock &clock, QString storePath, Deliver deliver, QObject *parent = nullptr);
    ~NotificationScheduler() override;

    // Reads what an earlier run left pending and arms what `keep` keeps (all without one); what is
    // due goes out at once.
    void restore(const std::function<bool(const Pending &)> &keep = {});
    // Shows `request` at `fireAt` (at once when that has passed). A pending notification under the
    // same identifier is replaced. False when the pending list could not be written: then it
    // stays armed in this run only.
    bool add(const UserNotificationRequest &request, const QDateTime &fireAt);
    // Takes away the pending notification under `identifier`, if any.
    void remove(const QString &identifier);
    // In order of their times.
    QList<Pending> pending() const { return m_pending; }

private:
    void deliverDue();
    void arm();
    bool save() const;

    Clock &m_clock;
    QString m_storePath;
    Deliver m_deliver;
    QList<Pending> m_pending;
    QTimer m_timer;
};

} // namespace murmela
