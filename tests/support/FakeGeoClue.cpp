/*
 * Serves a GeoClue2 manager, its one client and a growing set of locations over D-Bus.
 * registerOn() has to come before moveTo(), which exports each location on the connection stored
 * there. A move always changes the client's location, but is signalled only between the client's
 * Start() and Stop().
 */
#include "support/FakeGeoClue.h"

namespace murmela::test {

namespace {

const QString kClientPath = QStringLiteral("/org/freedesktop/GeoClue2/Client/1");
constexpr auto kExport
    = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals | QDBusConnection::ExportAllProperties;

} // namespace

FakeGeoClue::FakeGeoClue()
    : m_client(std::make_unique<FakeGeoClueClient>())
{
}

FakeGeoClue::~FakeGeoClue() = default;

bool FakeGeoClue::registerOn(QDBusConnection connection)
{
    m_connection = connection;
    // The first failure ends the chain; whatever was registered before it stays registered.
    return connection.registerService(QStringLiteral("org.freedesktop.GeoClue2"))
        && connection.registerObject(QStringLiteral("/org/freedesktop/GeoClue2/Manager"), this, kExport)
        && connection.registerObject(kClientPath, m_client.get(), kExport);
}

QDBusObjectPath FakeGeoClue::GetClient()
{
    return QDBusObjectPath(kClientPath);
}

void FakeGeoClue::moveTo(double latitude, double longitude, double accuracyM)
{
    auto location = std::make_unique<FakeGeoClueLocation>();
    location->latitude = latitude;
    location->longitude = longitude;
    location->accuracy = accuracyM;
    // Numbered from 1 by the locations made so far. Earlier ones stay alive in m_locations, so
    // their paths remain readable.
    const QDBusObjectPath path(kClientPath + QStringLiteral("/Location/") + QString::number(m_locations.size() + 1));
    m_connection.registerObject(path.path(), location.get(), kExport);
    m_locations.push_back(std::move(location));
    // Kept for the signal, which names both paths; the first move reports "/" as the old one.
    const QDBusObjectPath old = m_client->location;
    m_client->location = path;
    if (m_client->active)
        Q_EMIT m_client->LocationUpdated(old, path);
}

bool FakeGeoClue::started() const
{
    return m_client->active;
}

QString FakeGeoClue::desktopId() const
{
    return m_client->desktopId;
}

int FakeGeoClue::startCount() const
{
    return m_client->starts;
}

} // namespace murmela::test
