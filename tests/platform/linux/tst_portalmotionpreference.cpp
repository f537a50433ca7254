/*
 * Runs a motion preference against a fake appearance portal, each on its own named connection to a
 * D-Bus session the test creates. A test flips the portal's animation setting and expects
 * reduceMotion() to be its opposite, both at start and after a change. Answers and signals arrive
 * through the event loop, so the tests poll with the QTRY macros before checking the result.
 */
#include <QSignalSpy>
#include <QTest>

#include "platform/linux/PortalMotionPreference.h"
#include "support/DBusSession.h"
#include "support/FakeAppearancePortal.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

class TestPortalMotionPreference : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsTheSettingAtStartAndFollowsIt_data()
    {
        QTest::addColumn<bool>("hasReadOne");
        QTest::newRow("current portal") << true;
        QTest::newRow("older portal") << false;
    }
    void readsTheSettingAtStartAndFollowsIt()
    {
        QFETCH(bool, hasReadOne);
        test::DBusSession session;
        QVERIFY2(session.isValid(), qPrintable(session.errorString()));
        test::FakeAppearancePortal portal(0, hasReadOne);
        // Set before the client exists, so the true expected below can only come from the read at
        // start, not from a change signal.
        portal.setAnimationsEnabled(false);
        QVERIFY(portal.registerOn(session.connect(u"portal"_s)));

        PortalMotionPreference motion(session.connect(u"client"_s));
        QTRY_VERIFY(motion.reduceMotion());
        // Attached once the starting value is in, so the counts 1 and 2 below cover the later
        // changes alone.
        QSignalSpy changed(&motion, &MotionPreference::reduceMotionChanged);
        portal.setAnimationsEnabled(true);
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toBool(), false);
        QVERIFY(!motion.reduceMotion());
        portal.setAnimationsEnabled(false);
        QTRY_COMPARE(changed.count(), 2);
        QVERIFY(motion.reduceMotion());
    }

    void withoutTheSettingMotionIsAllowedUntilItArrives()
    {
        test::DBusSession session;
        QVERIFY2(session.isValid(), qPrintable(session.errorString()));
        test::FakeAppearancePortal portal(1);
        QVERIFY(portal.registerOn(session.connect(u"portal"_s)));
        PortalMotionPreference motion(session.connect(u"client"_s));
        QTRY_COMPARE(portal.reads(), 0); // the portal answered "not found" for our key
        QSignalSpy changed(&motion, &MotionPreference::reduceMotionChanged);
        // Another setting's change is not ours; signals arrive in order, so the second one
        // shows the first was seen.
        portal.setColorScheme(2);
        portal.setAnimationsEnabled(false);
        QTRY_COMPARE(changed.count(), 1);
        QVERIFY(motion.reduceMotion());
    }

    void noSessionBusAllowsMotion()
    {
        // No connection was made under this name, so Qt returns a disconnected one and there is no
        // portal to ask.
        PortalMotionPreference motion(QDBusConnection(u"none"_s));
        QVERIFY(!motion.reduceMotion());
    }
};

MURMELA_TEST_MAIN(TestPortalMotionPreference)
#include "tst_portalmotionpreference.moc"
