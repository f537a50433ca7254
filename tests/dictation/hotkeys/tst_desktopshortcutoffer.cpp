/*
 * Checks how DesktopShortcutOffer turns two inputs into an offer, a key and the texts about it:
 * the capture state in HotkeyHealthStore and the desktop's own shortcut in FakeDesktopShortcuts.
 * The tests set the health store, build the offer over it and then hand it the shortcuts; until
 * that last step it offers nothing. A press is add(), remove() or the action of a notice. Its
 * outcome is read from the offer or from the notices that reach the recording centre through
 * MurmelaNotifier. Most cases are data tables, with one row for each state of the desktop.
 */
#include <memory>

#include <QtTest>

#include "dictation/hotkeys/DesktopShortcutOffer.h"
#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "platform/UserNotificationCenter.h"
#include "support/FakeDesktopShortcuts.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using murmela::test::FakeDesktopShortcuts;

namespace {

// Stands in for the desktop's notification service: it keeps the requests in the order they came
// and shows nothing.
class Notices final : public UserNotificationCenter
{
public:
    void add(const UserNotificationRequest &request) override { shown.append(request); }
    QList<UserNotificationRequest> shown;
};

// Expected texts come from the same store the offer reads, so a rewording does not break the
// comparisons.
QString t(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

} // namespace

// init() and cleanup() run around each data row too, so a row sees neither the notices nor the
// settings of the one before.
class TestDesktopShortcutOffer : public QObject
{
    Q_OBJECT

    std::unique_ptr<murmela::test::TempHome> m_home;
    // Shared with MurmelaNotifier, which posts to it while the tests read what was shown.
    std::shared_ptr<Notices> m_notices;

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<murmela::test::TempHome>();
        m_notices = std::make_shared<Notices>();
        MurmelaNotifier::setCenter(m_notices);
    }

    void cleanup()
    {
        // Takes the centre out of the notifier again, since the notifier outlives a single test.
        MurmelaNotifier::setCenter(nullptr);
        m_home.reset();
    }

    // Offered where the desktop binds nothing for us and can make a shortcut of its own, or
    // where one runs ours already (so that it can be removed); nowhere else.
    void isOfferedOnlyWhereItCanHelp_data()
    {
        QTest::addColumn<bool>("unavailable");
        QTest::addColumn<bool>("takes");
        QTest::addColumn<QString>("key");
        // The rows come down to one rule: the desktop takes shortcuts, and either binds none of
        // ours or has one made already. "the desktop binds ours" has neither reason, so it is not
        // offered.
        QTest::addColumn<bool>("offered");
        QTest::newRow("GNOME without shortcuts") << true << true << QString() << true;
        QTest::newRow("made already") << true << true << QStringLiteral("Super+D") << true;
        QTest::newRow("made, and the desktop binds ours now") << false << true << QStringLiteral("Super+D") << true;
        QTest::newRow("the desktop binds ours") << false << true << QString() << false;
        QTest::newRow("a desktop that takes none") << true << false << QString() << false;
    }

    void isOfferedOnlyWhereItCanHelp()
    {
        QFETCH(bool, unavailable);
        QFETCH(bool, takes);
        QFETCH(QString, key);
        QFETCH(bool, offered);
        HotkeyHealthStore health;
        health.setShortcutsUnavailable(unavailable);
        auto shortcuts = std::make_shared<FakeDesktopShortcuts>();
        shortcuts->takes = takes;
        shortcuts->key = key;
        DesktopShortcutOffer offer(&health);
        // Before it is given any shortcuts the offer has nothing to act on, even where the health
        // store reports them unavailable.
        QVERIFY(!offer.offered());
        offer.setShortcuts(shortcuts);
        QCOMPARE(offer.offered(), offered);
        // A desktop that takes no shortcuts has no bound key to report.
        QCOMPARE(offer.boundKey(), takes ? key : QString());
        // A notice offers the button only where nothing is made yet.
        const UserNotificationRequest notice = offer.notice(QStringLiteral("Title"), QStringLiteral("Body"));
        QCOMPARE(notice.title, QStringLiteral("Title"));
        // Of the five rows only "GNOME without shortcuts" gets the button. Where a shortcut exists
        // the offer still stands, but for removing it, which a notice does not propose.
        QCOMPARE(notice.actions.size(), offered && key.isEmpty() ? 1 : 0);
        // Nothing is written without a press.
        QCOMPARE(shortcuts->adds + shortcuts->removals, 0);
    }

