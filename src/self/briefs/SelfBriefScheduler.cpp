/*
 * Keeps a daily and a weekly reminder going, each as a one-time entry in NotificationScheduler.
 * When one falls due, onDue hands it to the notification center and adds the next, reading hour,
 * minute and weekday back from the request's userInfo. The entry thus carries its own schedule and
 * needs no other record to repeat. scheduleDefaults asks for authorization first; restore and the
 * two schedule methods do not.
 */
#include "self/briefs/SelfBriefScheduler.h"

#include <QPointer>

#include "base/UserDefaults.h"
#include "foundation/L10n/UiText.h"
#include "platform/Clock.h"
#include "platform/NotificationAuthorization.h"
#include "platform/UserNotificationCenter.h"

namespace murmela {

namespace {

using namespace Qt::StringLiterals;

// Not owned. The destructor clears it, so shared() does not hand out a destroyed scheduler.
SelfBriefScheduler *g_shared = nullptr;

// The calendar's weekday (1 Sunday … 7 Saturday) as Qt counts it (1 Monday … 7 Sunday).
int qtDayOfWeek(int weekday)
{
    // Sunday goes from 1 to 7, and Friday from 6 to 5.
    return weekday == 1 ? 7 : weekday - 1;
}

} // namespace

// Both pointers may be null. Without a center a due reminder is not shown but is still
// rescheduled; without an authorization scheduleDefaults adds nothing.
SelfBriefScheduler::SelfBriefScheduler(Clock &clock, QString storePath, std::shared_ptr<UserNotificationCenter> center,
    std::shared_ptr<NotificationAuthorization> authorization, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_center(std::move(center))
    , m_authorization(std::move(authorization))
    , m_scheduler(clock, std::move(storePath),
          [this](const UserNotificationRequest &request, bool late) { onDue(request, late); })
{
}

SelfBriefScheduler::~SelfBriefScheduler()
{
    if (g_shared == this)
        g_shared = nullptr;
}

SelfBriefScheduler *SelfBriefScheduler::shared()
{
    return g_shared;
}

void SelfBriefScheduler::setShared(SelfBriefScheduler *scheduler)
{
    g_shared = scheduler;
}

bool SelfBriefScheduler::remindersOn()
{
    // Counts as on until a value has been stored.
    return UserDefaults::shared().boolValue(QLatin1StringView(kRemindersKey), true);
}

void SelfBriefScheduler::setRemindersOn(bool on)
{
    UserDefaults::shared().setValue(QLatin1StringView(kRemindersKey), on);
}

void SelfBriefScheduler::restore()
{
    // Read once, so that all entries are judged by the same value. The predicate holds for the two
    // known keys alone, and for nothing while reminders are off.
    const bool on = remindersOn();
    m_scheduler.restore([on](const NotificationScheduler::Pending &pending) {
        const QString id = pending.request.identifier;
        return on && (id == kDailyRequestKey || id == kWeeklyRequestKey);
    });
}

void SelfBriefScheduler::requestAuthorizationIfNeeded(std::function<void(bool authorized)> done)
{
    // `done` runs before this returns in this case; otherwise it runs when the status arrives.
    if (!m_authorization) {
        done(false);
        return;
    }
    m_authorization->requestStatus([done = std::move(done)](NotificationAuthorization::Status status) {
        done(status == NotificationAuthorization::Status::authorized);
    });
}

void SelfBriefScheduler::scheduleDefaults()
{
    // The status may arrive after this object is gone, so the callback holds a guarded pointer.
    QPointer<SelfBriefScheduler> self(this);
    requestAuthorizationIfNeeded([self](bool authorized) {
        // The switch may have gone off while the service was asked.
        if (!self || !authorized || !remindersOn())
            return;
        self->scheduleDailyBrief(9, 0);
        // Weekday 6 is Friday in the calendar's count, so this is Friday at 17:00.
        self->scheduleWeeklyBrief(6, 17, 0);
    });
}

void SelfBriefScheduler::scheduleDailyBrief(int hour, int minute)
{
    // The 0 fills the weekday's place; request leaves it out of a daily reminder.
    m_scheduler.add(request(kDailyRequestKey, 0, hour, minute), nextDaily(m_clock.now(), hour, minute));
}

void SelfBriefScheduler::scheduleWeeklyBrief(int weekday, int hour, int minute)
{
    m_scheduler.add(
        request(kWeeklyRequestKey, weekday, hour, minute), nextWeekly(m_clock.now(), weekday, hour, minute));
}

void SelfBriefScheduler::cancelAll()
{
    m_scheduler.remove(kDailyRequestKey);
    m_scheduler.remove(kWeeklyRequestKey);
}

QDateTime SelfBriefScheduler::nextDaily(const QDateTime &now, int hour, int minute)
{
    const QDateTime local = now.toLocalTime();
    QDateTime next(local.date(), QTime(hour, minute));
    // A time equal to now counts as past: rescheduling at exactly 9:00 gives tomorrow, not the
    // same moment again. Building from the next date keeps the clock time when daylight saving
    // changes.
    if (next <= local)
        next = QDateTime(local.date().addDays(1), QTime(hour, minute));
    return next;
}

QDateTime SelfBriefScheduler::nextWeekly(const QDateTime &now, int weekday, int hour, int minute)
{
    const QDateTime local = now.toLocalTime();
    // Days until the weekday, 0 to 6. The added 7 keeps the remainder from going negative: for
    // Friday (5) on a Saturday (6) it is (5 - 6 + 7) % 7 = 6.
    const int ahead = (qtDayOfWeek(weekday) - local.date().dayOfWeek() + 7) % 7;
    QDateTime next(local.date().addDays(ahead), QTime(hour, minute));
    // Can only hold when the weekday is today and the time has been reached, so the next one is a
    // week away.
    if (next <= local)
        next = QDateTime(next.date().addDays(7), QTime(hour, minute));
    return next;
}

UserNotificationRequest SelfBriefScheduler::request(const QString &identifier, int weekday, int hour, int minute) const
{
    // Any identifier other than the daily key is built as a weekly reminder.
    const bool daily = identifier == kDailyRequestKey;
    UserNotificationRequest request;
    request.identifier = identifier;
    request.title = uitext::t(daily ? u"self.brief.daily.title" : u"self.brief.weekly.title");
    request.body = uitext::t(daily ? u"self.brief.daily.body" : u"self.brief.weekly.body");
    request.playsDefaultSound = true;
    // onDue reads "hour", "minute" and "weekday" back under these names, so both places must
    // change together.
    request.userInfo = {{u"deepLink"_s, daily ? u"murmela://self/brief/daily"_s : u"murmela://self/brief/weekly"_s},
        {u"category"_s, QString::fromLatin1(kCategory)}, {u"hour"_s, hour}, {u"minute"_s, minute}};
    if (!daily)
        request.userInfo.insert(u"weekday"_s, weekday);
    return request;
}

void SelfBriefScheduler::onDue(const UserNotificationRequest &due, bool late)
{
    Q_UNUSED(late)
    if (m_center)
        m_center->add(due);
    // The repeat: the next time after now, so a reminder missed for days comes once.
    const int hour = due.userInfo.value(u"hour"_s).toInt();
    const int minute = due.userInfo.value(u"minute"_s).toInt();
    // A request with neither key is shown but not repeated.
    if (due.identifier == kDailyRequestKey)
        scheduleDailyBrief(hour, minute);
    else if (due.identifier == kWeeklyRequestKey)
        scheduleWeeklyBrief(due.userInfo.value(u"weekday"_s).toInt(), hour, minute);
}

} // namespace murmela
