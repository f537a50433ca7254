/*
 * Runs PortalSystemAppearance against a fake appearance portal on a D-Bus session started by the
 * test, and checks the colour scheme and accent it reports. Portal and client take separately
 * named connections from the same session, so values cross the bus and arrive only while the event
 * loop runs, which is why results are polled with the QTRY macros. Where changes of a running
 * portal are counted, the test first waits for the opening read and only then installs its signal
 * spy. One case carries a change on through AppearanceStore to the palette.
 */
#include <QSignalSpy>
#include <QTest>

#include "foundation/appearance/AppearanceStore.h"
#include "platform/linux/PortalSystemAppearance.h"
#include "support/DBusSession.h"
#include "support/FakeAppearancePortal.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

class TestPortalSystemAppearance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsTheSettingAtStart_data()
    {
        QTest::addColumn<uint>("scheme");
        QTest::addColumn<bool>("hasReadOne");
        QTest::addColumn<bool>("dark");
        QTest::newRow("prefer dark") << 1u << true << true;
        QTest::newRow("prefer light") << 2u << true << false;
        QTest::newRow("no preference") << 0u << true << false;
        // Dark is expected on purpose: light is also what a client without an answer reports, so a
        // read that failed without ReadOne would go unnoticed in a light row.
        QTest::newRow("older portal, dark") << 1u << false << true;
    }
    void readsTheSettingAtStart()
    {
        QFETCH(uint, scheme);
        QFETCH(bool, hasReadOne);
        QFETCH(bool, dark);
        test::DBusSession session;
        QVERIFY2(session.isValid(), qPrintable(session.errorString()));
        test::FakeAppearancePortal portal(scheme, hasReadOne);
        QVERIFY(portal.registerOn(session.connect(u"portal"_s)));

        PortalSystemAppearance appearance(session.connect(u"client"_s));
        // Needed for the rows that expect light: prefersDark() is already false before any answer,
        // so the comparison below would pass even if the portal had not been asked.
        QTRY_VERIFY(portal.reads() >= 1);
        QTRY_COMPARE(appearance.prefersDark(), dark);
    }

    void followsTheAnnouncedChanges()
    {
        test::DBusSession session;
        QVERIFY2(session.isValid(), qPrintable(session.errorString()));
        // Scheme 2 is light, the same as the state before any answer, so the reply to the opening
        // read adds no signal to the count even if it is handled after the spy is in place.
        test::FakeAppearancePortal portal(2);
        QVERIFY(portal.registerOn(session.connect(u"portal"_s)));
        PortalSystemAppearance appearance(session.connect(u"client"_s));
        QTRY_COMPARE(portal.reads(), 1);
        QSignalSpy changed(&appearance, &SystemAppearance::colorSchemeChanged);

        portal.setColorScheme(1);
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toBool(), true);
        QVERIFY(appearance.prefersDark());

        // From 1 (dark) to 0 (no preference) prefersDark() turns from true to false, hence a
        // second signal.
        portal.setColorScheme(0);
        QTRY_COMPARE(changed.count(), 2);
        QVERIFY(!appearance.prefersDark());
    }

    void followsTheAccentColour()
    {
        test::DBusSession session;
        QVERIFY2(session.isValid(), qPrintable(session.errorString()));
        test::FakeAppearancePortal portal(2);
        QVERIFY(portal.registerOn(session.connect(u"portal"_s)));
        PortalSystemAppearance appearance(session.connect(u"client"_s));
        QTRY_COMPARE(portal.reads(), 1);
        QVERIFY(!appearance.accentColor().has_value());
        QSignalSpy changed(&appearance, &SystemAppearance::accentColorChanged);
        portal.setAccentColor(0.2, 0.4, 0.8);
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(appearance.accentColor(), std::optional<DesktopColor>(DesktopColor {0.2, 0.4, 0.8}));
        // Outside 0...1 means the desktop has no accent.
        portal.setAccentColor(-1, -1, -1);
        QTRY_COMPARE(changed.count(), 2);
        QVERIFY(!appearance.accentColor().has_value());
    }

    void withoutPortalIsLightUntilOneAppears()
    {
        test::DBusSession session;
        QVERIFY2(session.isValid(), qPrintable(session.errorString()));
        PortalSystemAppearance appearance(session.connect(u"client"_s));
        QSignalSpy changed(&appearance, &SystemAppearance::colorSchemeChanged);
        QVERIFY(!appearance.prefersDark());

        // The late portal starts at dark, so its arrival is a change from the light default. The
        // client has to notice the new service and read it, as setColorScheme() is not called
        // here.
        test::FakeAppearancePortal portal(1);
        QVERIFY(portal.registerOn(session.connect(u"portal"_s)));
        QTRY_COMPARE(changed.count(), 1);
        QVERIFY(appearance.prefersDark());
    }

    void appearanceStoreFollowsTheDesktop()
    {
        test::DBusSession session;
        QVERIFY2(session.isValid(), qPrintable(session.errorString()));
        test::FakeAppearancePortal portal(2);
        QVERIFY(portal.registerOn(session.connect(u"portal"_s)));
        PortalSystemAppearance desktop(session.connect(u"client"_s));
        AppearanceStore store;
        // The store is handed a bare address; desktop is declared before it and is therefore
        // destroyed after it.
        store.setSystemAppearance(&desktop);
        store.apply(UiTheme::System);
        QTRY_COMPARE(portal.reads(), 1);
        QVERIFY(store.palette() == AppearancePalette::light());

        QSignalSpy announced(&store, &AppearanceStore::appearanceChanged);
        portal.setColorScheme(1);
        QTRY_VERIFY(store.palette() == AppearancePalette::dark());
        // The palette follows the desktop while the chosen theme stays System.
        QCOMPARE(store.theme(), UiTheme::System);
        QVERIFY(announced.count() >= 1);
    }

    void noSessionBusMeansLight()
    {
        // A QDBusConnection made from a name that was not connected before is a disconnected one.
        PortalSystemAppearance appearance(QDBusConnection(u"not-connected"_s));
        QVERIFY(!appearance.prefersDark());
    }
};

MURMELA_TEST_GUILESS_MAIN(TestPortalSystemAppearance)
#include "tst_portalsystemappearance.moc"