    // Each press comes to an outcome the offer keeps, and a change in the desktop's own
    // settings is followed.
    void aPressAddsOrRemovesAndSaysWhatCameOfIt()
    {
        HotkeyHealthStore health;
        health.setShortcutsUnavailable(true);
        auto shortcuts = std::make_shared<FakeDesktopShortcuts>();
        DesktopShortcutOffer offer(&health);
        offer.setShortcuts(shortcuts);
        QSignalSpy changed(&offer, &DesktopShortcutOffer::changed);

        // The fake fails in this way until told otherwise, so each case sets the failure anew
        // before its press.
        shortcuts->nextFailure = DesktopShortcuts::Failure::everyKeyTaken;
        offer.add();
        QCOMPARE(offer.lastOutcome(), DesktopShortcutOffer::Outcome::everyKeyTaken);
        QCOMPARE(offer.boundKey(), QString());
        shortcuts->nextFailure = DesktopShortcuts::Failure::notKept;
        offer.add();
        QCOMPARE(offer.lastOutcome(), DesktopShortcutOffer::Outcome::notKept);
        // The same offer succeeds after two failures: an earlier outcome does not stand in the way
        // of a new press, it is replaced.
        shortcuts->nextFailure = DesktopShortcuts::Failure::none;
        offer.add();
        QCOMPARE(offer.lastOutcome(), DesktopShortcutOffer::Outcome::added);
        QCOMPARE(offer.boundKey(), QStringLiteral("Ctrl+Alt+Space"));

        // The desktop refuses the removal. The shortcut is still there, so the key has to stay on
        // show; clearing it would hide a shortcut that still works.
        shortcuts->removes = false;
        offer.remove();
        QCOMPARE(offer.lastOutcome(), DesktopShortcutOffer::Outcome::notRemoved);
        QCOMPARE(offer.boundKey(), QStringLiteral("Ctrl+Alt+Space"));
        shortcuts->removes = true;
        offer.remove();
        QCOMPARE(offer.lastOutcome(), DesktopShortcutOffer::Outcome::removed);
        QCOMPARE(offer.boundKey(), QString());
        // Five presses were made, each with an outcome to announce. This is a lower bound, as a
        // press may signal more than once.
        QVERIFY(changed.size() >= 5);

        changed.clear();
        // The key changes without a press, as it would in the desktop's settings. Here the count
        // is exact: one change, one signal.
        shortcuts->changeElsewhere(QStringLiteral("Super+M"));
        QCOMPARE(offer.boundKey(), QStringLiteral("Super+M"));
        QCOMPARE(changed.size(), 1);
    }

    // The notice's button adds the shortcut and a notice tells what came of it.
    // Every text on how to dictate names what works in the capture state it is read in: the key
    // held where the desktop binds it; where it binds none, GNOME's shortcut once made (its key)
    // or the button that makes it, the HUD and the toggle command; no key that does nothing.
    void theTextsNameWhatWorks_data()
    {
        // False means that the desktop offers no global shortcuts, set below as shortcuts
        // unavailable.
        QTest::addColumn<bool>("portal");
        QTest::addColumn<bool>("dictationKeyUnbound");
        QTest::addColumn<QString>("gnomeKey"); // empty: no GNOME shortcut made
        // The words are looked for anywhere in a text and without regard to case, so "Hold " also
        // rules out "hold " in the middle of a sentence.
        QTest::addColumn<QStringList>("named"); // in the notice, the ready text and the key note
        QTest::addColumn<QStringList>("unnamed");
        QTest::addColumn<bool>("button");
        const QString hotkey = QStringLiteral("Ctrl+Alt+Space");
        const QString hud = QStringLiteral("Murmela HUD");
        const QString command = QStringLiteral("murmela --toggle-dictation");
        QTest::newRow("portal, the key bound")
            << true << false << QString() << QStringList {hotkey} << QStringList {command} << false;
        // The key is named although it is not held, because the user needs to know which one the
        // desktop left out. The advice to hold it must be gone.
        QTest::newRow("portal, the key listed but not held")
            << true << true << QString() << QStringList {hotkey, hud, QStringLiteral("did not bind")}
            << QStringList {QStringLiteral("Hold ")} << false;
        // Nothing binds the usual key here, so naming it would send the user to a key that does
        // nothing. What remains are the HUD, the command and the button.
        QTest::newRow("no portal, no GNOME shortcut")
            << false << false << QString() << QStringList {hud, command, QStringLiteral("GNOME shortcut")}
            << QStringList {hotkey, QStringLiteral("tray"), QStringLiteral("Hold ")} << true;
        // Once a shortcut is made its key takes over, and the texts must stop proposing to add
        // one.
        QTest::newRow("no portal, a GNOME shortcut made")
            << false << false << QStringLiteral("Super+D") << QStringList {QStringLiteral("Super+D"), hud, command}
            << QStringList {hotkey, QStringLiteral("tray"), QStringLiteral("add a"), QStringLiteral("Hold ")} << false;
    }

