/*
 * Changes three controls of the clipboard section and checks that each change reaches both the
 * stored configuration and the running capture. The section knows only the actions it is given;
 * these write to the store and call the restart effect, which the test replaces with a recorder.
 */
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>

#include "app/clipboard/ClipboardInstall.h"
#include "app/settings/SettingsCallbacks.h"
#include "clipboard/settings/ClipboardSettingsSection.h"
#include "foundation/config/ConfigStore.h"
#include "settings/SettingsActions.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;

// The settings window's clipboard section writes the configuration the capture reads.
class TestClipboardSettingsInstall : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aChangeIsStoredAndApplied()
    {
        test::TempHome home;
        ConfigStore store;
        store.persist();
        QStringList applied;
        SettingsEffects effects;
        // Must be set before the effects are moved into the callbacks. Each call becomes one text
        // of switch, limit and days, such as "1 1000 30".
        effects.restartClipboard = [&applied](bool enabled, qint64 maxItems, int days) {
            applied.append(u"%1 %2 %3"_qs.arg(enabled ? 1 : 0).arg(maxItems).arg(days));
        };
        const SettingsActions actions = SettingsCallbacks::make(store, std::move(effects));
        std::unique_ptr<QWidget> widget(createClipboardSettingsSection(actions, store.config()));
        auto *section = qobject_cast<ClipboardSettingsSection *>(widget.get());
        QVERIFY(section);
        QVERIFY(section->enabledSwitch()->isChecked());

        section->maxItemsPicker()->setCurrentIndex(section->maxItemsPicker()->findData(1000));
        section->enabledSwitch()->click();
        section->retentionPicker()->setCurrentIndex(0);

        // A second store reads what was written to disk, so a change held only in memory would
        // fail here.
        const ConfigStore reread;
        QCOMPARE(reread.config().clipboardMaxItems, qint64(1000));
        QVERIFY(!reread.config().clipboardEnabled);
        QVERIFY(reread.config().clipboardExcludePasswordManagers);
        QCOMPARE(reread.config().clipboardRetention, HistoryRetention::Days7);
        // One restart per change, each with the full settings of that moment: first the limit,
        // then the switch, then 30 days down to 7.
        QCOMPARE(applied, QStringList({u"1 1000 30"_qs, u"0 1000 30"_qs, u"0 1000 7"_qs}));
    }
};

MURMELA_TEST_MAIN(TestClipboardSettingsInstall)
#include "tst_clipboardsettingsinstall.moc"
