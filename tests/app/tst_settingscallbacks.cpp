/*
 * Checks that the callbacks made by SettingsCallbacks::make write a changed setting to the
 * configuration file and then trigger the right effects in the right order. A table row prepares a
 * configuration, performs one action and says what must be stored and which effects must have run;
 * one test function works through the rows with effects that only note that they were called. Two
 * more tests cover a setter that takes the change over and a button that goes straight to its
 * effect. Each run makes its TempHome before its ConfigStore, so the file read back is its own.
 */
#include <QtTest>

#include "app/settings/SettingsCallbacks.h"
#include "base/Paths.h"
#include "foundation/config/ConfigFileWriter.h"
#include "foundation/config/ConfigStore.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;

namespace {

// A chord that is none of the three old modes.
const HotkeyBinding kChord {HotkeyHoldKind::Chord, 2, 0x100000, HotkeyTrigger::Hold};

// Gives the raw bytes of config.json, or an empty array when it cannot be opened. Comparing bytes
// also catches a rewrite that touches only fields a test does not name.
QByteArray configFile()
{
    // The writes asked for so far have landed.
    ConfigFileWriter::wait(ConfigFileWriter::kQuitWaitMs);
    QFile file(Paths::dataDir() + QStringLiteral("/config.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every effect records its name (with its arguments where it has some).
SettingsEffects recording(QStringList &applied)
{
    // The setter effects, such as setPrivacyMode, stay empty here, which leaves storing and
    // applying to the callbacks; aSetterTakesOverItsChange fills one in. The effects keep a
    // reference to `applied`, so the list must outlive them and whatever actions are made from
    // them.
    SettingsEffects fx;
    // The inner function copies only the pointer to the name, so pass string literals, which live
    // as long as the program.
    const auto named
        = [&applied](const char *name) { return [&applied, name] { applied.append(QString::fromLatin1(name)); }; };
    fx.refreshRuntime = named("refreshRuntime");
    fx.rebuildMenu = named("rebuildMenu");
    fx.restartActionShortcuts = named("restartActionShortcuts");
    // Of the binding only the key code is noted: kChord has key code 2, so its row expects
    // restartVoiceNoteHotkey(2).
    fx.restartVoiceNoteHotkey = [&applied](const HotkeyBinding &binding) {
        applied.append(QStringLiteral("restartVoiceNoteHotkey(%1)").arg(binding.keyCode));
    };
    fx.pushPreferences = named("push");
    fx.syncNow = named("sync");
    fx.applyTheme = [&applied](UiTheme theme) { applied.append(QStringLiteral("applyTheme(%1)").arg(toRaw(theme))); };
    fx.applyHistoryRetention
        = [&applied](int days) { applied.append(QStringLiteral("applyHistoryRetention(%1)").arg(days)); };
    // The arguments are joined by commas without a space, because the expected text of a row is
    // split at its spaces: "restartClipboard(false,50,7)" has to stay one entry.
    fx.restartClipboard = [&applied](bool enabled, qint64 maxItems, int days) {
        applied.append(QStringLiteral("restartClipboard(%1,%2,%3)")
                           .arg(enabled ? QStringLiteral("true") : QStringLiteral("false"))
                           .arg(maxItems)
                           .arg(days));
    };
    fx.refreshHUDIdleMode = named("refreshHUDIdleMode");
    fx.applyHudConfig = [&applied](const HudConfig &) { applied.append(QStringLiteral("applyHudConfig")); };
    fx.enableHUD = named("enableHUD");
    fx.revealHudForPositioning = named("revealHud");
    fx.nudgeHud
        = [&applied](double dx, double dy) { applied.append(QStringLiteral("nudgeHud(%1,%2)").arg(dx).arg(dy)); };
    return fx;
}

// One row of the table. `before` may be empty, and the action then starts from the default
// configuration; `act` is called unchecked and must be set.
struct Case
{
    const char *name;
    std::function<void(AppConfig &)> before;
    std::function<void(const SettingsActions &)> act;
    // Holds for the configuration read back from the file; none: the file is not written.
    std::function<bool(const AppConfig &)> stored;
    // The effects in order, separated by spaces.
    const char *applied;
};

// The table is a static of the function, built at the first call and never changed, so an index
// handed out by the _data function names the same row in the test function.
const std::vector<Case> &cases()
{
    static const std::vector<Case> table {
        {"dictation hotkey of an old mode rewrites the mode", {},
            [](const SettingsActions &a) { a.onHotkeyChange(HotkeyBinding::fromLegacy(HotkeyMode::ControlSpace)); },
            [](const AppConfig &c) {
                // A binding that has an old equivalent is stored twice, as the binding and as the
                // mode. kChord in the next row has none, so there the mode set by `before` has to
                // survive beside the new binding.
                return c.dictationHotkey == HotkeyBinding::fromLegacy(HotkeyMode::ControlSpace)
                    && c.hotkey == HotkeyMode::ControlSpace;
            },
            "refreshRuntime rebuildMenu"},
        {"dictation hotkey of no old mode keeps the mode", [](AppConfig &c) { c.hotkey = HotkeyMode::RightOption; },
            [](const SettingsActions &a) { a.onHotkeyChange(kChord); },
            [](const AppConfig &c) { return c.dictationHotkey == kChord && c.hotkey == HotkeyMode::RightOption; },
            "refreshRuntime rebuildMenu"},
        {"hands-free switch", {}, [](const SettingsActions &a) { a.onHandsFreeEnabledChange(true); },
            [](const AppConfig &c) { return c.handsFreeEnabled; }, "restartActionShortcuts rebuildMenu"},
        {"paste-last hotkey", {}, [](const SettingsActions &a) { a.onPasteLastHotkeyChange(kChord); },
            [](const AppConfig &c) { return c.pasteLastHotkey == kChord; }, "restartActionShortcuts"},
        {"cancel hotkey applies nothing", {}, [](const SettingsActions &a) { a.onCancelHotkeyChange(kChord); },
            [](const AppConfig &c) { return c.cancelHotkey == kChord; }, ""},
        {"voice-note hotkey restarts the notes hotkeys", {},
            [](const SettingsActions &a) { a.onVoiceNoteHotkeyChange(kChord); },
            [](const AppConfig &c) { return c.voiceNoteHotkey == kChord; }, "restartVoiceNoteHotkey(2)"},
        {"engine", {}, [](const SettingsActions &a) { a.onEngineModeChange(EngineMode::Cloud); },
            [](const AppConfig &c) { return c.engineMode == EngineMode::Cloud; }, "rebuildMenu"},
        {"theme", {}, [](const SettingsActions &a) { a.onUiThemeChange(UiTheme::Dark); },
            [](const AppConfig &c) { return c.uiTheme == UiTheme::Dark; }, "applyTheme(dark) push"},
        {"polish mode", {}, [](const SettingsActions &a) { a.onPolishModeChange(PolishMode::Email); },
            [](const AppConfig &c) { return c.polishMode == PolishMode::Email; }, "push"},
        {"dictation languages without a setter", {},
            [](const SettingsActions &a) {
                // recording() gives no setter for the languages, so the callback has to store the
                // list itself before it pushes.
                DictationLanguagePreferences languages;
                languages.languages = QStringList {QStringLiteral("de")};
                a.onDictationLanguagesChange(languages);
            },
            [](const AppConfig &c) { return c.dictationLanguages.languages == QStringList {QStringLiteral("de")}; },
            "push"},
        {"history kept forever trims with 0 days", {},
            [](const SettingsActions &a) { a.onHistoryRetentionChange(HistoryRetention::Forever); },
            [](const AppConfig &c) { return c.historyRetention == HistoryRetention::Forever; },
            "applyHistoryRetention(0) push"},
        {"clipboard history off", {},
            [](const SettingsActions &a) { a.onClipboardSettingsChange(false, false, HistoryRetention::Days7, 50); },
            [](const AppConfig &c) {
                // The four arguments land in four fields, but the effect hears of only three:
                // enabled as false, the 50 items, and Days7 turned into 7 days. The password
                // manager switch is stored without being passed on.
                return !c.clipboardEnabled && !c.clipboardExcludePasswordManagers
                    && c.clipboardRetention == HistoryRetention::Days7 && c.clipboardMaxItems == 50;
            },
            "restartClipboard(false,50,7)"},
        {"notification categories apply nothing", {},
            [](const SettingsActions &a) {
                // One category is changed in an otherwise default record; the callback takes the
                // whole record, not a single switch.
                NotificationPreferences preferences;
                preferences.tips = false;
                a.onNotificationPreferencesChange(preferences);
            },
            [](const AppConfig &c) { return !c.notificationPreferences.tips; }, ""},
        {"paste method applies nothing", {},
            [](const SettingsActions &a) { a.onPasteMethodChange(PasteMethod::Clipboard); },
            [](const AppConfig &c) { return c.pasteMethod == PasteMethod::Clipboard; }, ""},
        {"HUD off", {}, [](const SettingsActions &a) { a.onShowRecordingHUDChange(false); },
            [](const AppConfig &c) { return !c.showRecordingHUD; }, "refreshHUDIdleMode restartActionShortcuts"},
        {"revealing a HUD that is off switches it on", [](AppConfig &c) { c.showRecordingHUD = false; },
            [](const SettingsActions &a) { a.onHudRevealForPositioning(); },
            [](const AppConfig &c) { return c.showRecordingHUD; }, "enableHUD refreshHUDIdleMode revealHud"},
        {"nudging a HUD that is off switches it on first", [](AppConfig &c) { c.showRecordingHUD = false; },
            [](const SettingsActions &a) { a.onHudNudgePosition(0, 16); },
            [](const AppConfig &c) { return c.showRecordingHUD; }, "enableHUD refreshHUDIdleMode nudgeHud(0,16)"},
        {"cloud sync off takes both opt-ins with it",
            [](AppConfig &c) {
                // All three start switched on, so each of the three checks after the action
                // depends on the callback having taken its field back.
                c.cloudSyncEnabled = c.cloudHistorySync = true;
                c.notesStorage = NotesStorage::CloudSync;
            },
            [](const SettingsActions &a) { a.onCloudSyncEnabledChange(false); },
            [](const AppConfig &c) {
                return !c.cloudSyncEnabled && !c.cloudHistorySync && c.notesStorage == NotesStorage::LocalOnly;
            },
            "rebuildMenu sync"},
        {"notes in the cloud turn cloud sync on and leave the history", {},
            [](const SettingsActions &a) { a.onNotesStorageChange(NotesStorage::CloudSync); },
            [](const AppConfig &c) {
                // From the defaults, choosing the cloud for the notes raises the master switch
                // with it, while cloudHistorySync has to stay false.
                return c.cloudSyncEnabled && !c.cloudHistorySync && c.notesStorage == NotesStorage::CloudSync;
            },
            "rebuildMenu sync"},
        {"the history opt-in alone", {}, [](const SettingsActions &a) { a.onCloudHistorySyncChange(true); },
            [](const AppConfig &c) { return c.cloudHistorySync && !c.cloudSyncEnabled; }, "rebuildMenu sync"},
        {"nudging a HUD that is on writes nothing", {}, [](const SettingsActions &a) { a.onHudNudgePosition(4, -2); },
            {}, "refreshHUDIdleMode nudgeHud(4,-2)"},
    };
    return table;
}

} // namespace

class TestSettingsCallbacks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachChangeIsStoredThenApplied_data()
    {
        QTest::addColumn<int>("index");
        // A row carries only its index; the test function looks the case up in the same table.
        for (size_t i = 0; i < cases().size(); ++i)
            QTest::newRow(cases()[i].name) << int(i);
    }

    void eachChangeIsStoredThenApplied()
    {
        QFETCH(int, index);
        const Case &example = cases()[size_t(index)];
        test::TempHome home;
        ConfigStore store;
        // `before` edits the configuration in memory and persist() then puts it into the file, so
        // `written` already contains the preparation of the row. A row that expects no write is
        // compared with exactly that state, not with a missing file.
        if (example.before)
            example.before(store.config());
        store.persist();
        const QByteArray written = configFile();

        QStringList applied;
        const SettingsActions actions = SettingsCallbacks::make(store, recording(applied));
        example.act(actions);

        // Number and order of the effects both count: "enableHUD refreshHUDIdleMode revealHud"
        // must match three entries in that order. SkipEmptyParts turns the text "" into an empty
        // list; without it the list would hold one empty string and a row that applies nothing
        // would fail.
        QCOMPARE(applied, QString::fromUtf8(example.applied).split(u' ', Qt::SkipEmptyParts));
        if (example.stored) {
            // A second store reads the file afresh, so a change that only reached the memory of
            // the first store fails here.
            const ConfigStore reread;
            QVERIFY(example.stored(reread.config()));
        } else {
            // configFile() waits for the pending writes first, so a write that was merely late
            // would be seen too.
            QCOMPARE(configFile(), written);
        }
    }

    // A shared setter stores and applies the change itself; the callback adds nothing.
    void aSetterTakesOverItsChange()
    {
        test::TempHome home;
        ConfigStore store;
        store.persist();
        const QByteArray written = configFile();
        QStringList applied;
        SettingsEffects effects = recording(applied);
        // This setter only notes the mode and stores nothing. The list must therefore hold the
        // mode alone, with no "push" from the callback, and the file must keep its bytes.
        effects.setPrivacyMode = [&applied](PrivacyMode mode) { applied.append(toRaw(mode)); };
        const SettingsActions actions = SettingsCallbacks::make(store, std::move(effects));
        actions.onPrivacyModeChange(PrivacyMode::Private);
        QCOMPARE(applied, QStringList {toRaw(PrivacyMode::Private)});
        QCOMPARE(configFile(), written);
    }

    void buttonsReachTheirEffect()
    {
        test::TempHome home;
        ConfigStore store;
        int updates = 0;
        // Every effect but one stays empty. The button with an effect is forwarded to it, while
        // onOpenHub must come out as an empty function, so that a caller can tell by testing it.
        SettingsEffects effects;
        effects.checkForUpdates = [&updates] { ++updates; };
        const SettingsActions actions = SettingsCallbacks::make(store, std::move(effects));
        actions.onCheckForUpdates();
        QCOMPARE(updates, 1);
        // Nobody listens: the record says so with an empty callback.
        QVERIFY(!actions.onOpenHub);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestSettingsCallbacks)
#include "tst_settingscallbacks.moc"
