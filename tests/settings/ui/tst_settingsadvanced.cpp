/*
 * Checks what the advanced tab shows for a given update state and for the stored feedback
 * settings. The state comes in through the updateState callback, so a plain struct takes the place
 * of a real checker; checkForUpdatesNow changes that struct, and the tab reads it again
 * afterwards. The status text belongs to a check started from the tab, which is why the first
 * update test expects no status label and the second one does.
 */
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "SettingsRig.h"
#include "dictation/session/AudioFeedback.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "settings/ui/SettingsAdvancedTab.h"
#include "support/TestMain.h"

using namespace murmela;

class TestSettingsAdvanced : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The update rows follow the checker: the download and release notes only with a version to
    // name, the below-minimum line whatever else holds.
    void updateRows_data()
    {
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("withVersion");
        QTest::addColumn<bool>("belowMin");
        // "buttons" is the expected outcome for both the download and the release notes; the three
        // columns before it are input.
        QTest::addColumn<bool>("buttons");
        QTest::newRow("nothing known") << false << false << false << false;
        QTest::newRow("an update") << true << true << false << true;
        QTest::newRow("an update without a version") << true << false << false << false;
        QTest::newRow("below the minimum") << false << false << true << false;
    }

    void updateRows()
    {
        QFETCH(bool, available);
        QFETCH(bool, withVersion);
        QFETCH(bool, belowMin);
        QFETCH(bool, buttons);
        test::SettingsRig rig;
        SettingsUpdateState state;
        state.isUpdateAvailable = available;
        state.isBelowMinSupported = belowMin;
        if (withVersion)
            state.latestVersion = QStringLiteral("2.0.0");
        SettingsServices services;
        // Captured by value, since the state no longer changes; the check test below captures by
        // reference so that the tab sees what the check found.
        services.updateState = [state] { return state; };
        SettingsAdvancedTab tab(rig.context({}, services));
        QCOMPARE(bool(tab.findChild<QPushButton *>(QStringLiteral("updateButton"))), buttons);
        QCOMPARE(bool(tab.findChild<QPushButton *>(QStringLiteral("releaseNotes"))), buttons);
        QCOMPARE(bool(tab.findChild<QLabel *>(QStringLiteral("belowMin"))), belowMin);
        QVERIFY(!tab.findChild<QLabel *>(QStringLiteral("updateStatus")));
    }

    // After a check from the tab: the banner, "up to date", or, when the service did not answer,
    // the failure and never "up to date".
    void theStatusAfterACheck_data()
    {
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("status");
        // The banner takes two values. The check below sets the version alone, so the second is
        // expected as "0".
        QTest::newRow("newer") << true << false
                               << AppLanguageStore::fillPlaceholders(AppLanguageStore::shared().t(u"main.updateBanner"),
                                      {QStringLiteral("2.0.0"), QStringLiteral("0")});
        QTest::newRow("current") << false << false << AppLanguageStore::shared().t(u"settings.advanced.upToDate");
        // Differs from "current" in the failed flag alone, so that flag decides between the two
        // texts.
        QTest::newRow("unreachable") << false << true << AppLanguageStore::shared().t(u"settings.advanced.checkFailed");
    }

    void theStatusAfterACheck()
    {
        QFETCH(bool, available);
        QFETCH(bool, failed);
        QFETCH(QString, status);
        test::SettingsRig rig;
        SettingsUpdateState state;
        SettingsServices services;
        services.updateState = [&state] { return state; };
        int checks = 0;
        // The body never waits, but co_return makes it the coroutine that Task<void> requires. The
        // locals it changes are declared before the tab and so outlive it.
        services.checkForUpdatesNow = [&]() -> QCoro::Task<void> {
            ++checks;
            state.isUpdateAvailable = available;
            if (available)
                state.latestVersion = QStringLiteral("2.0.0");
            state.lastCheckFailed = failed;
            co_return;
        };
        SettingsAdvancedTab tab(rig.context({}, services));
        // In place before the check starts, so a check that finishes at once is counted too.
        QSignalSpy finished(&tab, &SettingsAdvancedTab::updateCheckFinished);
        tab.checkForUpdates();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(checks, 1);
        QCOMPARE(tab.updateStatus(), status);
        test::settle();
        QCOMPARE(tab.findChild<QLabel *>(QStringLiteral("updateStatus"))->text(), status);
    }

    // Nothing stored: voice off, haptic and sound on; a stored value that is no Bool reads on.
    void feedbackDefaults()
    {
        test::SettingsRig rig;
        UserDefaults::shared().setValue(QString::fromLatin1(AudioFeedback::kSoundFeedbackKey), QStringLiteral("no"));
        SettingsAdvancedTab tab(rig.context());
        QStringList switches;
        for (QCheckBox *box : tab.findChildren<QCheckBox *>())
            switches.append(box->isChecked() ? QStringLiteral("on") : QStringLiteral("off"));
        // The switches come in the order voice, haptic, sound, which is why index 1 below is the
        // haptic one.
        QCOMPARE(switches, (QStringList {QStringLiteral("off"), QStringLiteral("on"), QStringLiteral("on")}));
        tab.findChildren<QCheckBox *>().at(1)->click();
        QCOMPARE(UserDefaults::shared().value(QString::fromLatin1(AudioFeedback::kHapticFeedbackKey)), QVariant(false));
        QVERIFY(!AudioFeedback::hapticEnabled());
    }
};

MURMELA_TEST_MAIN(TestSettingsAdvanced)
#include "tst_settingsadvanced.moc"
