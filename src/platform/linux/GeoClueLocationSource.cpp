/*
 * Gets a client object from the GeoClue manager, configures and starts it, and turns each location
 * it announces into a position signal. No call waits for its reply, so m_wanted records whether
 * positions are still asked for and is looked at again when answers arrive. The client's path is
 * kept across stop and start, and forgotten on failure so that the next start asks for a client
 * again.
 */
#include "platform/linux/GeoClueLocationSource.h"
#include "platform/linux/DBusSignals.h"

#include <memory>

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace murmela {

namespace {

const QString kGeoClueService = QStringLiteral("org.freedesktop.GeoClue2");
const QString kGeoClueManagerPath = QStringLiteral("/org/freedesktop/GeoClue2/Manager");
const QString kGeoClueManager = QStringLiteral("org.freedesktop.GeoClue2.Manager");
const QString kGeoClueClient = QStringLiteral("org.freedesktop.GeoClue2.Client");
const QString kGeoClueLocation = QStringLiteral("org.freedesktop.GeoClue2.Location");
const QString kDBusProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// GClueAccuracyLevel: street level is what a place of 50 metres and more needs.
constexpr uint kStreetAccuracy = 6;
constexpr uint kThresholdM = 25;

QDBusMessage setClientProperty(const QString &path, const QString &name, const QVariant &value)
{
    QDBusMessage message
        = QDBusMessage::createMethodCall(kGeoClueService, path, kDBusProperties, QStringLiteral("Set"));
    // The Set method takes the interface, the property name and a variant. Without the
    // QDBusVariant wrapper the value would travel as a plain uint or string and not match that
    // signature.
    message << kGeoClueClient << name << QVariant::fromValue(QDBusVariant(value));
    return message;
}

} // namespace

GeoClueLocationSource::GeoClueLocationSource(QDBusConnection connection, QObject *parent)
    : LocationSource(parent)
    , m_connection(std::move(connection))
{
}

GeoClueLocationSource::~GeoClueLocationSource()
{
    // Tells the service to stop without waiting. Replies still under way are not handled, because
    // their watchers are children of this object.
    stop();
}

void GeoClueLocationSource::start()
{
    // Set before the early return, so that a stop followed by a start during GetClient still ends
    // with the client started.
    m_wanted = true;
    if (m_starting)
        return;
    if (!m_connection.isConnected()) {
        // Emits unavailable before start returns, so listeners have to be connected beforehand.
        fail();
        return;
    }
    // A client left from an earlier start already has its signal connected, so it only needs its
    // settings and Start.
    if (!m_clientPath.isEmpty()) {
        configureAndStart();
        return;
    }
    // Covers only the wait for GetClient: a second start in that time must not ask for and connect
    // a client twice.
    m_starting = true;
    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(QDBusMessage::createMethodCall(kGeoClueService,
                                                    kGeoClueManagerPath, kGeoClueManager, QStringLiteral("GetClient"))),
        this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        m_starting = false;
        const QDBusPendingReply<QDBusObjectPath> reply = *finished;
        if (reply.isError()) {
            fail();
            return;
        }
        m_clientPath = reply.value().path();
        // Connected before Start is sent, so the first update cannot be missed.
        DBusSignals::connect(m_connection, kGeoClueService, m_clientPath, kGeoClueClient,
            QStringLiteral("LocationUpdated"), this, SLOT(onLocationUpdated(QDBusObjectPath, QDBusObjectPath)));
        // After a stop during the wait the client is kept but left idle; the next start uses it.
        if (m_wanted)
            configureAndStart();
    });
}

void GeoClueLocationSource::configureAndStart()
{
    // The service refuses a client that names no desktop id; the settings go before Start.
    m_connection.call(
        setClientProperty(m_clientPath, QStringLiteral("DesktopId"), QStringLiteral("murmela")), QDBus::NoBlock);
    // These calls do not wait, yet take effect before Start: the bus delivers messages from one
    // connection to the same receiver in the order sent. Their errors are not seen; only Start's
    // reply is checked.
    m_connection.call(
        setClientProperty(m_clientPath, QStringLiteral("RequestedAccuracyLevel"), kStreetAccuracy), QDBus::NoBlock);
    m_connection.call(
        setClientProperty(m_clientPath, QStringLiteral("DistanceThreshold"), kThresholdM), QDBus::NoBlock);
    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(QDBusMessage::createMethodCall(kGeoClueService,
                                                    m_clientPath, kGeoClueClient, QStringLiteral("Start"))),
        this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        if (QDBusPendingReply<>(*finished).isError())
            fail();
    });
}

void GeoClueLocationSource::stop()
{
    // Cleared even when there is no client yet, so that a GetClient reply still to come does not
    // start one.
    m_wanted = false;
    if (m_clientPath.isEmpty() || !m_connection.isConnected())
        return;
    m_connection.call(
        QDBusMessage::createMethodCall(kGeoClueService, m_clientPath, kGeoClueClient, QStringLiteral("Stop")),
        QDBus::NoBlock);
}

void GeoClueLocationSource::onLocationUpdated(const QDBusObjectPath &, const QDBusObjectPath &newPath)
{
    // An update already on its way when Stop was sent can still arrive; it is ignored.
    if (m_wanted)
        readLocation(newPath.path());
}

void GeoClueLocationSource::readLocation(const QString &path)
{
    // One GetAll fetches latitude, longitude and accuracy together, so they belong to the same
    // reading.
    QDBusMessage message
        = QDBusMessage::createMethodCall(kGeoClueService, path, kDBusProperties, QStringLiteral("GetAll"));
    message << kGeoClueLocation;
    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        const QDBusPendingReply<QVariantMap> reply = *finished;
        // Checked again because stop may have come during the call. A failed read is dropped
        // quietly and does not count as the source being unavailable.
        if (reply.isError() || !m_wanted)
            return;
        const QVariantMap values = reply.value();
        // A missing property converts to 0 with the flag false. Without the flags it would be
        // reported as a real position at latitude or longitude 0.
        bool latitudeOk = false;
        bool longitudeOk = false;
        GeoPosition position;
        position.latitude = values.value(QStringLiteral("Latitude")).toDouble(&latitudeOk);
        position.longitude = values.value(QStringLiteral("Longitude")).toDouble(&longitudeOk);
        position.accuracyM = values.value(QStringLiteral("Accuracy")).toDouble();
        if (latitudeOk && longitudeOk)
            Q_EMIT positionChanged(position);
    });
}

void GeoClueLocationSource::fail()
{
    // A later start asks the manager again: the service may come up meanwhile.
    m_clientPath.clear();
    Q_EMIT unavailable();
}

} // namespace murmela

#include "moc_GeoClueLocationSource.cpp"
