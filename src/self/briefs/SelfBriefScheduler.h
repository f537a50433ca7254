#pragma once

#include <functional>
#include <memory>

#include <QDateTime>
#include <QObject>
#include <QString>

#include "platform/NotificationScheduler.h"

namespace murmela {

class Clock;
class NotificationAuthorization;
class UserNotificationCenter;

// The two brief reminders: every day at 09:00 and every Friday at 17:00, local time. The desktop
// shows only what it is sent now, so each reminder is one pending notification of the
// application's scheduler, and each delivery arms the next; what is pending is kept in a private
// file, so a launch re-arms it and a reminder missed while Murmela was closed comes once, late.
// The reminder switch lives in the user defaults. Main thread.
class SelfBriefScheduler final : public QObject
{
    Q_OBJECT

public:
    // The identifiers of the two pending notifications.
    static inline const QString kDailyRequestKey = QStringLiteral("self.brief.daily");
    static inline const QString kWeeklyRequestKey = QStringLiteral("self.brief.weekly");
    static constexpr const char *kCategory = "SELF_BRIEF";
    // The reminder switch; missing reads as on.
    static constexpr const char *kRemindersKey = "murmela.self.briefReminders";

    // `clock` outlives the scheduler; `storePath` is its pending file.
    SelfBriefScheduler(Clock &clock, QString storePath, std::shared_ptr<UserNotificationCenter> center,
        std::shared_ptr<NotificationAuthorization> authorization, QObject *parent = nullptr);
    ~SelfBriefScheduler() override;

    // The process's scheduler, installed by the application; none before.
    static SelfBriefScheduler *shared();
    static void setShared(SelfBriefScheduler *scheduler);

    static bool remindersOn();
    static void setRemindersOn(bool on);

    // Re-arms what an earlier run left pending, while the switch is on; else drops it.
    void restore();
    // `done` with true when the desktop's notification service answers.
    void requestAuthorizationIfNeeded(std::function<void(bool authorized)> done);
    // The daily reminder at 09:00 and the weekly one on Friday at 17:00, when authorised.
    void scheduleDefaults();
    // Adds or replaces the daily reminder.
    void scheduleDailyBrief(int hour, int minute);
    // `weekday` counts from 1 for Sunday (6 is Friday); adds or replaces the weekly reminder.
    void scheduleWeeklyBrief(int weekday, int hour, int minute);
    // Removes both pending reminders; what was shown stays shown.
    void cancelAll();

    QList<NotificationScheduler::Pending> pending() const { return m_scheduler.pending(); }

    // The first time after `now` with that hour and minute (and weekday, 1 for Sunday), local time.
    static QDateTime nextDaily(const QDateTime &now, int hour, int minute);
    static QDateTime nextWeekly(const QDateTime &now, int weekday, int hour, int minute);

private:
    UserNotificationRequest request(const QString &identifier, int weekday, int hour, int minute) const;
    void onDue(const UserNotificationRequest &request, bool late);

    Clock &m_clock;
    std::shared_ptr<UserNotificationCenter> m_center;
    std::shared_ptr<NotificationAuthorization> m_authorization;
    NotificationScheduler m_scheduler;
};

} // namespace murmela
