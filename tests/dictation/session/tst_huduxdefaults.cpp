/*
 * Runs HudUXDefaults::ensureOnce in a temporary home made anew for each test and data row. One
 * test puts an old HudConfig into a store and checks the return value, the number of notifications
 * and the adjusted fields. The other saves a choice, lets that store go and opens new ones in the
 * same home, so the choice has to outlive the store object it was made in.
 */
#include <QSignalSpy>
#include <QTest>

#include "base/NotificationCenter.h"
#include "base/UserDefaults.h"
#include "dictation/session/HudUXDefaults.h"
#include "foundation/config/ConfigStore.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;

// The version's HUD defaults are given once; a later choice in the HUD settings survives every
// following launch.
class TestHudUXDefaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each data row too. Rows that expect a save depend on it: a first
    // launch already done in the row before would leave ensureOnce nothing to do.
    void init() { m_home = std::make_unique<test::TempHome>(); }
    void cleanup() { m_home.reset(); }

    void firstLaunchAdjustsAnOldRecord_data()
    {
        QTest::addColumn<HudSurfaceTheme>("theme");
        QTest::addColumn<bool>("hover");
        QTest::addColumn<int>("delay");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("saves");
        QTest::addColumn<int>("expectedDelay");
        QTest::addColumn<double>("expectedScale");
        QTest::newRow("already in line") << HudSurfaceTheme::Dark << true << 450 << 1.0 << false << 450 << 1.0;
        QTest::newRow("light theme") << HudSurfaceTheme::Light << true << 350 << 1.0 << true << 350 << 1.0;
        QTest::newRow("hover off") << HudSurfaceTheme::Dark << false << 350 << 1.0 << true << 350 << 1.0;
        // Only a delay that is too long is replaced: 2000 becomes 350, while 450 and 300 in other
        // rows stay as they are.
        QTest::newRow("slow hover") << HudSurfaceTheme::Dark << true << 2000 << 1.0 << true << 350 << 1.0;
        QTest::newRow("large anchor") << HudSurfaceTheme::Auto << true << 300 << 1.4 << true << 300 << 1.0;
        // The scale is limited from above only: 1.4 drops to 1.0 in the row before, 0.5 is left
        // alone and nothing is saved.
        QTest::newRow("small anchor stays") << HudSurfaceTheme::Dark << true << 350 << 0.5 << false << 350 << 0.5;
    }

    void firstLaunchAdjustsAnOldRecord()
    {
        QFETCH(HudSurfaceTheme, theme);
        QFETCH(bool, hover);
        QFETCH(int, delay);
        QFETCH(double, scale);
        QFETCH(bool, saves);
        ConfigStore store;
        HudConfig old;
        old.surfaceTheme = theme;
        old.showMenuOnHover = hover;
        old.menuTriggerDelayMs = delay;
        old.micScale = scale;
        store.config().hudConfig = old;
        // A spy records only what is emitted after it is made, so it has to exist before
        // ensureOnce runs.
        QSignalSpy posted(&NotificationCenter::shared(), &NotificationCenter::posted);
        QCOMPARE(HudUXDefaults::ensureOnce(store, UserDefaults::shared()), saves);
        QCOMPARE(posted.count(), saves ? 1 : 0);
        const HudConfig &now = store.config().hudConfig;
        QCOMPARE(now.surfaceTheme, HudSurfaceTheme::Dark);
        QVERIFY(now.showMenuOnHover);
        QTEST(now.menuTriggerDelayMs, "expectedDelay");
        QTEST(now.micScale, "expectedScale");
    }

    void laterChoicesAreKept()
    {
        {
            ConfigStore store;
            HudUXDefaults::ensureOnce(store, UserDefaults::shared());
            // The user then picks a light, larger HUD that opens on click only.
            HudConfig chosen = store.config().hudConfig;
            chosen.surfaceTheme = HudSurfaceTheme::Light;
            chosen.showMenuOnHover = false;
            chosen.menuTriggerDelayMs = 1200;
            chosen.micScale = 1.4;
            store.saveHudConfig(chosen);
            UserDefaults::shared().sync();
        }
        for (int launch = 0; launch < 2; ++launch) {
            ConfigStore store;
            // False is expected although a light theme, hover off or a 1.4 scale would be adjusted
            // on a first launch: having run once decides, not the values.
            QVERIFY(!HudUXDefaults::ensureOnce(store, UserDefaults::shared()));
            QCOMPARE(store.config().hudConfig.surfaceTheme, HudSurfaceTheme::Light);
            QCOMPARE(store.config().hudConfig.showMenuOnHover, false);
            QCOMPARE(store.config().hudConfig.menuTriggerDelayMs, 1200);
            QCOMPARE(store.config().hudConfig.micScale, 1.4);
        }
    }

private:
    std::unique_ptr<test::TempHome> m_home;
};

MURMELA_TEST_GUILESS_MAIN(TestHudUXDefaults)
#include "tst_huduxdefaults.moc"
