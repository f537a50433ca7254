/*
 * Drives AppearanceStore through its inputs, a fake desktop's dark flag, an attached ConfigStore
 * and direct theme choices, and checks the palette, texture and signals that result. themeChanged
 * reports a new theme value, while appearanceChanged also fires when only the desktop switched or
 * the configuration was reloaded. Where a test asks what was saved, it constructs a second
 * ConfigStore and reads the theme from that, so the in-memory state of the first cannot hide a
 * missing write.
 */
#include <QSignalSpy>
#include <QTest>

#include "foundation/appearance/AppearanceStore.h"
#include "foundation/config/ConfigStore.h"
#include "support/FakeSystemAppearance.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

class TestAppearanceStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs init() before and cleanup() after each test function, so each one gets its own
    // TempHome.
    void init() { m_home = std::make_unique<test::TempHome>(); }
    void cleanup() { m_home.reset(); }

    // The starting theme is Light, not System, so a dark desktop is recorded but does not affect
    // the palette.
    void startsLightWhateverTheDesktop()
    {
        test::FakeSystemAppearance desktop(true);
        AppearanceStore store;
        store.setSystemAppearance(&desktop);
        QCOMPARE(store.theme(), UiTheme::Light);
        QVERIFY(store.palette() == AppearancePalette::light());
        QVERIFY(store.systemIsDark());
        QVERIFY(!store.configStore());
    }

    void systemThemeFollowsTheDesktopWithoutTouchingTheConfiguration()
    {
        ConfigStore config;
        config.config().uiTheme = UiTheme::System;
        config.persist();
        test::FakeSystemAppearance desktop(true);
        AppearanceStore store;
        store.setSystemAppearance(&desktop);
        store.attach(config);
        // The store keeps the address of the caller's object, so the configuration has to stay
        // alive while it is attached.
        QCOMPARE(store.configStore(), &config);
        QVERIFY(store.palette() == AppearancePalette::dark());
        QCOMPARE(store.texture(), UiTexture::None);

        // The spies start after attach(), so they count only the desktop switch.
        QSignalSpy themes(&store, &AppearanceStore::themeChanged);
        QSignalSpy announced(&store, &AppearanceStore::appearanceChanged);
        desktop.setDark(false);
        QVERIFY(store.palette() == AppearancePalette::light());
        QCOMPARE(store.texture(), UiTexture::Subtle);
        QCOMPARE(store.theme(), UiTheme::System);
        // The theme is still System; only what it resolves to has changed. Hence no themeChanged
        // but one appearanceChanged.
        QCOMPARE(themes.count(), 0);
        QCOMPARE(announced.count(), 1);
        QCOMPARE(ConfigStore().config().uiTheme, UiTheme::System);
    }

    void desktopSwitchStillAnnouncesForFixedThemes()
    {
        test::FakeSystemAppearance desktop(false);
        AppearanceStore store;
        store.setSystemAppearance(&desktop);
        store.apply(UiTheme::Paper);
        QSignalSpy announced(&store, &AppearanceStore::appearanceChanged);
        desktop.setDark(true);
        // Paper looks the same on both desktops, yet the switch is announced, so a listener cannot
        // take the signal as proof of a new palette.
        QCOMPARE(announced.count(), 1);
        QVERIFY(store.palette() == AppearancePalette::paper());
        QCOMPARE(store.texture(), UiTexture::Paper);
    }

    void reloadFromConfigAssignsOnlyAChangedTheme()
    {
        AppearanceStore store;
        QSignalSpy themes(&store, &AppearanceStore::themeChanged);
        QSignalSpy announced(&store, &AppearanceStore::appearanceChanged);
        // Without a configuration the theme stays, and the palette is still announced.
        store.reloadFromConfig();
        QCOMPARE(store.theme(), UiTheme::Light);
        QCOMPARE(themes.count(), 0);
        QCOMPARE(announced.count(), 1);

        ConfigStore config;
        store.attach(config);
        // Drops whatever attach() itself may have signalled, so the next counts belong to the
        // reload alone.
        themes.clear();
        announced.clear();
        store.reloadFromConfig();
        QCOMPARE(themes.count(), 0);
        QCOMPARE(announced.count(), 1);

        // A pulled preference with a padded, capitalised "Slate".
        config.config().uiTheme = UiThemes::normalize(u" Slate "_s);
        config.persist();
        store.reloadFromConfig();
        // The name "slate" normalizes to Medium, not to the Slate value; both resolve to the slate
        // palette.
        QCOMPARE(store.theme(), UiTheme::Medium);
        QCOMPARE(themes.count(), 1);
        QVERIFY(store.palette() == AppearancePalette::slate());
    }

    void chromeChoicePersistsOnlyWithAConfiguration()
    {
        AppearanceStore store;
        store.chooseAndPersist(UiTheme::Stone);
        QVERIFY(store.palette() == AppearancePalette::stone());
        // Nothing was saved, so a new ConfigStore still reports its default, Light.
        QCOMPARE(ConfigStore().config().uiTheme, UiTheme::Light);

        ConfigStore config;
        store.attach(config);
        // Attaching lets the configuration win over the Stone chosen earlier.
        QCOMPARE(store.theme(), UiTheme::Light);
        store.chooseAndPersist(UiTheme::Dark);
        QCOMPARE(config.config().uiTheme, UiTheme::Dark);
        QCOMPARE(ConfigStore().config().uiTheme, UiTheme::Dark);
        QVERIFY(store.palette() == AppearancePalette::dark());

        // apply() is the settings path: the application has already persisted.
        store.apply(UiTheme::Medium);
        // The store now shows Medium while the file keeps Dark: apply() does not write.
        QCOMPARE(ConfigStore().config().uiTheme, UiTheme::Dark);
    }

    void aReleasedDesktopSourceReadsAsLight()
    {
        AppearanceStore store;
        store.apply(UiTheme::System);
        {
            // Declared after the store on purpose: it dies at the end of this block while the
            // store lives on.
            test::FakeSystemAppearance desktop(true);
            store.setSystemAppearance(&desktop);
            QVERIFY(store.palette() == AppearancePalette::dark());
        }
        QVERIFY(!store.systemIsDark());
        // Resolves the palette again now that the source is gone; the palette is not checked
        // before this call.
        store.reloadFromConfig();
        QVERIFY(store.palette() == AppearancePalette::light());
    }

private:
    // Held by pointer so that it can be replaced between tests, since one test object serves all
    // of them.
    std::unique_ptr<test::TempHome> m_home;
};

MURMELA_TEST_GUILESS_MAIN(TestAppearanceStore)
#include "tst_appearancestore.moc"
