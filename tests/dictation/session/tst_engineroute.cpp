/*
 * Pins the routing decisions taken from one EngineRouteInputs value: whether the cloud label is
 * shown, whether a local engine is needed and whether the live cloud path is used. Each row starts
 * from cloudReady(), a state in which the cloud can serve, and changes one condition, so a failing
 * row points at that condition. The last test covers the texts and equality of route errors.
 */
#include <QTest>

#include "dictation/session/EngineRoute.h"
#include "support/TestMain.h"

using namespace murmela;

Q_DECLARE_METATYPE(EngineRouteInputs)

namespace {

// Signed in, online, reachable and probed `probeAge` seconds ago, without a local model.
EngineRouteInputs cloudReady(EngineMode mode, qint64 probeAge = 10)
{
    EngineRouteInputs in;
    in.mode = mode;
    // 10 seconds counts as fresh and 40 does not; the rows do not pin the exact limit between
    // them.
    in.secondsSinceProbe = probeAge;
    in.signedInWithSession = true;
    in.canUseCloud = true;
    return in;
}

} // namespace

class TestEngineRoute : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decisions_data()
    {
        QTest::addColumn<EngineRouteInputs>("in");
        QTest::addColumn<bool>("cloudLabel");
        QTest::addColumn<bool>("needsLocal");
        QTest::addColumn<bool>("live");

        QTest::newRow("auto, cloud ready, fresh probe") << cloudReady(EngineMode::Auto) << true << false << true;
        QTest::newRow("auto, probe 40 s old") << cloudReady(EngineMode::Auto, 40) << true << false << false;
        // In Auto an installed model wins even though the cloud is ready.
        EngineRouteInputs model = cloudReady(EngineMode::Auto);
        model.localModelAvailable = true;
        QTest::newRow("auto, model installed") << model << false << true << false;
        // Signed out in Cloud mode gives three times false: the device is not asked to stand in
        // for a missing sign-in.
        EngineRouteInputs signedOut = cloudReady(EngineMode::Cloud);
        signedOut.signedInWithSession = false;
        signedOut.canUseCloud = false;
        QTest::newRow("cloud, signed out") << signedOut << false << false << false;
        QTest::newRow("local") << cloudReady(EngineMode::Local) << false << true << false;
        EngineRouteInputs offline = cloudReady(EngineMode::Auto);
        offline.online = false;
        QTest::newRow("auto, offline") << offline << false << true << false;
        // Unlike a missing sign-in, an unreachable service does call for the local engine, even in
        // Cloud mode.
        EngineRouteInputs unreachable = cloudReady(EngineMode::Cloud);
        unreachable.reachable = false;
        QTest::newRow("cloud, service unreachable") << unreachable << false << true << false;
        EngineRouteInputs skipped = cloudReady(EngineMode::Cloud);
        skipped.skipCloud = true;
        QTest::newRow("cloud skipped for the session") << skipped << false << true << false;
        EngineRouteInputs test = cloudReady(EngineMode::Cloud);
        test.manualTest = true;
        QTest::newRow("test recording") << test << true << false << false;
        // The self-test overrides Local mode, which would otherwise need the local engine.
        EngineRouteInputs selfTest = cloudReady(EngineMode::Local);
        selfTest.selfTestHud = true;
        QTest::newRow("HUD self-test") << selfTest << false << false << false;
        // An empty optional means no probe yet: the cloud label stays, but live use is refused as
        // for an old probe.
        EngineRouteInputs neverProbed = cloudReady(EngineMode::Cloud);
        neverProbed.secondsSinceProbe.reset();
        QTest::newRow("never probed") << neverProbed << true << false << false;
    }
    void decisions()
    {
        QFETCH(EngineRouteInputs, in);
        QFETCH(bool, cloudLabel);
        QFETCH(bool, needsLocal);
        QFETCH(bool, live);
        QCOMPARE(EngineRoute::usesCloudLabel(in), cloudLabel);
        QCOMPARE(EngineRoute::needsLocalEngine(in), needsLocal);
        QCOMPARE(EngineRoute::shouldUseLiveCloud(in), live);
    }

    // Equality depends on the kind, so two separately built errors of one kind are equal.
    void routeErrorsCompareByKind()
    {
        using K = EngineRouteError::Kind;
        QCOMPARE(EngineRouteError(K::networkRequired).message(), QStringLiteral("No internet connection"));
        QCOMPARE(EngineRouteError(K::authRequired).message(), QStringLiteral("Sign in to use cloud engine"));
        QVERIFY(EngineRouteError(K::authRequired) == EngineRouteError(K::authRequired));
        QVERIFY(!(EngineRouteError(K::authRequired) == EngineRouteError(K::networkRequired)));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestEngineRoute)
#include "tst_engineroute.moc"