    void theTextsNameWhatWorks()
    {
        QFETCH(bool, portal);
        QFETCH(bool, dictationKeyUnbound);
        QFETCH(QString, gnomeKey);
        QFETCH(QStringList, named);
        QFETCH(QStringList, unnamed);
        QFETCH(bool, button);
        const QString hotkey = QStringLiteral("Ctrl+Alt+Space");
        HotkeyHealthStore health;
        health.setShortcutsUnavailable(!portal);
        health.setCaptureAnswered(true);
        // The arguments are, in order, whether the desktop has answered, whether it left the key
        // unbound and whether the binding was interrupted.
        health.setDictationKey(true, dictationKeyUnbound, false);
        // The store also lists the shortcuts left unbound by name. Both are set, so the state
        // agrees with itself.
        if (dictationKeyUnbound)
            health.setUnapprovedShortcuts({hotkey});
        auto shortcuts = std::make_shared<FakeDesktopShortcuts>();
        shortcuts->key = gnomeKey;
        DesktopShortcutOffer offer(&health);
        offer.setShortcuts(shortcuts);

        const QString ready = offer.howToDictate(hotkey, t(u"notify.axEnabled.body"));
        const QString note = offer.keyNote(hotkey);
        // The notice comes only where the desktop binds nothing; the ready text and the key's
        // note in every state.
        QStringList texts {ready};
        // Only these rows have a notice. Its body must equal the ready text, so the two places
        // cannot give different advice.
        if (!portal) {
            const UserNotificationRequest notice = offer.unavailableNotice();
            QCOMPARE(notice.title, t(u"shortcuts.unavailable.title"));
            QCOMPARE(notice.body, ready);
            QCOMPARE(notice.actions.size(), button ? 1 : 0);
            if (button)
                QCOMPARE(notice.actions.first().title, t(u"shortcuts.gnome.add"));
            texts.append(notice.body);
        }
        for (const QString &text : std::as_const(texts)) {
            // A failure prints the word in question ahead of the whole text, since one row checks
            // several words.
            for (const QString &word : named)
                QVERIFY2(text.contains(word, Qt::CaseInsensitive), qPrintable(word + QStringLiteral(": ") + text));
            for (const QString &word : unnamed)
                QVERIFY2(!text.contains(word, Qt::CaseInsensitive), qPrintable(word + QStringLiteral(": ") + text));
        }
        // A key of ours is said to do nothing exactly where the desktop does not bind it.
        QCOMPARE(note.isEmpty(), portal && !dictationKeyUnbound);
        if (dictationKeyUnbound)
            QVERIFY2(note.contains(hotkey), qPrintable(note));
    }

