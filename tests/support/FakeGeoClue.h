#pragma once

#include <memory>
#include <vector>

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>

namespace murmela::test {

class FakeGeoClueClient;
class FakeGeoClueLocation;

// A stand-in for GeoClue2 (org.freedesktop.GeoClue2) on a private bus: a manager handing out one
// client, which reports the positions the test moves it to while started.
class FakeGeoClue final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.GeoClue2.Manager")

public:
    FakeGeoClue();
    ~FakeGeoClue() override;

    // Owns the service name and the manager's path on `connection`; false when either is taken.
    bool registerOn(QDBusConnection connection);

    // A new Location object and, while the client is started, its LocationUpdated signal.
    void moveTo(double latitude, double longitude, double accuracyM = 10);

    bool started() const;
    QString desktopId() const;
    int startCount() const;

public Q_SLOTS:
    QDBusObjectPath GetClient();

private:
    QDBusConnection m_connection {QString()};
    std::unique_ptr<FakeGeoClueClient> m_client;
    std::vector<std::unique_ptr<FakeGeoClueLocation>> m_locations;
};

class FakeGeoClueClient final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.GeoClue2.Client")
    Q_PROPERTY(QString DesktopId MEMBER desktopId)
    Q_PROPERTY(uint DistanceThreshold MEMBER distanceThreshold)
    Q_PROPERTY(uint RequestedAccuracyLevel MEMBER accuracyLevel)
    Q_PROPERTY(QDBusObjectPath Location MEMBER location)
    Q_PROPERTY(bool Active MEMBER active)

public:
    QString desktopId;
    uint distanceThreshold = 0;
    uint accuracyLevel = 0;
    QDBusObjectPath location {QStringLiteral("/")};
    bool active = false;
    int starts = 0;

public Q_SLOTS:
    void Start()
    {
        active = true;
        ++starts;
    }
    void Stop() { active = false; }

Q_SIGNALS:
    void LocationUpdated(const QDBusObjectPath &oldPath, const QDBusObjectPath &newPath);
};

class FakeGeoClueLocation final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.GeoClue2.Location")
    Q_PROPERTY(double Latitude MEMBER latitude)
    Q_PROPERTY(double Longitude MEMBER longitude)
    Q_PROPERTY(double Accuracy MEMBER accuracy)

public:
    double latitude = 0;
    double longitude = 0;
    double accuracy = 0;
};

} // namespace murmela::test
