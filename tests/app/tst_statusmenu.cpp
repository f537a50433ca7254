/*
 * Builds the tray menu from an application delegate in a temporary home and checks what it shows,
 * what its items do and when it is renewed. Most tests set up the config or saved tokens, build
 * the menu, find an item by its translated text, trigger it and wait for the setting, the menu
 * revision or a sync pass to change. Others check the signature strings that decide about a
 * refresh, the click on the tray icon and the accessible tree. The hotkey health store, the
 * glances and the Wayland defaults are shared by the whole process, so tests that change them
 * reset them.
 */
#include <QMenu>
#include <QActionGroup>
#include <QAccessible>
#include <QtTest>

#include "account/AuthStore.h"
#include "account/AuthTokenStorage.h"
#include "app/AppDelegate.h"
#include "settings/ui/SettingsWindowView.h"
#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "app/menus/MenuBarCompactLayout.h"
#include "app/menus/MenuBarStatusItem.h"
#include "app/menus/StatusMenuBuilder.h"
#include "app/shell/WindowSlots.h"
#include "app/sync/SyncServiceClient.h"
#include "dictation/audio/ui/MicrophoneSettingsSection.h"
#include "dictation/engines/ui/OfflineModelView.h"
#include "dictation/hotkeys/ui/HotkeyHealthSection.h"
#include "foundation/ui/HotkeyRecorderView.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "self/briefs/SelfMenuGlance.h"
#include "MenuWalk.h"
#include "support/AccessibleControls.h"
#include "support/FakeTokens.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "support/UiText.h"

using murmela::AppConfig;
using murmela::AppDelegate;
using murmela::HotkeyBinding;
using murmela::HotkeyHoldKind;
using murmela::HotkeyMode;
using murmela::HotkeyTrigger;
using namespace murmela::test;

namespace {

using murmela::test::t;

// Finds the item by the translation of its key and returns the menu it opens, or null when there
// is no such item or it opens none.
QMenu *submenuOf(const QMenu &menu, QStringView key)
{
    QAction *opener = item(menu, t(key));
    return opener ? opener->menu() : nullptr;
}

// Counts the sync passes that reached their last domain (the usage events go last in every pass).
class MenuSyncPasses final : public murmela::SyncServiceClient
{
public:
    // Each step finishes at once and without any network, so a pass runs through all domains and
    // only the counters below tell what it reached.
    QCoro::Task<void> pushPreferences(QString, QString, AppConfig, QString) override { co_return; }
    QCoro::Task<void> syncDictionary(QString, QString) override { co_return; }
    QCoro::Task<void> syncSnippets(QString, QString) override { co_return; }
    QCoro::Task<void> syncPreferences(QString, QString, murmela::ConfigStore &) override { co_return; }
    QCoro::Task<void> syncHistory(QString, QString) override
    {
        ++histories;
        co_return;
    }
    QCoro::Task<void> syncVoice(QString, QString) override { co_return; }
    QCoro::Task<void> syncNotes(QString, QString) override
    {
        ++notes;
        co_return;
    }
    QCoro::Task<void> syncTransforms(QString, QString, murmela::ConfigStore &) override { co_return; }
    QCoro::Task<void> syncWorkflows(QString, QString) override { co_return; }
    QCoro::Task<void> syncInsights(QString, QString) override
    {
        ++passes;
        co_return;
    }
    QCoro::Task<void> checkLeaderboard(QString, QString) override { co_return; }

    // The test waits for passes to rise and then reads the other two counters, which by then are
    // final for that pass.
    int passes = 0;
    int histories = 0;
    int notes = 0;
};

} // namespace

class TestStatusMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signedOutMenu()
    {
        // Declared before the delegate, so the temporary home is in place while the delegate is
        // built and is removed only after it is destroyed.
        TempHome home;
        AppDelegate app({});
        const auto menu = murmela::StatusMenuBuilder::build(app);
        const QStringList shown = titles(*menu);
        // The status line names the binding in force (the function key, Right Ctrl, by default)
        // and the engine.
        QString line = t(u"menu.holdHotkey");
        // Each replacement fills the first placeholder still left, two characters long, so the key
        // has to go in before the engine.
        line.replace(line.indexOf(QLatin1String("%@")), 2, QStringLiteral("Right Ctrl"));
        line.replace(line.indexOf(QLatin1String("%@")), 2, t(u"engine.auto"));
        QCOMPARE(shown.first(), line);
        // The status line only informs and cannot be chosen.
        QVERIFY(!menu->actions().first()->isEnabled());
        // Where the desktop binds no shortcut, no key is named: the command its own shortcut runs is.
        {
            murmela::HotkeyHealthStore health;
            murmela::HotkeyHealthStore::replaceShared(&health);
            health.setShortcutsUnavailable(true);
            QString toggle = t(u"menu.toggleDictation");
            toggle.replace(toggle.indexOf(QLatin1String("%@")), 2, t(u"engine.auto"));
            QCOMPARE(titles(*murmela::StatusMenuBuilder::build(app)).first(), toggle);
            // The shared store is a pointer to the local object, so it is reset before that object
            // goes out of scope.
            murmela::HotkeyHealthStore::replaceShared(nullptr);
        }
        QCOMPARE(shown.mid(1),
            (QStringList {t(u"menu.signIn"), QStringLiteral("-"), t(u"menu.dictation.title"), t(u"menu.sections.title"),
                t(u"menu.open.tools"), t(u"menu.settings.title"), t(u"menu.help.title"), QStringLiteral("-"),
                t(u"menu.quit")}));
        // Every submenu carries the title of its item.
        walk(*menu, [](QAction *action, const QString &) {
            if (action->menu())
                QCOMPARE(action->menu()->title(), action->text());
        });

        // Signed out: one separator between the language submenu and launch at login.
        const QStringList settings = titles(*submenuOf(*menu, u"menu.settings.title"));
        // The check starts from the place of the language item, so entries added above it do not
        // disturb the comparison.
        const qsizetype language = settings.indexOf(t(u"menu.language"));
        QCOMPARE(settings.mid(language, 3),
            (QStringList {t(u"menu.language"), QStringLiteral("-"), t(u"menu.launchAtLogin")}));
        // The status menu's recent-activity item has no key.
        QVERIFY(item(*submenuOf(*menu, u"menu.open.tools"), t(u"app.recentActivity"))->shortcut().isEmpty());
        // Compose from the selection or the clipboard works signed out too: the window says to sign in.
        for (const char16_t *key : {u"menu.composeFromSelection", u"menu.composeFromClipboard"})
            QVERIFY(item(*submenuOf(*menu, u"menu.open.tools"), t(key))->isEnabled());
    }

    void signedInMenuHasTheAccountAndSyncItems()
    {
        TempHome home;
        // The tokens must be on disk before the delegate is built, because its store takes the
        // login from there. Waiting for restored() makes sure that this has finished before the
        // login state is read.
        murmela::AuthTokenStorage::saveToFile(
            {fakeAccessToken(3600), QStringLiteral("refresh"), QStringLiteral("someone@example.com")});
        AppDelegate app({});
        runTask(app.authStore().restored());
        QVERIFY(app.authStore().isLoggedIn());
        const auto menu = murmela::StatusMenuBuilder::build(app);
        QMenu *account = item(*menu, QStringLiteral("someone@example.com"))->menu();
        QVERIFY(account);
        QCOMPARE(titles(*account),
            (QStringList {QStringLiteral("someone@example.com"), t(u"menu.signedIn"), QStringLiteral("-"),
                t(u"menu.openHub"), t(u"menu.notificationsCenter"), t(u"menu.signOut")}));
        QVERIFY(titles(*submenuOf(*menu, u"menu.settings.title")).contains(t(u"menu.syncNow")));
        // The signature begins with the login state and the account, so signing in changes it;
        // with signed-out inputs the first field is 0, as signatureFields shows.
        QVERIFY(app.statusMenuSignature().startsWith(QStringLiteral("1|someone@example.com|")));
    }

    // Signed in, the settings group's sync items act: Sync Now runs a pass, the two switches show
    // their setting, store its inverse (read when chosen) and start a pass with it.
    void syncItemsRunAPassAndToggleTheirSetting()
    {
        TempHome home;
        murmela::AuthTokenStorage::saveToFile(
            {fakeAccessToken(3600), QStringLiteral("refresh"), QStringLiteral("someone@example.com")});
        // Held by the test and by the lambda alike, so the counts read below are those of the very
        // object the delegate syncs with.
        auto sync = std::make_shared<MenuSyncPasses>();
        murmela::AppServices services;
        services.makeSyncService = [sync] { return sync; };
        AppDelegate app(std::move(services));
        runTask(app.authStore().restored());
        // A reference to the delegate's live config, not a copy: the checks below see through it
        // what the menu actions have written.
        AppConfig &config = app.configStore().config();
        // Sync as a whole is on while history and notes are off, so the first pass can reach its
        // end without counting either of them.
        config.cloudSyncEnabled = true;
        config.cloudHistorySync = false;
        config.notesStorage = murmela::NotesStorage::LocalOnly;
        auto menu = murmela::StatusMenuBuilder::build(app);
        QMenu *settings = submenuOf(*menu, u"menu.settings.title");
        QAction *syncNow = item(*settings, t(u"menu.syncNow"));
        QAction *history = item(*settings, t(u"menu.cloudHistorySync"));
        QAction *notes = item(*settings, t(u"menu.cloudNotesSync"));
        QVERIFY(syncNow && history && notes);
        for (QAction *action : {syncNow, history, notes})
            QVERIFY2(action->isEnabled(), qPrintable(action->text()));
        QVERIFY(!syncNow->isCheckable());
        QVERIFY(history->isCheckable() && !history->isChecked());
        QVERIFY(notes->isCheckable() && !notes->isChecked());

        syncNow->trigger();
        QTRY_COMPARE(sync->passes, 1);
        QCOMPARE(sync->histories, 0);

        qint64 revision = app.menuState().revision();
        history->trigger();
        // The usage events close a pass, so once the count is 2 the history step of that pass has
        // been taken or left out for good. One history sync shows that the pass already ran with
        // the new setting.
        QTRY_COMPARE(sync->passes, 2);
        QVERIFY(config.cloudHistorySync);
        QCOMPARE(sync->histories, 1);
        QVERIFY(app.menuState().revision() > revision);
        // A second store built on the spot loads what was saved, so this checks the saved value
        // and not the one in memory.
        QVERIFY(murmela::ConfigStore().config().cloudHistorySync);

        // Rebuilt, the switches show the new setting; notes storage changed after the build is what counts.
        menu = murmela::StatusMenuBuilder::build(app);
        settings = submenuOf(*menu, u"menu.settings.title");
        QVERIFY(item(*settings, t(u"menu.cloudHistorySync"))->isChecked());
        notes = item(*settings, t(u"menu.cloudNotesSync"));
        // This item was built while storage was local only. Storage now changes behind its back to
        // cloud, so the inverse at the time of the click is local only; an action that had kept
        // the value from the build would have chosen cloud.
        config.notesStorage = murmela::NotesStorage::CloudSync;
        revision = app.menuState().revision();
        notes->trigger();
        QTRY_VERIFY(app.menuState().revision() > revision);
        QCOMPARE(config.notesStorage, murmela::NotesStorage::LocalOnly);
        QCOMPARE(murmela::ConfigStore().config().notesStorage, murmela::NotesStorage::LocalOnly);
        QTRY_COMPARE(sync->passes, 3);
        // The third pass ran after the switch to local only, so the notes step has still not been
        // reached.
        QCOMPARE(sync->notes, 0);

        menu = murmela::StatusMenuBuilder::build(app);
        notes = item(*submenuOf(*menu, u"menu.settings.title"), t(u"menu.cloudNotesSync"));
        QVERIFY(!notes->isChecked());
        // Menu and config agree again on local only, so this click stores cloud sync, and the
        // fourth pass is the first to take notes along.
        notes->trigger();
        QTRY_COMPARE(sync->passes, 4);
        QCOMPARE(config.notesStorage, murmela::NotesStorage::CloudSync);
        QCOMPARE(sync->notes, 1);
        QVERIFY(
            item(*submenuOf(*murmela::StatusMenuBuilder::build(app), u"menu.settings.title"), t(u"menu.cloudNotesSync"))
                ->isChecked());
    }

    // The brief's glance, then the weekly insight's, right after the hotkey line; a glance without
    // a summary adds nothing.
    void selfGlancesFollowTheHotkeyLine()
    {
        TempHome home;
        murmela::AuthTokenStorage::saveToFile(
            {fakeAccessToken(3600), QStringLiteral("refresh"), QStringLiteral("someone@example.com")});
        AppDelegate app({});
        runTask(app.authStore().restored());
        // The summary has to fit one menu line: the line break and the run of three spaces each
        // come out as a single space.
        murmela::SelfMenuGlance::brief().adoptSummary(QStringLiteral("Two reviews\nand the   release"));
        // The glances belong to the process and not to this delegate, so one that may still hold a
        // summary is emptied first.
        murmela::SelfMenuGlance::insight().clear();
        QStringList shown = titles(*murmela::StatusMenuBuilder::build(app));
        // Index 0 is the hotkey line, and 1 to 3 are the brief's heading, summary and opener. The
        // account directly at 4 shows that the empty insight adds nothing.
        QCOMPARE(shown.mid(1, 3),
            (QStringList {t(u"menu.selfBriefGlanceTitle"), QStringLiteral("Two reviews and the release"),
                t(u"menu.openSelfBrief")}));
        QCOMPARE(shown.at(4), QStringLiteral("someone@example.com"));
        murmela::SelfMenuGlance::insight().adoptSummary(QStringLiteral("A focused week"));
        shown = titles(*murmela::StatusMenuBuilder::build(app));
        // With both glances filled, the insight takes places 4 to 6, where the account stood
        // before.
        QCOMPARE(shown.mid(4, 3),
            (QStringList {
                t(u"menu.selfInsightGlanceTitle"), QStringLiteral("A focused week"), t(u"menu.openSelfInsight")}));
        // The summary is there to be read; the item after it is the one that opens the insight.
        QVERIFY(!item(*murmela::StatusMenuBuilder::build(app), QStringLiteral("A focused week"))->isEnabled());
        app.authStore().logout();
        QTRY_VERIFY(!app.authStore().isLoggedIn());
        // Both summaries are still held at this point, so the brief's item is missing because of
        // the logout and not for want of text.
        QVERIFY(!titles(*murmela::StatusMenuBuilder::build(app)).contains(t(u"menu.openSelfBrief")));
        murmela::SelfMenuGlance::brief().clear();
        murmela::SelfMenuGlance::insight().clear();
    }

    void accountRootTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        // The part from the at sign on has 5 characters, so 21 letters make exactly 26 and 22
        // letters make 27.
        const QString twentySix = QString(21, u'a') + QStringLiteral("@x.io");
        const QString twentySeven = QString(22, u'a') + QStringLiteral("@x.io");
        QTest::newRow("26 characters") << twentySix << twentySix;
        // One character over the limit: the first 23 are kept and the ellipsis follows, 24 in all.
        QTest::newRow("27 characters") << twentySeven << twentySeven.left(23) + QStringLiteral("…");
        QTest::newRow("empty") << QString() << t(u"menu.account");
        // Characters as the user sees them: an accented letter written as two code points is one.
        const QString accented = QString(26, u'e') + QStringLiteral("e\u0301");
        // 25 plain letters and one accented letter are 26 visible characters but 27 UTF-16 units,
        // so a cut by string length would shorten this title wrongly.
        QTest::newRow("combining marks count once")
            << QString(25, u'e') + QStringLiteral("e\u0301") << QString(25, u'e') + QStringLiteral("e\u0301");
        // 26 plain letters and the accented one make 27 visible characters, so the title is cut
        // after 23 like any other.
        QTest::newRow("27 with a combining mark") << accented << QString(23, u'e') + QStringLiteral("…");
    }

    void accountRootTitle()
    {
        QFETCH(QString, title);
        // Compares the result with the column named here, in the row being run.
        QTEST(murmela::MenuBarCompactLayout::accountRootTitle(title), "shown");
    }

    void signatureFields_data()
    {
        QTest::addColumn<AppConfig>("config");
        QTest::addColumn<QString>("hotkey");
        QTest::addColumn<QString>("shortcuts");
        // With the optional bindings reset, the hotkey text has to come from the older mode field,
        // and the three shortcuts from their defaults. The expected text begins with the
        // hands-free switch, followed by key code and modifiers for each shortcut.
        AppConfig legacy;
        legacy.dictationHotkey.reset();
        legacy.hotkey = HotkeyMode::ControlSpace;
        legacy.handsFreeEnabled = true;
        legacy.handsFreeHotkey.reset();
        legacy.pasteLastHotkey.reset();
        legacy.cancelHotkey.reset();
        QTest::newRow("legacy control-space, shortcuts unset")
            << legacy << QStringLiteral("chord|49|262144|hold") << QStringLiteral("true|49|8388608|9|1310720|53|0");
        AppConfig tap = legacy;
        // Now a binding is set, and it wins over the older mode, which is still Control-Space. The
        // signature prints the modifiers in decimal: 0x100000 becomes 1048576.
        tap.dictationHotkey = HotkeyBinding {HotkeyHoldKind::Chord, 9, 0x100000, HotkeyTrigger::Tap};
        // Key code 49 and modifiers 8388608 equal the default, so the expected shortcuts are the
        // same as in the row above.
        tap.handsFreeHotkey = HotkeyBinding {HotkeyHoldKind::Chord, 49, 8388608, HotkeyTrigger::Tap};
        // Only key code and modifiers of the action shortcuts count, not their trigger.
        QTest::newRow("tap binding, hands-free trigger changed")
            << tap << QStringLiteral("chord|9|1048576|tap") << QStringLiteral("true|49|8388608|9|1310720|53|0");
    }

    void signatureFields()
    {
        QFETCH(AppConfig, config);
        QTEST(murmela::StatusMenuSignature::menuHotkeyBindingSignature(config), "hotkey");
        QTEST(murmela::StatusMenuSignature::actionShortcutsSignature(config), "shortcuts");
        murmela::StatusMenuInputs inputs;
        inputs.config = config;
        inputs.latestVersion = QStringLiteral("2.0");
        const QStringList fields = murmela::StatusMenuSignature::statusMenuSignature(inputs).split(u'|');
        // 13 fields, of which the hotkey has four and the shortcuts seven.
        QCOMPARE(fields.size(), 13 + 3 + 6);
        // Places 0 to 3 are the fields before the hotkey, ending with the engine. The hotkey's
        // four and the shortcuts' seven fill 4 to 14, so the rest starts at 15 and has seven
        // fields, 22 in all.
        QCOMPARE(fields.mid(0, 4), (QStringList {QStringLiteral("0"), QString(), QString(), QStringLiteral("auto")}));
        QCOMPARE(fields.mid(15),
            (QStringList {QStringLiteral("en"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                QStringLiteral("0"), QStringLiteral("2.0"), QString()}));
    }

    void refreshOnlyWhenTheSignatureChangesUnlessForced()
    {
        TempHome home;
        AppDelegate app({});
        // Even without force the first call counts as a change, as the revision of 1 below shows.
        app.bumpStatusMenuIfNeeded(false);
        const qint64 first = app.menuState().revision();
        QCOMPARE(first, 1);
        // Nothing has changed since, so the signature is equal and the revision stays at 1.
        app.bumpStatusMenuIfNeeded(false);
        QCOMPARE(app.menuState().revision(), first);
        // Force raises the revision to 2 although the signature is the same.
        app.bumpStatusMenuIfNeeded(true);
        QCOMPARE(app.menuState().revision(), first + 1);
        // The engine is part of the signature, so this change is enough for an unforced call to
        // raise the revision to 3.
        app.configStore().config().engineMode = murmela::EngineMode::Local;
        app.bumpStatusMenuIfNeeded(false);
        QCOMPARE(app.menuState().revision(), first + 2);
        QVERIFY(app.lastStatusMenuSignature().contains(QStringLiteral("|local|")));
    }

    void engineChoiceIsSavedAndRebuilds()
    {
        TempHome home;
        AppDelegate app({});
        const auto menu = murmela::StatusMenuBuilder::build(app);
        QMenu *engine = submenuOf(*submenuOf(*menu, u"menu.settings.title"), u"menu.engineMode");
        QCOMPARE(titles(*engine), (QStringList {t(u"engine.auto"), t(u"engine.cloud"), t(u"engine.local")}));
        QVERIFY(engine->actions().at(0)->isChecked());
        // The choices are radio items: one group, exclusive.
        QActionGroup *group = engine->actions().at(0)->actionGroup();
        QVERIFY(group && group->isExclusive());
        for (QAction *choice : engine->actions())
            QCOMPARE(choice->actionGroup(), group);
        const qint64 before = app.menuState().revision();
        // Place 1 is the cloud engine, as the titles above show. The choice may take effect only
        // after some turns of the event loop, hence the waiting checks that follow.
        engine->actions().at(1)->trigger();
        QTRY_COMPARE(app.configStore().config().engineMode, murmela::EngineMode::Cloud);
        QTRY_VERIFY(app.menuState().revision() > before);
        // Built after the choice, so it can know the new engine only from what was saved.
        murmela::ConfigStore reread;
        QCOMPARE(reread.config().engineMode, murmela::EngineMode::Cloud);
    }

    // The panel's click reaches its item queued after the D-Bus call; a rebuild in between (a
    // state change) must not drop it.
    void aClickQueuedBeforeARebuildStillRuns()
    {
        TempHome home;
        AppDelegate app({});
        const auto menu = murmela::StatusMenuBuilder::build(app);
        QAction *cloud = submenuOf(*submenuOf(*menu, u"menu.settings.title"), u"menu.engineMode")->actions().at(1);
        // A queued call is delivered once the event loop runs, which here is in the waiting check
        // at the end, after populate. Qt discards pending calls to a destroyed receiver, so the
        // action has to live until then.
        QMetaObject::invokeMethod(cloud, &QAction::trigger, Qt::QueuedConnection);
        murmela::StatusMenuBuilder::populate(*menu, app);
        QVERIFY(!menu->actions().isEmpty());
        QTRY_COMPARE(app.configStore().config().engineMode, murmela::EngineMode::Cloud);
    }

    // A rebuild gives every item a new id on the panel's menu, and a click sent with an id read
    // before it is dropped: renewed with nothing changed, the menu keeps its items; a change
    // renews them.
    void aRenewalWithNothingChangedKeepsTheItems()
    {
        TempHome home;
        AppDelegate app({});
        const auto menu = murmela::StatusMenuBuilder::build(app);
        // The lists hold pointers, so comparing them checks that the very same actions are there;
        // new actions with equal texts would not pass.
        const QList<QAction *> before = menu->actions();
        QMenu *settings = submenuOf(*menu, u"menu.settings.title");
        // Taken from a submenu two levels down, since keeping the top items alone would not show
        // that the nested ones survive.
        const QList<QAction *> engineBefore = submenuOf(*settings, u"menu.engineMode")->actions();
        murmela::StatusMenuBuilder::populate(*menu, app);
        QCOMPARE(menu->actions(), before);
        QCOMPARE(submenuOf(*menu, u"menu.settings.title"), settings);
        QCOMPARE(submenuOf(*settings, u"menu.engineMode")->actions(), engineBefore);

        app.configStore().config().engineMode = murmela::EngineMode::Cloud;
        murmela::StatusMenuBuilder::populate(*menu, app);
        // From here on the old pointers are only compared and not followed, and the submenus are
        // looked up again, because the renewal may have deleted what they pointed to.
        QVERIFY(menu->actions() != before);
        QMenu *engine = submenuOf(*submenuOf(*menu, u"menu.settings.title"), u"menu.engineMode");
        QVERIFY(!engine->actions().at(0)->isChecked());
        QVERIFY(engine->actions().at(1)->isChecked());
    }

    void hotkeySubmenu_data()
    {
        QTest::addColumn<std::optional<HotkeyBinding>>("binding");
        QTest::addColumn<HotkeyMode>("legacy");
        // The place of the ticked choice among the three fixed ones, or -1 when none is ticked.
        QTest::addColumn<int>("checked");
        QTest::addColumn<bool>("customLine");
        // Without a binding the older mode decides, and right option is the second choice, at
        // index 1.
        QTest::newRow("legacy right option") << std::optional<HotkeyBinding>() << HotkeyMode::RightOption << 1 << false;
        // The binding is none of the three fixed choices, so no choice is ticked and a line of its
        // own names it. The older mode is set to Fn to show that it no longer counts once there is
        // a binding.
        QTest::newRow("custom chord with command")
            << std::optional(HotkeyBinding {HotkeyHoldKind::Chord, 2, 0x100000, HotkeyTrigger::Hold}) << HotkeyMode::Fn
            << -1 << true;
    }

    void hotkeySubmenu()
    {
        QFETCH(std::optional<HotkeyBinding>, binding);
        QFETCH(HotkeyMode, legacy);
        QFETCH(int, checked);
        QFETCH(bool, customLine);
        TempHome home;
        AppDelegate app({});
        app.configStore().config().dictationHotkey = binding;
        app.configStore().config().hotkey = legacy;
        const auto menu = murmela::StatusMenuBuilder::build(app);
        QMenu *hotkey = submenuOf(*submenuOf(*menu, u"menu.settings.title"), u"menu.hotkey");
        QList<QAction *> items = hotkey->actions();
        // The extra line names the binding but cannot be chosen. Taking it off the list lets the
        // fixed choices start at 0 in both rows.
        if (customLine) {
            QVERIFY(!items.first()->isEnabled());
            QCOMPARE(items.first()->text(), binding->displayName());
            items.removeFirst();
        }
        // With checked at -1 the comparison is false for each of the three, so none may be ticked.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(items.at(i)->isChecked(), i == checked);
            QVERIFY(items.at(i)->actionGroup() && items.at(i)->actionGroup()->isExclusive());
        }
        QCOMPARE(items.last()->text(), t(u"menu.customHotkey"));
    }
    // On Wayland the default, none of the older three, is offered first and checked.
    void onWaylandTheDefaultIsOfferedFirst()
    {
        // The switch is static and must be on before the delegate is built, since the config takes
        // its defaults from it.
        AppConfig::useWaylandDefaults(true);
        TempHome home;
        AppDelegate app({});
        const auto menu = murmela::StatusMenuBuilder::build(app);
        // The menu is complete by now, so the switch goes back before any check can end the test
        // early and leave it on for the next one.
        AppConfig::useWaylandDefaults(false);
        QMenu *hotkey = submenuOf(*submenuOf(*menu, u"menu.settings.title"), u"menu.hotkey");
        const QList<QAction *> items = hotkey->actions();
        QCOMPARE(items.first()->text(), QStringLiteral("Ctrl+Alt+Space"));
        QVERIFY(items.first()->isEnabled() && items.first()->isChecked());
        // The older choices follow unticked behind the default.
        QCOMPARE(items.at(1)->text(), QStringLiteral("Right Ctrl"));
        QVERIFY(!items.at(1)->isChecked());
    }

    // A left click on the tray icon opens the primary window; the menu is the right click's.
    void aLeftClickOnTheIconActivates()
    {
        murmela::MenuBarStatusItem item;
        int activations = 0;
        // Only the activation callback is given; state, status text and menu filling are left
        // empty, as the click needs none of them.
        item.install({nullptr, {}, {}, [&activations] { ++activations; }});
        QVERIFY(item.trayIcon());
        // The signal is sent by hand, so no panel is needed. The context reason, a right click,
        // must leave the count at 0, and the trigger reason, a left click, makes it 1.
        Q_EMIT item.trayIcon()->activated(QSystemTrayIcon::Context);
        QCOMPARE(activations, 0);
        Q_EMIT item.trayIcon()->activated(QSystemTrayIcon::Trigger);
        QCOMPARE(activations, 1);
    }

    // Where the tray draws no menu of its own, the menu pops up in murmela: a screen reader finds it
    // among the application's windows, named, with every item named, a submenu's items too; an
    // item pressed by the reader does what the click does, and the menu closes as after a click.
    void theMenuPoppedUpHereIsInTheAccessibleTree()
    {
        TempHome home;
        AppDelegate app({});
        murmela::MenuBarStatusItem tray;
        // The filling callback keeps a reference to the delegate, which is declared first and
        // therefore outlives the tray item.
        tray.install({nullptr, {}, [&app](QMenu &menu) { murmela::StatusMenuBuilder::populate(menu, app); }, {}});
        QMenu *menu = tray.menu();
        QVERIFY(menu);
        menu->popup(QPoint(20, 20));
        QTRY_VERIFY(menu->isVisible());
        QAccessibleInterface *application = QAccessible::queryAccessibleInterface(qApp);
        // One of the application's own children, as a window is.
        const auto amongWindows = [application, menu]() -> QAccessibleInterface * {
            // Looks at direct children only and compares the objects behind them, so a menu
            // hanging deeper in the tree is not found.
            for (int i = 0; i < application->childCount(); ++i) {
                if (QAccessibleInterface *child = application->child(i); child && child->object() == menu)
                    return child;
            }
            return nullptr;
        };
        QAccessibleInterface *shown = amongWindows();
        QVERIFY(shown);
        // The open menu comes after the children that were there before it, and its index agrees
        // with the list.
        QCOMPARE(application->indexOfChild(shown), application->childCount() - 1);
        // The way up has to match the way down, since a screen reader walks the tree in both
        // directions.
        QCOMPARE(shown->parent()->object(), application->object());
        QVERIFY(!shown->text(QAccessible::Name).isEmpty());
        QVERIFY2(unnamedControls(shown).isEmpty(), qPrintable(unnamedControls(shown).join(u"; ")));

        // A submenu opened by the reader's own action.
        QAccessibleInterface *settings = findAccessible(shown,
            [](QAccessibleInterface *node) { return node->text(QAccessible::Name) == t(u"menu.settings.title"); });
        QVERIFY(settings && settings->actionInterface());
        // Opens the submenu through the accessibility interface, with no mouse or key event
        // involved.
        settings->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        QAction *opener = item(*menu, t(u"menu.settings.title"));
        QVERIFY(opener && opener->menu());
        QTRY_VERIFY(opener->menu()->isVisible());
        // The submenu is queried from its own widget, because its items are checked apart from
        // those of the menu above it.
        QAccessibleInterface *submenu = QAccessible::queryAccessibleInterface(opener->menu());
        QVERIFY(submenu->childCount() > 0);
        QVERIFY2(unnamedControls(submenu).isEmpty(), qPrintable(unnamedControls(submenu).join(u"; ")));
        opener->menu()->hide();

        int opened = 0;
        // The probe is added to the open menu and does nothing but count, so pressing it runs no
        // real command.
        connect(menu->addAction(QStringLiteral("Open probe")), &QAction::triggered, this, [&opened] { ++opened; });
        QAccessibleInterface *probe = findAccessible(
            shown, [](QAccessibleInterface *node) { return node->text(QAccessible::Name) == u"Open probe"; });
        QVERIFY(probe && probe->actionInterface());
        // The first action the item offers is taken as the press.
        probe->actionInterface()->doAction(probe->actionInterface()->actionNames().constFirst());
        // The action has run by the time doAction returns, whereas the closing of the menu is
        // waited for.
        QCOMPARE(opened, 1);
        QTRY_VERIFY(!menu->isVisible());
        // Once closed, the menu must be gone from the application's children as well, by the same
        // search that found it before.
        QVERIFY(!amongWindows());
    }

    // The tray's custom hotkey and on-device model items open their own views.
    void captureWindowsOpenTheirViews()
    {
        TempHome home;
        AppDelegate app({});
        const auto menu = murmela::StatusMenuBuilder::build(app);
        // Keyed by text, so of several items with the same title the one visited last is kept.
        QMap<QString, QAction *> found;
        walk(*menu, [&](QAction *action, const QString &) { found.insert(action->text(), action); });
        QVERIFY(found.contains(t(u"menu.customHotkey")));
        QVERIFY(found.contains(t(u"menu.offlineModel")));

        // The settings window on its Shortcuts tab: the six recorders and the health.
        found.value(t(u"menu.customHotkey"))->trigger();
        // The window may come up some turns after the trigger, so its root view is waited for and
        // only then fetched.
        QTRY_VERIFY(app.windows().rootView(murmela::WindowSlot::Settings));
        QWidget *shortcuts = app.windows().rootView(murmela::WindowSlot::Settings);
        auto *view = shortcuts->findChild<murmela::SettingsWindowView *>();
        QVERIFY(view);
        QCOMPARE(view->selection(), murmela::SettingsTab::Shortcuts);
        // The search starts at the current tab, so recorders elsewhere in the window would not
        // count.
        QCOMPARE(view->currentTab()->findChildren<murmela::HotkeyRecorderView *>().size(), 6);
        QVERIFY(view->currentTab()->findChild<murmela::HotkeyHealthSection *>());

        found.value(t(u"menu.offlineModel"))->trigger();
        QTRY_VERIFY(app.windows().rootView(murmela::WindowSlot::OfflineModel));
        QWidget *model = app.windows().rootView(murmela::WindowSlot::OfflineModel);
        // findChild looks at descendants only, so the case where the root is itself the model view
        // is checked separately.
        QVERIFY(qobject_cast<murmela::OfflineModelView *>(model) || model->findChild<murmela::OfflineModelView *>());
    }
};

MURMELA_TEST_MAIN(TestStatusMenu)
#include "tst_statusmenu.moc"
