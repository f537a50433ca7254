#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>

#include "platform/LocationSource.h"

namespace murmela {

// Positions from GeoClue2 (on the system bus): one client of the manager, with this application's
// desktop id, street accuracy and a 25-metre threshold, reporting each new Location object.
class GeoClueLocationSource final : public LocationSource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GeoClueLocationSource)

public:
    explicit GeoClueLocationSource(
        QDBusConnection connection = QDBusConnection::systemBus(), QObject *parent = nullptr);
    ~GeoClueLocationSource() override;

    void start() override;
    void stop() override;

private Q_SLOTS:
    void onLocationUpdated(const QDBusObjectPath &oldPath, const QDBusObjectPath &newPath);

private:
    void configureAndStart();
    void readLocation(const QString &path);
    void fail();

    QDBusConnection m_connection;
    QString m_clientPath;
    bool m_wanted = false;
    bool m_starting = false;
};

} // namespace murmela
