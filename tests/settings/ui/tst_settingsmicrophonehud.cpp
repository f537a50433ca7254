/*
 * Operates the HUD controls inside the tab and checks which settings actions run, with which
 * arguments and in which order. RecordedActions writes the callbacks into one list, so a single
 * comparison also catches a call too many. The last test goes the other way: the configuration
 * changes behind the tab and the switch has to follow.
 */
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QtTest>

#include "SettingsRig.h"
#include "dictation/hud/ui/HudSettingsView.h"
#include "settings/ui/SettingsMicrophoneHUDTab.h"
#include "support/TestMain.h"

using namespace murmela;

namespace {

// The settings actions, writing down every HUD call in order.
struct RecordedActions
{
    QStringList calls;
    SettingsActions actions;

    // The lambdas hold this object's address. The tab gets a copy of the actions, which still
    // writes into this list, so the object must outlive the tab and must not be copied or moved.
    RecordedActions()
    {
        actions.onHudConfigChange = [this](const HudConfig &) { calls.append(QStringLiteral("config")); };
        actions.onHudAnchorPresetChange
            = [this](HudAnchorPreset preset) { calls.append(QStringLiteral("preset ") + toRaw(preset)); };
        actions.onHudResetPosition = [this] { calls.append(QStringLiteral("reset")); };
        actions.onHudRevealForPositioning = [this] { calls.append(QStringLiteral("reveal")); };
        actions.onHudNudgePosition
            = [this](double dx, double dy) { calls.append(QStringLiteral("nudge %1,%2").arg(dx).arg(dy)); };
        actions.onShowRecordingHUDChange
            = [this](bool on) { calls.append(on ? QStringLiteral("show on") : QStringLiteral("show off")); };
    }
};

} // namespace

class TestSettingsMicrophoneHUD : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each of the screen's commands reaches its own settings action, the nudge by 16 points.
    void everyCommandReachesItsAction_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("nudge") << "nudge.arrow.right"
                               << QStringList {QStringLiteral("nudge 16,0"), QStringLiteral("config")};
        QTest::newRow("reset") << "resetPosition" << QStringList {QStringLiteral("reset"), QStringLiteral("config")};
        // Revealing and the switch come without a "config" call, unlike the nudge and the reset,
        // where it follows the action.
        QTest::newRow("reveal") << "showOnScreen" << QStringList {QStringLiteral("reveal")};
        // The switch starts out on, so the one click turns it off.
        QTest::newRow("switch") << "showRecordingHUD" << QStringList {QStringLiteral("show off")};
    }

    void everyCommandReachesItsAction()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, calls);
        test::SettingsRig rig;
        RecordedActions recorded;
        SettingsMicrophoneHUDTab tab(rig.context(recorded.actions));
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        tab.findChild<QAbstractButton *>(button)->click();
        QCOMPARE(recorded.calls, calls);
    }

    void aPickedPresetReachesItsAction()
    {
        test::SettingsRig rig;
        RecordedActions recorded;
        SettingsMicrophoneHUDTab tab(rig.context(recorded.actions));
        auto *box = tab.findChild<QComboBox *>(QStringLiteral("anchorPreset"));
        QVERIFY(box);
        box->setCurrentIndex(4);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so
        // the test emits it itself.
        Q_EMIT box->activated(4);
        // Here "config" comes before the action, the reverse of the nudge.
        QCOMPARE(recorded.calls, (QStringList {QStringLiteral("config"), QStringLiteral("preset custom")}));
    }

    // Coming back to the tab shows the switch as the configuration holds it now, calling nothing.
    void comingIntoViewReloadsTheConfiguration()
    {
        test::SettingsRig rig;
        rig.config->config().showRecordingHUD = false;
        RecordedActions recorded;
        SettingsMicrophoneHUDTab tab(rig.context(recorded.actions));
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        auto *show = tab.findChild<QCheckBox *>(QStringLiteral("showRecordingHUD"));
        QVERIFY(show && !show->isChecked());
        // Written straight into the store; hiding the tab and showing it again is what makes it
        // read the new value.
        rig.config->config().showRecordingHUD = true;
        tab.hide();
        tab.show();
        QVERIFY(show->isChecked());
        QVERIFY(tab.screen()->showRecordingHUD());
        // Setting the switch from code must not come back as a "show on" call.
        QVERIFY(recorded.calls.isEmpty());
    }
};

MURMELA_TEST_MAIN(TestSettingsMicrophoneHUD)
#include "tst_settingsmicrophonehud.moc"