    // The tray, the command line, Settings' key row and hints and the notices all read the
    // dictation key from the offer: the key the desktop bound, or what it left and what works.
    void everyTextReadsTheKeyFromOnePlace_data()
    {
        using Way = DesktopShortcutOffer::DictationKey::Way;
        QTest::addColumn<bool>("portal");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("unbound");
        QTest::addColumn<bool>("interrupted");
        QTest::addColumn<QString>("desktopTrigger");
        QTest::addColumn<QString>("gnomeKey");
        // Carried as a plain number: the rows cast the enum to int, and the test casts the offer's
        // answer the same way.
        QTest::addColumn<int>("way");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("tray");
        QTest::addColumn<QString>("commandLine"); // its start; empty: no line
        QTest::addColumn<QString>("keyNote");
        const QString hotkey = QStringLiteral("Ctrl+Alt+Space");
        // Fills an expected text from its key and arguments. In the tray lines the key comes
        // before the engine's name.
        const auto fill = [](QStringView key, const QStringList &arguments) {
            return AppLanguageStore::fillPlaceholders(t(key), arguments);
        };
        const QString engine = QStringLiteral("Local");
        // Until the desktop answers, the key asked for is shown as if it will be held, while the
        // command line admits that the state is unknown.
        QTest::newRow("not answered yet") << true << false << false << false << QString() << QString()
                                          << int(Way::pending) << hotkey << fill(u"menu.holdHotkey", {hotkey, engine})
                                          << QStringLiteral("shortcuts=unknown key=Ctrl+Alt+Space") << QString();
        // The desktop's own name for the key wins: "Ctrl+Alt+Space" was asked for, "Meta+D" is
        // shown. All is well, so neither the command line nor the key row adds anything.
        QTest::newRow("bound, as the desktop names it")
            << true << true << false << false << QStringLiteral("Meta+D") << QString() << int(Way::held)
            << QStringLiteral("Meta+D") << fill(u"menu.holdHotkey", {QStringLiteral("Meta+D"), engine}) << QString()
            << QString();
        // Here the desktop names no key of its own, so the texts fall back on the one that was
        // asked for.
        QTest::newRow("taken by another client")
            << true << true << true << false << QString() << QString() << int(Way::unbound) << hotkey
            << fill(u"menu.dictationKeyUnbound", {hotkey, engine})
            << QStringLiteral("shortcuts=unbound key=Ctrl+Alt+Space")
            << fill(u"settings.shortcuts.unboundByDesktop", {hotkey});
        // The binding was there and is lost for now. The texts keep the desktop's name for the
        // key, "Ctrl", and the key row has no note, as the key was not refused.
        QTest::newRow("the portal gone") << true << true << false << true << QStringLiteral("Ctrl") << QString()
                                         << int(Way::interrupted) << QStringLiteral("Ctrl")
                                         << fill(u"menu.dictationKeyInterrupted", {QStringLiteral("Ctrl"), engine})
                                         << QStringLiteral("shortcuts=interrupted key=Ctrl") << QString();
        // The shortcut sits on the very key shown in Settings, so the note says that the desktop's
        // shortcut is there. At another key, as in the next row, it says that this key is not
        // bound.
        QTest::newRow("GNOME, its shortcut at the same key")
            << false << true << false << false << QString() << hotkey << int(Way::desktopShortcut) << hotkey
            << fill(u"menu.pressDesktopShortcut", {hotkey, engine})
            << QStringLiteral("shortcuts=desktop key=Ctrl+Alt+Space")
            << fill(u"settings.shortcuts.desktopShortcutHere", {hotkey});
        QTest::newRow("GNOME, its shortcut at another key")
            << false << true << false << false << QString() << QStringLiteral("Super+D") << int(Way::desktopShortcut)
            << QStringLiteral("Super+D") << fill(u"menu.pressDesktopShortcut", {QStringLiteral("Super+D"), engine})
            << QStringLiteral("shortcuts=desktop key=Super+D") << t(u"settings.shortcuts.unboundHere");
        // There is no key to name at all, so the tray line is filled with the engine alone.
        QTest::newRow("GNOME, no shortcut") << false << true << false << false << QString() << QString()
                                            << int(Way::none) << QString() << fill(u"menu.toggleDictation", {engine})
                                            << QStringLiteral("shortcuts=none") << t(u"settings.shortcuts.unboundHere");
    }

