/*
 * Keeps future notifications in a list sorted by time, earliest first, and mirrors that list to a
 * JSON file. A change to the list is written out where the file no longer matches, and a
 * single-shot timer is then set for the first entry. The timer and the clock's jump signal both
 * lead to deliverDue(), which takes out what has come due, saves, arms again and only then calls
 * the delivery callback.
 */
#include "platform/NotificationScheduler.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "base/AtomicFile.h"
#include "base/MurmelaLog.h"
#include "base/Paths.h"
#include "platform/Clock.h"

namespace murmela {

namespace {

// A timer longer than this would miss a wake from sleep or a clock set forward for too long.
constexpr qint64 kLongestWaitMs = 60 * 1000;

// The request's actions are not written, since their callbacks cannot be stored, so a restored
// notification has no buttons. The time is written in UTC, which keeps the instant the same if the
// machine's time zone changes before the next launch.
QJsonObject encode(const NotificationScheduler::Pending &pending)
{
    return {
        {QStringLiteral("identifier"), pending.request.identifier},
        {QStringLiteral("title"), pending.request.title},
        {QStringLiteral("body"), pending.request.body},
        {QStringLiteral("user_info"), QJsonObject::fromVariantMap(pending.request.userInfo)},
        {QStringLiteral("sound"), pending.request.playsDefaultSound},
        {QStringLiteral("fire_at"), pending.fireAt.toUTC().toString(Qt::ISODateWithMs)},
    };
}

// Missing or mistyped fields fall back to empty values, and the sound to on. Only an empty
// identifier or an unreadable time rejects the entry, which could then not be replaced by name or
// timed.
std::optional<NotificationScheduler::Pending> decode(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    NotificationScheduler::Pending pending;
    pending.request.identifier = object.value(QStringLiteral("identifier")).toString();
    pending.request.title = object.value(QStringLiteral("title")).toString();
    pending.request.body = object.value(QStringLiteral("body")).toString();
    pending.request.userInfo = object.value(QStringLiteral("user_info")).toObject().toVariantMap();
    pending.request.playsDefaultSound = object.value(QStringLiteral("sound")).toBool(true);
    pending.fireAt = QDateTime::fromString(object.value(QStringLiteral("fire_at")).toString(), Qt::ISODateWithMs);
    if (pending.request.identifier.isEmpty() || !pending.fireAt.isValid())
        return std::nullopt;
    return pending;
}

} // namespace

NotificationScheduler::NotificationScheduler(Clock &clock, QString storePath, Deliver deliver, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_storePath(std::move(storePath))
    , m_deliver(std::move(deliver))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &NotificationScheduler::deliverDue);
    connect(&m_clock, &Clock::jumped, this, &NotificationScheduler::deliverDue);
}

NotificationScheduler::~NotificationScheduler() = default;

void NotificationScheduler::restore(const std::function<bool(const Pending &)> &keep)
{
    QFile file(m_storePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    const bool scheduledBefore = !m_pending.isEmpty();
    // A file that does not hold a JSON array counts as something left out, so it is overwritten
    // with the current list.
    bool leftOut = !document.isArray();
    for (const QJsonValue &value : document.array()) {
        const std::optional<Pending> pending = decode(value);
        if (!pending || (keep && !keep(*pending))) {
            leftOut = true;
            continue;
        }
        // What this run scheduled already is newer than the file.
        const bool known = std::any_of(m_pending.cbegin(), m_pending.cend(),
            [&](const Pending &item) { return item.request.identifier == pending->request.identifier; });
        if (!known)
            m_pending.append(*pending);
    }
    // Restored items were appended at the end, while deliverDue() and arm() look only at the
    // front, so the order must be put right first. The sort is stable: at equal times, what this
    // run scheduled stays ahead of what the file held.
    std::stable_sort(m_pending.begin(), m_pending.end(),
        [](const Pending &left, const Pending &right) { return left.fireAt < right.fireAt; });
    // What was left out is gone from the file too; a file that holds what is pending is not
    // written again at every start (its sync would hold the start up).
    if (leftOut || scheduledBefore)
        save();
    deliverDue();
}

bool NotificationScheduler::add(const UserNotificationRequest &request, const QDateTime &fireAt)
{
    m_pending.removeIf([&](const Pending &item) { return item.request.identifier == request.identifier; });
    // Searched after the removal above, which would invalidate the iterator. At equal times the
    // new item lands behind those already there, so they are shown in the order they were added.
    const auto place = std::upper_bound(m_pending.begin(), m_pending.end(), fireAt,
        [](const QDateTime &time, const Pending &item) { return time < item.fireAt; });
    m_pending.insert(place, Pending {request, fireAt});
    const bool saved = save();
    // A time already past gives a wait of 0: delivery then comes from the event loop, after this
    // call has returned.
    arm();
    return saved;
}

void NotificationScheduler::remove(const QString &identifier)
{
    if (m_pending.removeIf([&](const Pending &item) { return item.request.identifier == identifier; }) == 0)
        return;
    save();
    arm();
}

void NotificationScheduler::deliverDue()
{
    const QDateTime now = m_clock.now();
    QList<Pending> due;
    while (!m_pending.isEmpty() && m_pending.constFirst().fireAt <= now)
        due.append(m_pending.takeFirst());
    // Written before anything is shown: a crash in between loses a notification rather than
    // showing it again at every launch.
    if (!due.isEmpty())
        save();
    // List, file and timer are settled before the callbacks run, so a callback may add or remove
    // notifications; the loop below walks its own copy.
    arm();
    for (const Pending &item : due) {
        if (m_deliver)
            m_deliver(item.request, item.fireAt.secsTo(now) >= kLateAfterSeconds);
    }
}

void NotificationScheduler::arm()
{
    if (m_pending.isEmpty()) {
        m_timer.stop();
        return;
    }
    // An item five minutes away waits 60000 ms; the timer then finds nothing due and arms again.
    // One overdue by three seconds gives -3000, raised to 0.
    const qint64 wait = std::clamp<qint64>(m_clock.now().msecsTo(m_pending.constFirst().fireAt), 0, kLongestWaitMs);
    m_timer.start(std::chrono::milliseconds(wait));
}

bool NotificationScheduler::save() const
{
    Paths::ensureDir(QFileInfo(m_storePath).absolutePath());
    QJsonArray items;
    for (const Pending &item : m_pending)
        items.append(encode(item));
    QString error;
    if (!AtomicFile::replace(m_storePath, QJsonDocument(items).toJson(QJsonDocument::Compact), 0600, &error)) {
        MurmelaLog::error(QStringLiteral("Scheduled notifications not saved: ") + error);
        return false;
    }
    return true;
}

} // namespace murmela

#include "moc_NotificationScheduler.cpp"
