/*
 * Keeps a table of circles by reminder id and tests each incoming position against all of them.
 * arm() starts the shared source with the first place and disarm() stops it with the last;
 * onPosition() posts a notification when a place goes from outside to inside.
 */
#include "notes/reminders/ReminderLocationMonitor.h"

#include <algorithm>

#include "foundation/L10n/AppLanguageStore.h"
#include "notes/database/NotesDatabase.h"
#include "notes/reminders/ReminderSchedulingService.h"
#include "platform/LocationSource.h"

namespace murmela {

ReminderLocationMonitor::ReminderLocationMonitor(LocationSource &source, QObject *parent)
    : QObject(parent)
    , m_source(source)
{
    connect(&m_source, &LocationSource::positionChanged, this, &ReminderLocationMonitor::onPosition);
    connect(&m_source, &LocationSource::unavailable, this, [this] {
        // With the running flag cleared, the next arm() tries the source again, and a disarm()
        // does not stop it.
        m_available = false;
        m_running = false;
    });
}

ReminderLocationMonitor::~ReminderLocationMonitor() = default;

void ReminderLocationMonitor::arm(const QString &reminderID, const QString &noteID, const QString &text,
    double latitude, double longitude, qint64 radiusM)
{
    // A radius of 10 is stored as 50 and one of 5000 as 1000. Arming again also resets `inside` to
    // unknown.
    m_places.insert(
        reminderID, Place {noteID, text, latitude, longitude, std::clamp(radiusM, kMinRadiusM, kMaxRadiusM), {}});
    if (!m_running) {
        // Both flags are set before start(), so a failure signalled during that call is not
        // overwritten.
        m_running = true;
        m_available = true;
        m_source.start();
    }
}

void ReminderLocationMonitor::disarm(const QString &reminderID)
{
    // An unknown id, or one that leaves other places armed, must not stop the source.
    if (!m_places.remove(reminderID) || !m_places.isEmpty())
        return;
    if (m_running) {
        m_running = false;
        m_source.stop();
    }
}

int ReminderLocationMonitor::rearm(NotesDatabase &database)
{
    const QList<NotesDatabase::ReminderPlace> places = database.openReminderPlaces();
    for (const NotesDatabase::ReminderPlace &place : places) {
        // A place at (0, 0) is how an unset place was stored: nothing to watch.
        if (place.latitude == 0 && place.longitude == 0)
            continue;
        arm(place.id, place.noteID, place.text, place.latitude, place.longitude, place.radiusM);
    }
    return int(m_places.size());
}

void ReminderLocationMonitor::onPosition(const GeoPosition &position)
{
    // Collected first: posting may re-enter and change the places.
    QList<UserNotificationRequest> arrivals;
    for (auto it = m_places.begin(); it != m_places.end(); ++it) {
        Place &place = it.value();
        const bool inside
            = LocationSource::distanceM(position.latitude, position.longitude, place.latitude, place.longitude)
            <= double(place.radiusM);
        // An unknown `inside` does not equal false, so the first position only records the state:
        // arming a place while standing in it posts nothing until it is left and entered again.
        const bool arrived = inside && place.inside == false;
        place.inside = inside;
        if (!arrived)
            continue;
        UserNotificationRequest request;
        request.identifier = QLatin1String(kNotificationPrefix) + it.key();
        request.title = AppLanguageStore::shared().t(u"notes.reminderTitle");
        request.body = place.text;
        request.userInfo = {{QStringLiteral("note_id"), place.noteID}};
        arrivals.append(request);
    }
    for (const UserNotificationRequest &request : arrivals)
        ReminderNotificationGate::post(request);
}

} // namespace murmela

#include "moc_ReminderLocationMonitor.cpp"