    void everyTextReadsTheKeyFromOnePlace()
    {
        QFETCH(bool, portal);
        QFETCH(bool, answered);
        QFETCH(bool, unbound);
        QFETCH(bool, interrupted);
        QFETCH(QString, desktopTrigger);
        QFETCH(QString, gnomeKey);
        QFETCH(int, way);
        QFETCH(QString, key);
        QFETCH(QString, tray);
        QFETCH(QString, commandLine);
        QFETCH(QString, keyNote);
        const QString hotkey = QStringLiteral("Ctrl+Alt+Space");
        HotkeyHealthStore health;
        health.setShortcutsUnavailable(!portal);
        health.setCaptureAnswered(true);
        health.setDictationKey(answered, unbound, interrupted);
        // What the desktop calls the key it bound. Left empty in the rows where it bound none or
        // has not answered yet.
        health.setDesktopTrigger(desktopTrigger);
        if (unbound)
            health.setUnapprovedShortcuts({hotkey});
        DesktopShortcutOffer offer(&health);
        auto shortcuts = std::make_shared<FakeDesktopShortcuts>();
        shortcuts->key = gnomeKey;
        offer.setShortcuts(shortcuts);
        QCOMPARE(int(offer.dictationKey(hotkey).way), way);
        QCOMPARE(offer.dictationKey(hotkey).key, key);
        QCOMPARE(offer.trayLine(hotkey, QStringLiteral("Local")), tray);
        const QString line = offer.commandLineNote(hotkey);
        // Each string starts with an empty one, so startsWith alone would accept a line where none
        // is wanted; that case is checked separately.
        QVERIFY2(commandLine.isEmpty() ? line.isEmpty() : line.startsWith(commandLine), qPrintable(line));
        QCOMPARE(offer.keyNote(hotkey), keyNote);
        // What a notice says: the hold where the desktop holds the key, and never "hold" elsewhere.
        const QString notice = offer.howToDictate(hotkey, t(u"main.hotkeyHint"));
        // A tip with news of its own says it only where the desktop's own notice has not: the
        // notice of shortcuts it binds none of, or of those it left unbound.
        QCOMPARE(offer.tipText(hotkey, t(u"main.hotkeyHint")), portal && !unbound ? notice : QString());
        // Checked in both directions: the text must say to hold the key where holds() is true and
        // must not where it is false. With no key at all, "hold " itself must be missing.
        QCOMPARE(
            notice.contains(QStringLiteral("hold ") + key, Qt::CaseInsensitive), offer.dictationKey(hotkey).holds());
    }

    // One row for each result the desktop can give. The two failures share a title and differ in
    // the body, which carries the reason.
    void theNoticesButtonAddsAndTells_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::newRow("added") << int(DesktopShortcuts::Failure::none) << t(u"shortcuts.gnome.addedTitle")
                               << AppLanguageStore::fillPlaceholders(
                                      t(u"shortcuts.gnome.bound"), {QStringLiteral("Ctrl+Alt+Space")});
        QTest::newRow("every key taken") << int(DesktopShortcuts::Failure::everyKeyTaken)
                                         << t(u"shortcuts.gnome.failedTitle") << t(u"shortcuts.gnome.taken");
        QTest::newRow("not kept") << int(DesktopShortcuts::Failure::notKept) << t(u"shortcuts.gnome.failedTitle")
                                  << t(u"shortcuts.gnome.notKept");
    }

    void theNoticesButtonAddsAndTells()
    {
        QFETCH(int, failure);
        QFETCH(QString, title);
        QFETCH(QString, body);
        HotkeyHealthStore health;
        health.setShortcutsUnavailable(true);
        auto shortcuts = std::make_shared<FakeDesktopShortcuts>();
        // The table carries the failure as a number, so it is turned back into the enum here.
        shortcuts->nextFailure = DesktopShortcuts::Failure(failure);
        DesktopShortcutOffer offer(&health);
        offer.setShortcuts(shortcuts);
        // notice() only builds the request and hands it back. Nothing reaches the centre yet, so
        // the single notice counted below is the one that tells the outcome.
        const UserNotificationRequest notice = offer.notice(QStringLiteral("No shortcuts"), QStringLiteral("Body"));
        QCOMPARE(notice.actions.size(), 1);
        QCOMPARE(notice.actions.at(0).title, t(u"shortcuts.gnome.add"));
        QVERIFY(!notice.identifier.isEmpty());

        // Calls what the desktop would call on a press of the button.
        notice.actions.at(0).invoked();
        // The fake counts attempts, so this is 1 in the failing rows as well: a press tries once
        // and does not try again by itself.
        QCOMPARE(shortcuts->adds, 1);
        QCOMPARE(m_notices->shown.size(), 1);
        QCOMPARE(m_notices->shown.at(0).title, title);
        QCOMPARE(m_notices->shown.at(0).body, body);
    }
};

// These tests use neither windows nor the clipboard, so an application without a GUI is enough.
MURMELA_TEST_GUILESS_MAIN(TestDesktopShortcutOffer)
#include "tst_desktopshortcutoffer.moc"
