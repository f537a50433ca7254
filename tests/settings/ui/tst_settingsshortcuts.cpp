#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "SettingsRig.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/HotkeyRecorderView.h"
#include "settings/ui/SettingsShortcutRules.h"
#include "settings/ui/SettingsShortcutsTab.h"
#include "support/TestMain.h"

using namespace murmela;

Q_DECLARE_METATYPE(HotkeyBinding)

namespace {

const HotkeyBinding kControlOptionN {
    HotkeyHoldKind::Chord, 45, HotkeyModifier::Control | HotkeyModifier::Option, HotkeyTrigger::Hold};
const HotkeyBinding kControlSpace = HotkeyBinding::fromLegacy(HotkeyMode::ControlSpace);

QString conflictText(const HotkeyBinding &binding)
{
    return AppLanguageStore::fillPlaceholders(
        AppLanguageStore::shared().t(u"settings.shortcuts.conflict"), {binding.displayName()});
}

HotkeyBinding tap(HotkeyBinding binding)
{
    binding.trigger = HotkeyTrigger::Tap;
    return binding;
}

} // namespace

class TestSettingsShortcuts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The six are checked among themselves: the trigger plays no part, the first holder in the
    // fixed order is named, and a recorder never refuses the key it has.
    void conflicts_data()
    {
        QTest::addColumn<int>("own");
        QTest::addColumn<HotkeyBinding>("candidate");
        QTest::addColumn<int>("holder"); // -1: free
        // Voice note is Ctrl+Alt+N held; the cancel key is set to the same keys as tap below.
        QTest::newRow("only the trigger differs")
            << int(SettingsHotkey::PasteLast) << tap(kControlOptionN) << int(SettingsHotkey::VoiceNote);
        QTest::newRow("the first of two holders")
            << int(SettingsHotkey::Dictation) << kControlOptionN << int(SettingsHotkey::VoiceNote);
        QTest::newRow("hands-free, switched off, still holds its key")
            << int(SettingsHotkey::Cancel) << AppConfig::defaultHandsFreeHotkey() << int(SettingsHotkey::HandsFree);
        QTest::newRow("its own key") << int(SettingsHotkey::PasteLast) << AppConfig::defaultPasteLastHotkey() << -1;
        QTest::newRow("a free key") << int(SettingsHotkey::Dictation) << kControlSpace << -1;
    }

    void conflicts()
    {
        QFETCH(int, own);
        QFETCH(HotkeyBinding, candidate);
        QFETCH(int, holder);
        AppConfig config;
        config.handsFreeEnabled = false;
        config.voiceNoteHotkey = kControlOptionN;
        config.cancelHotkey = tap(kControlOptionN);
        QList<HotkeyBinding> current;
        for (SettingsHotkey each : SettingsShortcutRules::order())
            current.append(SettingsShortcutRules::configured(config, each));
        const auto refusal = SettingsShortcutRules::conflict(current, SettingsHotkey(own), candidate);
        if (holder < 0)
            QCOMPARE(refusal, std::nullopt);
        else
            QCOMPARE(refusal, conflictText(current.at(holder)));
    }

    // A recorder's reset and a preset go through the same check as a recorded key: refused, the
    // configuration and the callbacks untouched.
    void resetAndPresetsAreRefusedWhenTheKeyIsHeld()
    {
        test::SettingsRig rig;
        AppConfig &config = rig.config->config();
        config.dictationHotkey = HotkeyBinding::fromLegacy(HotkeyMode::Fn);
        config.pasteLastHotkey = AppConfig::defaultVoiceNoteHotkey();
        config.voiceNoteHotkey = kControlSpace;
        int changes = 0;
        SettingsActions actions;
        actions.onHotkeyChange = [&changes](const HotkeyBinding &) { ++changes; };
        actions.onVoiceNoteHotkeyChange = [&changes](const HotkeyBinding &) { ++changes; };
        std::unique_ptr<QWidget> tab(new SettingsShortcutsTab(rig.context(actions)));
        const auto recorders = tab->findChildren<HotkeyRecorderView *>();
        QCOMPARE(recorders.size(), 6);

        // The voice note's default is paste-last's key now.
        HotkeyRecorderView *voiceNote = recorders.at(int(SettingsHotkey::VoiceNote));
        voiceNote->resetButton()->click();
        QCOMPARE(voiceNote->binding(), kControlSpace);
        QCOMPARE(voiceNote->validationMessage(), conflictText(AppConfig::defaultVoiceNoteHotkey()));

        // The Control+Space preset is the voice note's key.
        QAbstractButton *controlSpace = nullptr;
        for (QAbstractButton *row :
            tab->findChild<QWidget *>(QStringLiteral("presets"))->findChildren<QAbstractButton *>())
            if (row->accessibleName() == kControlSpace.displayName())
                controlSpace = row;
        QVERIFY(controlSpace);
        controlSpace->click();
        test::settle();
        auto *refusal = tab->findChild<QLabel *>(QStringLiteral("presetRefusal"));
        QVERIFY(refusal);
        QCOMPARE(refusal->text(), conflictText(kControlSpace));
        QCOMPARE(recorders.at(int(SettingsHotkey::Dictation))->binding(), HotkeyBinding::fromLegacy(HotkeyMode::Fn));
        QCOMPARE(changes, 0);

        // A free preset is taken, reported once and marked.
        for (QAbstractButton *row :
            tab->findChild<QWidget *>(QStringLiteral("presets"))->findChildren<QAbstractButton *>())
            if (row->accessibleName() == HotkeyBinding::fromLegacy(HotkeyMode::RightOption).displayName())
                row->click();
        test::settle();
        QCOMPARE(changes, 1);
        QCOMPARE(recorders.at(int(SettingsHotkey::Dictation))->binding(),
            HotkeyBinding::fromLegacy(HotkeyMode::RightOption));
        QVERIFY(!tab->findChild<QLabel *>(QStringLiteral("presetRefusal")));
    }

    // Without a dictation hotkey the old right-Option mode is shown, in the recorder, in the hint
    // and as the checked preset.
    void theOldRightOptionModeIsShown()
    {
        test::SettingsRig rig;
        rig.config->config().dictationHotkey.reset();
        rig.config->config().hotkey = HotkeyMode::RightOption;
        std::unique_ptr<QWidget> tab(new SettingsShortcutsTab(rig.context()));
        const HotkeyBinding rightOption = HotkeyBinding::fromLegacy(HotkeyMode::RightOption);
        QCOMPARE(tab->findChildren<HotkeyRecorderView *>().at(0)->binding(), rightOption);
        QStringList checked;
        for (QAbstractButton *row :
            tab->findChild<QWidget *>(QStringLiteral("presets"))->findChildren<QAbstractButton *>())
            if (row->isChecked())
                checked.append(row->accessibleName());
        QCOMPARE(checked, QStringList {rightOption.displayName()});
        QVERIFY(tab->findChild<QLabel *>(QStringLiteral("hotkeyHint"))->text().contains(rightOption.displayName()));
    }

    // A screen reader hears the presets as radio buttons, the checked one checked, and the hint as
    // the words it shows, without its Markdown.
    void presetsAreRadioButtonsAndTheHintReadsAsShown()
    {
        test::SettingsRig rig;
        rig.config->config().dictationHotkey = HotkeyBinding::fromLegacy(HotkeyMode::ControlSpace);
        std::unique_ptr<QWidget> tab(new SettingsShortcutsTab(rig.context()));
        const QList<QAbstractButton *> rows
            = tab->findChild<QWidget *>(QStringLiteral("presets"))->findChildren<QAbstractButton *>();
        QCOMPARE(rows.size(), 3);
        for (QAbstractButton *row : rows) {
            QAccessibleInterface *told = QAccessible::queryAccessibleInterface(row);
            QVERIFY(told);
            QCOMPARE(told->role(), QAccessible::RadioButton);
            QCOMPARE(told->state().checked, row->isChecked());
            QCOMPARE(told->text(QAccessible::Name), row->accessibleName());
        }
        const auto *hint = tab->findChild<QLabel *>(QStringLiteral("hotkeyHint"));
        QVERIFY(hint->text().contains(QLatin1String("**")));
        QVERIFY(!hint->accessibleName().isEmpty());
        QVERIFY(!hint->accessibleName().contains(u'*'));
    }
};

MURMELA_TEST_MAIN(TestSettingsShortcuts)
#include "tst_settingsshortcuts.moc"
