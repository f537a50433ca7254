#pragma once

#include <optional>

#include <QHash>
#include <QObject>
#include <QString>

namespace murmela {

class LocationSource;
class NotesDatabase;
struct GeoPosition;

// Watches the places of location reminders: positions come from the desktop's location service
// and each arrival inside a place's circle posts the reminder's notification (every later arrival
// again). Armed places are taken from the open stored reminders at launch; completing or deleting
// a reminder disarms it. The source runs only while a place is armed. Main thread.
class ReminderLocationMonitor final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReminderLocationMonitor)

public:
    // The circle's radius is kept within these, whatever the reminder stores.
    static constexpr qint64 kMinRadiusM = 50;
    static constexpr qint64 kMaxRadiusM = 1000;
    // The identifier of a place's notification is this prefix followed by the reminder id.
    static constexpr const char *kNotificationPrefix = "murmela-reminder-geo-";

    // `source` outlives the monitor.
    explicit ReminderLocationMonitor(LocationSource &source, QObject *parent = nullptr);
    ~ReminderLocationMonitor() override;

    // Watches the circle around (latitude, longitude); arming an id again replaces its place.
    void arm(const QString &reminderID, const QString &noteID, const QString &text, double latitude, double longitude,
        qint64 radiusM);
    void disarm(const QString &reminderID);
    // Arms every open stored reminder with a place; returns how many.
    int rearm(NotesDatabase &database);

    bool isArmed(const QString &reminderID) const { return m_places.contains(reminderID); }
    // False once the location service said it cannot serve.
    bool available() const { return m_available; }

private:
    void onPosition(const GeoPosition &position);

    struct Place
    {
        QString noteID;
        QString text;
        double latitude = 0;
        double longitude = 0;
        qint64 radiusM = 0;
        // Unknown until the first position after arming; only a change to inside notifies.
        std::optional<bool> inside;
    };

    LocationSource &m_source;
    QHash<QString, Place> m_places;
    bool m_running = false;
    bool m_available = true;
};

} // namespace murmela
