/*
 * Checks the settings window as the application opens it: which tab it shows, what its callbacks
 * do once the delegate is gone, and how the cloud sync switches of the privacy tab move together.
 * The first two tests work through the delegate's own calls; the third builds the privacy tab by
 * itself on the delegate's stores with an empty set of effects. Views are replaced while the event
 * loop runs, so the tests poll, and hold a QPointer to see an old view go.
 */
#include <QCheckBox>
#include <QGroupBox>
#include <QListWidget>
#include <QtTest>

#include "app/AppDelegate.h"
#include "app/settings/SettingsCallbacks.h"
#include "app/shell/WindowSlots.h"
#include "base/Paths.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/config/ConfigStore.h"
#include "settings/ui/SettingsPrivacyTab.h"
#include "settings/ui/SettingsWindowView.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;

namespace {

// Looks the view up anew at each call, since another opening or a change of language replaces it
// and a kept pointer would dangle. Null while the window has no root view or the root holds no
// settings view.
SettingsWindowView *shownView(AppDelegate &app)
{
    QWidget *root = app.windows().rootView(WindowSlot::Settings);
    return root ? root->findChild<SettingsWindowView *>() : nullptr;
}

// Compares with the text of the key in the language set now, so the tab must have been built in
// that same language. Null when no box carries the text.
QCheckBox *switchLabelled(QWidget &tab, QStringView key)
{
    for (QCheckBox *box : tab.findChildren<QCheckBox *>())
        if (box->text() == AppLanguageStore::shared().t(key))
            return box;
    return nullptr;
}

} // namespace

class TestSettingsOpening : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The language belongs to the whole process; without this the German set by the first test
    // would reach the next ones.
    void cleanup() { AppLanguageStore::shared().setLanguage(AppLanguage::En, false); }

    // Each opening shows the tab asked for, also over another; none asked for is General, and a
    // change of language builds a visible window again on General.
    void eachOpeningShowsTheTabAskedFor()
    {
        test::TempHome home;
        AppDelegate app({});
        app.showSettings(SettingsTab::Style);
        QTRY_VERIFY(shownView(app));
        QCOMPARE(shownView(app)->selection(), SettingsTab::Style);
        // The QPointer turns null when the view is deleted, which shows that opening another tab
        // builds a new view and does not merely switch the old one.
        QPointer<SettingsWindowView> first = shownView(app);
        app.showSettings(SettingsTab::Account);
        QTRY_VERIFY(!first);
        QCOMPARE(shownView(app)->selection(), SettingsTab::Account);
        app.showSettings();
        QCOMPARE(shownView(app)->selection(), SettingsTab::General);

        // Privacy is chosen by hand so that a rebuild which kept the selection could be told from
        // one that goes back to General.
        shownView(app)->select(SettingsTab::Privacy);
        QPointer<SettingsWindowView> before = shownView(app);
        app.setUILanguage(AppLanguage::De);
        QTRY_VERIFY(!before);
        QTRY_VERIFY(shownView(app));
        QCOMPARE(shownView(app)->selection(), SettingsTab::General);
        QCOMPARE(shownView(app)->sidebar()->item(0)->text(), QStringLiteral("Allgemein"));
        app.windows().window(WindowSlot::Settings)->close();
    }

    // A callback kept past its delegate does nothing.
    void aCallbackAfterTheDelegateIsGoneDoesNothing()
    {
        test::TempHome home;
        // Declared outside the block, so the actions outlive the delegate and the configuration
        // store they were made for.
        SettingsActions actions;
        {
            AppDelegate app({});
            app.configStore().persist();
            actions = app.makeSettingsActions();
        }
        QFile file(Paths::dataDir() + QStringLiteral("/config.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        actions.onEngineModeChange(EngineMode::Cloud);
        actions.onCloudSyncEnabledChange(true);
        actions.onHudNudgePosition(16, 0);
        actions.onSignOut();
        file.seek(0);
        QCOMPARE(file.readAll(), written);
    }

    // The master switch and the two opt-ins follow one another at once in the Privacy tab.
    void theMasterSwitchAndTheOptInsFollowOneAnother()
    {
        test::TempHome home;
        AppDelegate app({});
        // Signed in against a port that refuses: the profile load fails, the session stands.
        test::runTask(app.authStore().completeSignIn(QStringLiteral("http://127.0.0.1:9/v1"), QStringLiteral("a"),
            QStringLiteral("r"), QStringLiteral("me@example.org"), QStringLiteral("test")));
        QTRY_VERIFY(app.authStore().isLoggedIn());
        // With no effects given, a click can only store its change, and the switches have to
        // follow the configuration alone.
        SettingsEffects none;
        SettingsContext context;
        context.configStore = &app.configStore();
        context.authStore = &app.authStore();
        context.actions = SettingsCallbacks::make(app.configStore(), std::move(none));
        SettingsPrivacyTab tab(context);
        QCoreApplication::processEvents();
        switchLabelled(tab, u"settings.privacy.cloudSyncMaster")->click();
        QCoreApplication::processEvents();
        QVERIFY(switchLabelled(tab, u"settings.privacy.optIn.history")->isChecked());
        QVERIFY(switchLabelled(tab, u"settings.privacy.optIn.notes")->isChecked());
        // Taking the notes out of the cloud pulls the master switch down with it, while the
        // history opt-in, switched on by the first click, keeps its state.
        switchLabelled(tab, u"settings.privacy.optIn.notes")->click();
        QCoreApplication::processEvents();
        QVERIFY(!switchLabelled(tab, u"settings.privacy.cloudSyncMaster")->isChecked());
        QVERIFY(switchLabelled(tab, u"settings.privacy.optIn.history")->isChecked());
    }
};

MURMELA_TEST_MAIN(TestSettingsOpening)
#include "tst_settingsopening.moc"
