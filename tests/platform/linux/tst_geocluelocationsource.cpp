/*
 * Checks GeoClueLocationSource against a fake GeoClue service on a private bus made anew for each
 * test, and the distance formula of LocationSource against known distances. The fake moves, and
 * signal spies on the source record what comes out; as both sides talk over the bus, the checks
 * wait in QTRY macros.
 */
#include <QtTest>

#include "platform/linux/GeoClueLocationSource.h"
#include "support/DBusSession.h"
#include "support/FakeGeoClue.h"
#include "support/TestMain.h"

using murmela::GeoClueLocationSource;
using murmela::GeoPosition;
using murmela::LocationSource;
using murmela::test::DBusSession;
using murmela::test::FakeGeoClue;

class TestGeoClueLocationSource : public QObject
{
    Q_OBJECT

    std::unique_ptr<DBusSession> m_bus;

private Q_SLOTS:
    void init()
    {
        m_bus = std::make_unique<DBusSession>();
        QVERIFY2(m_bus->isValid(), qPrintable(m_bus->errorString()));
    }

    void cleanup() { m_bus.reset(); }

    void reportsPositionsWhileStarted()
    {
        FakeGeoClue service;
        QVERIFY(service.registerOn(m_bus->connect(QStringLiteral("geoclue"))));
        GeoClueLocationSource source(m_bus->connect(QStringLiteral("app")));
        // The spies are attached before start, so that even a signal sent at once is counted.
        QSignalSpy positions(&source, &LocationSource::positionChanged);
        QSignalSpy unavailable(&source, &LocationSource::unavailable);

        source.start();
        QTRY_VERIFY(service.started());
        QCOMPARE(service.desktopId(), QStringLiteral("murmela"));
        service.moveTo(52.52, 13.405, 20);
        QTRY_COMPARE(positions.size(), 1);
        QCOMPARE(positions.at(0).at(0).value<GeoPosition>(), (GeoPosition {52.52, 13.405, 20}));

        source.stop();
        QTRY_VERIFY(!service.started());
        // Moved while stopped, so this position must not be reported: the second one received
        // below has to be 48.2, not 48.1.
        service.moveTo(48.1, 11.6);
        // Started again, the same client goes on.
        source.start();
        // Waits for the second start to reach the service; a move made before it could be missed.
        QTRY_COMPARE(service.startCount(), 2);
        service.moveTo(48.2, 11.7);
        QTRY_COMPARE(positions.size(), 2);
        QCOMPARE(positions.at(1).at(0).value<GeoPosition>().latitude, 48.2);
        QCOMPARE(unavailable.size(), 0);
    }

    void withoutTheServiceItSaysUnavailable()
    {
        GeoClueLocationSource source(m_bus->connect(QStringLiteral("app")));
        QSignalSpy unavailable(&source, &LocationSource::unavailable);
        source.start();
        // A missing service has to be told once, through the signal, as start returns nothing to
        // check.
        QTRY_COMPARE(unavailable.size(), 1);
    }

    void distanceIsTheGreatCircle_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("expectedM");
        // From (52.52, 13.405): 0.001 degree of latitude is 111.2 m anywhere.
        QTest::newRow("same place") << 52.52 << 13.405 << 0.0;
        QTest::newRow("north 0.001 deg") << 52.521 << 13.405 << 111.19;
        QTest::newRow("Berlin to Munich") << 48.1372 << 11.5756 << 504200.0;
    }

    void distanceIsTheGreatCircle()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(double, expectedM);
        const double distance = LocationSource::distanceM(52.52, 13.405, latitude, longitude);
        // Allows 0.2 percent, but at least half a metre: about 1008 m for Munich, while for 111.19
        // m the share would be 0.22 m and the floor of 0.5 m applies. The floor also covers the
        // distance of zero.
        QVERIFY2(
            std::abs(distance - expectedM) <= std::max(0.5, expectedM * 0.002), qPrintable(QString::number(distance)));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestGeoClueLocationSource)
#include "tst_geocluelocationsource.moc"
