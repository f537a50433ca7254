/*
 * Tests the session state machine of DictationCoordinator: how presses, releases, the HUD,
 * cancels, failures and hotkey restarts move it between idle, waiting for the microphone,
 * recording and transcribing. A Rig feeds it key events from a fake source and records what it
 * asks of the HUD, the session steps, the sounds and the notices. The fake steps do not record or
 * transcribe, so a test reports the start itself, or sets startAtOnce, and ends the processing
 * with processingEnded(). Sessions are told apart by a number, and reports carrying an old number
 * must have no effect.
 */
#include <QSignalSpy>
#include <QTest>

#include "account/AuthStore.h"
#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "dictation/session/AudioFeedback.h"
#include "dictation/session/DictationCoordinator.h"
#include "dictation/session/DictationNotify.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/WindowFrameStore.h"
#include "foundation/config/ConfigStore.h"
#include "SessionFakes.h"
#include "support/FakeKeyEventSource.h"
#include "support/LoggedText.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace std::chrono_literals;
using E = KeyEvent::Type;

// Lets the anchor preset be a column of a data table; the macro has to stand outside the anonymous
// namespace.
Q_DECLARE_METATYPE(murmela::HudAnchorPreset)

namespace {

// The key code sent with the flag changes for fn, the key that the default configuration holds to
// dictate. The log names this binding "Right Ctrl".
constexpr quint16 kFnKey = 63;

// A coordinator on a scripted keyboard with fake HUD, steps, sounds and notifications.
struct Rig : test::SessionTestEnvironment
{
    // A changed configuration is written to disk by a store of its own before the rig's store is
    // created, so the coordinator meets it as saved settings. The tracker is optional; without
    // one, no focused field is read for the session.
    explicit Rig(const std::function<void(AppConfig &)> &configure = {}, DictationTargetTracker *targets = nullptr)
    {
        if (configure) {
            ConfigStore writer;
            configure(writer.config());
            writer.persist();
        }
        configStore.emplace();
        authStore = std::make_unique<AuthStore>(AuthTokenStorage(AuthTokenStorage::Backend::File));
        // Ownership of both fakes passes to the coordinator, so the plain pointers are taken
        // before the moves and are valid while it lives.
        auto hudOwned = std::make_unique<test::FakeRecordingHUD>();
        auto stepsOwned = std::make_unique<test::FakeSessionSteps>();
        hud = hudOwned.get();
        steps = stepsOwned.get();
        coordinator = std::make_unique<DictationCoordinator>(*configStore, *authStore, &source,
            DictationCoordinator::Collaborators {std::move(hudOwned), std::move(stepsOwned), targets});
        // The hotkey monitor measures its debounces on this counter instead of real time, so a
        // test decides whether two edges lie close together or far apart.
        coordinator->hotkey().setClock([this] { return now; });
        coordinator->onDictationActiveChange = [this](bool active) { activeChanges << active; };
    }

    // fn down or up, well after the debounces of the edge before.
    void pressKey()
    {
        // One second on the fake clock puts this edge clear of the last one. Events sent to the
        // source without moving the clock count as chatter instead.
        now += 1000;
        source.send(E::FlagsChanged, kFnKey, HotkeyModifier::Function);
    }
    void releaseKey()
    {
        now += 1000;
        source.send(E::FlagsChanged, kFnKey, 0);
    }
    // The monitor's press handler, for states where the key cannot go down again.
    void press()
    {
        // Set before the start, since this flag is what marks the recording as held by the key.
        // The call bypasses the monitor, so the monitor does not regard the key as down.
        coordinator->hotkeyWantsRecording = true;
        coordinator->beginRecording();
    }
    // Reports the recorder's start for the session that is current now. It is needed wherever
    // startAtOnce is off, because the session otherwise stays in its preparation.
    void startReported() { coordinator->recordingStarted(coordinator->dictationSessionID); }

    qint64 now = 1000;
    test::FakeKeyEventSource source;
    std::optional<ConfigStore> configStore;
    std::unique_ptr<AuthStore> authStore;
    test::FakeRecordingHUD *hud = nullptr;
    test::FakeSessionSteps *steps = nullptr;
    QList<bool> activeChanges;
    // Declared last and so destroyed first, while the source, the stores and the values its
    // callbacks write to still exist.
    std::unique_ptr<DictationCoordinator> coordinator;
};

// Brings a started rig into one of the table's states without the keyboard.
void enterState(Rig &rig, const QString &state)
{
    // The names must match those in the table; an unknown one would leave the rig idle without an
    // error. The steps do not start at once here, which is what makes "preparing" a state that
    // lasts.
    DictationCoordinator &c = *rig.coordinator;
    if (state == u"idle")
        return;
    if (state == u"preparing") {
        rig.press();
    } else if (state == u"recording, hold") {
        rig.press();
        rig.startReported();
    } else if (state == u"recording, hands-free") {
        // A start from the HUD has no key behind it, so the session is hands-free and a later
        // release is not needed to end it.
        c.startDictationFromHUD();
        rig.startReported();
    } else if (state == u"processing") {
        rig.press();
        rig.startReported();
        // The release finishes the recording, and since the fake steps do not end the processing,
        // the rig stays in it.
        c.handleHotkeyRelease();
    }
}

// Carries out the action under test. Like the states, the actions are matched by name, and an
// unknown name does nothing.
void act(Rig &rig, const QString &action)
{
    DictationCoordinator &c = *rig.coordinator;
    if (action == u"press")
        rig.press();
    else if (action == u"release")
        c.handleHotkeyRelease();
    else if (action == u"hud orb")
        c.startDictationFromHUD();
    else if (action == u"cancel")
        c.cancelRecording();
    else if (action == u"restart")
        c.restartHotkey();
}

} // namespace

// Most tests build a Rig of their own, so session numbers start from 0 and the first session is 1.
class TestDictationCoordinator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What each entry point does in each state of a session.
    void stateTable_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("action");
        QTest::addColumn<DictationPhase>("phase");
        QTest::addColumn<int>("newSessions"); // how far the session number moves
        QTest::addColumn<int>("prepares");
        QTest::addColumn<int>("finishes");
        QTest::addColumn<int>("abandons");
        QTest::addColumn<int>("notifications");
        QTest::addColumn<bool>("queued");
        QTest::addColumn<bool>("restartDeferred");
        using P = DictationPhase;
        // The last three values are left out where a row expects no notice, no queued press and no
        // deferred restart, so a row that spells them out marks one of these cases.
        const auto row = [](const char *state, const char *action, P phase, int sessions, int prepares, int finishes,
                             int abandons, int notifications = 0, bool queued = false, bool deferred = false) {
            QTest::addRow("%s: %s", state, action)
                << QString::fromUtf8(state) << QString::fromUtf8(action) << phase << sessions << prepares << finishes
                << abandons << notifications << queued << deferred;
        };
        row("idle", "press", P::AwaitingMic, 1, 1, 0, 0);
        // A second press during the preparation begins a further session and prepares again. The
        // number goes from 1 to 2, and the first session is superseded without being counted as
        // abandoned.
        row("preparing", "press", P::AwaitingMic, 1, 1, 0, 0);
        row("recording, hold", "press", P::Recording, 0, 0, 0, 0);
        // In a hands-free recording a press is the way to end it, so it finishes; in a held one,
        // the row above, it changes nothing.
        row("recording, hands-free", "press", P::Transcribing, 0, 0, 1, 0);
        // The press is remembered rather than refused: no session starts yet and no notice
        // appears, but the queued flag is set.
        row("processing", "press", P::Transcribing, 0, 0, 0, 0, 0, true);
        row("idle", "release", P::Idle, 0, 0, 0, 0);
        // The number moves although nothing new is prepared: abandoning a session advances it, so
        // that a start still on its way no longer matches.
        row("preparing", "release", P::Idle, 1, 0, 0, 1);
        row("recording, hold", "release", P::Transcribing, 0, 0, 1, 0);
        row("recording, hands-free", "release", P::Transcribing, 0, 0, 1, 0);
        row("processing", "release", P::Transcribing, 0, 0, 0, 0);
        row("idle", "hud orb", P::AwaitingMic, 1, 1, 0, 0);
        row("preparing", "hud orb", P::AwaitingMic, 1, 1, 0, 0);
        row("recording, hold", "hud orb", P::Transcribing, 0, 0, 1, 0);
        row("recording, hands-free", "hud orb", P::Transcribing, 0, 0, 1, 0);
        // Unlike a key press, a start from the HUD is not queued during the processing; the user
        // gets one notice.
        row("processing", "hud orb", P::Transcribing, 0, 0, 0, 0, 1);
        row("idle", "cancel", P::Idle, 0, 0, 0, 0);
        // Cancel leaves a preparation alone. In the rows below it discards a recording or its
        // processing and advances the number.
        row("preparing", "cancel", P::AwaitingMic, 0, 0, 0, 0);
        row("recording, hold", "cancel", P::Idle, 1, 0, 0, 1);
        row("recording, hands-free", "cancel", P::Idle, 1, 0, 0, 1);
        row("processing", "cancel", P::Idle, 1, 0, 0, 1);
        row("idle", "restart", P::Idle, 0, 0, 0, 0);
        // With a session under way the restart is just noted, whatever the phase, and the session
        // goes on undisturbed.
        row("preparing", "restart", P::AwaitingMic, 0, 0, 0, 0, 0, false, true);
        row("recording, hold", "restart", P::Recording, 0, 0, 0, 0, 0, false, true);
        row("recording, hands-free", "restart", P::Recording, 0, 0, 0, 0, 0, false, true);
        row("processing", "restart", P::Transcribing, 0, 0, 0, 0, 0, false, true);
    }
    // Brings a fresh rig into the state, performs one action, and compares the phase, the counts
    // and the flags. Nothing ends the processing here, so rows that reach it stay in it.
    void stateTable()
    {
        QFETCH(QString, state);
        QFETCH(QString, action);
        QFETCH(DictationPhase, phase);
        QFETCH(int, newSessions);
        QFETCH(int, prepares);
        QFETCH(int, finishes);
        QFETCH(int, abandons);
        QFETCH(int, notifications);
        QFETCH(bool, queued);
        QFETCH(bool, restartDeferred);
        Rig rig;
        rig.coordinator->start();
        enterState(rig, state);
        // Entering the state may itself prepare or finish a session, so the counts are compared as
        // differences. In "preparing: press" one session is prepared on entry and one by the
        // action, and the row expects 1.
        const quint64 session = rig.coordinator->dictationSessionID;
        const qsizetype prepared = rig.steps->prepared.size();
        const qsizetype finished = rig.steps->finished.size();

        act(rig, action);
        // The pending-prep cancel comes 0.15 s after a release during the preparation.
        QTRY_COMPARE(rig.coordinator->phase(), phase);
        // The number is awaited as well as the phase, since in "preparing: release" it moves only
        // when that delayed cancel has run.
        QTRY_COMPARE(rig.coordinator->dictationSessionID, session + newSessions);
        QCOMPARE(rig.steps->prepared.size() - prepared, prepares);
        QCOMPARE(rig.steps->finished.size() - finished, finishes);
        // An absolute count, as is the one for notices below: entering the states causes neither.
        QCOMPARE(rig.steps->abandoned.size(), abandons);
        QCOMPARE(rig.notifications->titles.size(), notifications);
        QCOMPARE(rig.coordinator->queuedHotkeyRecordingAfterProcessing, queued);
        QCOMPARE(rig.coordinator->pendingHotkeyRestart, restartDeferred);
        // The health store follows the flags a turn of the loop later.
        QTRY_COMPARE(rig.health.dictationPhase(), phase);
    }

    // One hold-to-talk session from the real monitor's edges: numbers, phases, feedback.
    void holdToTalkFromTheKeyboard()
    {
        Rig rig;
        // The fake reports the start from within the preparation, so the phase can be compared
        // with Recording straight after the press.
        rig.steps->startAtOnce = true;
        rig.coordinator->start();
        QSignalSpy phases(&rig.health, &HotkeyHealthStore::dictationPhaseChanged);

        rig.pressKey();
        QCOMPARE(rig.coordinator->dictationSessionID, 1u);
        QCOMPARE(rig.steps->prepared, QList<quint64> {1});
        QCOMPARE(rig.coordinator->phase(), DictationPhase::Recording);
        QCOMPARE(rig.sounds->played, QStringList {u"Pop"_qs});
        QVERIFY(rig.hud->calls.contains(u"attachRecorder"_qs));
        QTRY_COMPARE(rig.health.dictationPhase(), DictationPhase::Recording);

        rig.releaseKey();
        QTRY_COMPARE(rig.coordinator->phase(), DictationPhase::Transcribing);
        QCOMPARE(rig.steps->finished, QList<quint64> {1});
        QCOMPARE(rig.sounds->played, (QStringList {u"Pop"_qs, u"Tink"_qs}));
        QTRY_COMPARE(rig.health.dictationPhase(), DictationPhase::Transcribing);

        // Takes the place of the end of a transcription, which the fake steps do not report on
        // their own.
        rig.coordinator->processingEnded(1);
        QCOMPARE(rig.coordinator->phase(), DictationPhase::Idle);
        QTRY_COMPARE(rig.health.dictationPhase(), DictationPhase::Idle);
        // A session that ends normally keeps its number and stays the current one. A cancelled one
        // does not, as cancelledRecordingEndsIdleAndInactive shows.
        QCOMPARE(rig.coordinator->dictationSessionID, 1u);
        QCOMPARE(rig.hud->calls.last(), u"returnToAnchor"_qs);
        QVERIFY(rig.coordinator->isCurrentSession(1));
        QVERIFY(!rig.activeChanges.isEmpty());
        QCOMPARE(rig.activeChanges.last(), false);
        QVERIFY(rig.activeChanges.contains(true));
        // A lower bound: the recording, the transcription and the return to idle each bring one
        // change, and further ones do no harm.
        QVERIFY(phases.count() >= 3);
    }

    // A desktop that binds shortcuts by name binds them again only in a new session, which ends a
    // held key: the set declared at the start stays the same through a recording.
    void aRecordingDeclaresNoNewShortcut()
    {
        Rig rig;
        rig.steps->startAtOnce = true;
        rig.coordinator->start();
        const auto declaredIds = [&rig] {
            QSet<QString> ids;
            for (const DeclaredShortcut &shortcut : rig.source.declared())
                ids.insert(shortcut.id);
            return ids;
        };
        const QSet<QString> declared = declaredIds();
        // The cancel shortcut is already declared while idle, which is why the recording can rely
        // on it without declaring anything new.
        QVERIFY(declared.contains(u"cancel"_qs));

        rig.pressKey();
        QCOMPARE(rig.coordinator->phase(), DictationPhase::Recording);
        // The monitor for the cancel key comes with the recording, yet the set of ids below must
        // stay what it was.
        QVERIFY(rig.coordinator->escapeMonitorInstalled());
        QCOMPARE(declaredIds(), declared);
        rig.releaseKey();
        QTRY_COMPARE(rig.coordinator->phase(), DictationPhase::Transcribing);
        rig.coordinator->processingEnded(1);
        QCOMPARE(declaredIds(), declared);
    }

    // Where the source leaves the cancel key to the other applications, the hotkey settings say so.
    void aCancelKeyLeftToOthersIsShown_data()
    {
        QTest::addColumn<bool>("leftToOthers");
        QTest::newRow("bound") << false;
        QTest::newRow("left to the other applications") << true;
    }

    void aCancelKeyLeftToOthersIsShown()
    {
        QFETCH(bool, leftToOthers);
        Rig rig;
        // Set before start(), because the health store is read straight after it without waiting.
        if (leftToOthers)
            rig.source.setLeftToOthers({u"cancel"_qs});
        rig.coordinator->start();
        QCOMPARE(rig.health.cancelKeyUnbound(), leftToOthers);
    }

    // The HUD names the cancel key only where it cancels: not where the desktop leaves it unbound,
    // nor during a hold on a desktop that ends a hold at any other key (Plasma's portal), where the
    // HUD names its own Cancel; a hands-free dictation there keeps its key.
    void theHudNamesTheCancelKeyOnlyWhereItCancels_data()
    {
        QTest::addColumn<bool>("leftToOthers");
        QTest::addColumn<bool>("endsHolds");
        QTest::addColumn<bool>("handsFree");
        QTest::addColumn<QString>("named");
        QTest::newRow("a hold, every key heard") << false << false << false << u"Esc"_qs;
        QTest::newRow("a hold, the key left unbound") << true << false << false << QString();
        QTest::newRow("a hold the desktop ends at any key") << false << true << false << QString();
        QTest::newRow("hands-free there") << false << true << true << u"Esc"_qs;
        QTest::newRow("hands-free, the key left unbound") << true << true << true << QString();
    }

    // Builds the two kinds of session directly from the coordinator's flags, then reads which key
    // name the HUD was given. An empty name means that the HUD names no key.
    void theHudNamesTheCancelKeyOnlyWhereItCancels()
    {
        QFETCH(bool, leftToOthers);
        QFETCH(bool, endsHolds);
        QFETCH(bool, handsFree);
        QFETCH(QString, named);
        Rig rig;
        if (leftToOthers)
            rig.source.setLeftToOthers({u"cancel"_qs});
        rig.source.setEndsHoldAtOtherKeys(endsHolds);
        rig.steps->startAtOnce = true;
        rig.coordinator->start();
        QCOMPARE(rig.health.holdEndsAtOtherKeys(), endsHolds);
        // Both flags must be set before beginRecording(). With startAtOnce the recording begins
        // inside that call, and by then it has to be known whether this is a hold or a hands-free
        // session.
        rig.coordinator->hotkeyWantsRecording = !handsFree;
        rig.coordinator->isHandsFreeSession = handsFree;
        rig.coordinator->beginRecording();
        QTRY_COMPARE(rig.coordinator->phase(), DictationPhase::Recording);
        QCOMPARE(rig.hud->cancelKeyName, named);
    }

    // A shortcut the desktop did not bind is told once, not assumed bound: the desktop's answers
    // at a start come one session after another, and one notice names what they left, in the
    // grammar of how many.
    void anUnboundShortcutIsNoticed()
    {
        Rig rig;
        // Shortens the time during which answers are gathered into one notice, so the test need
        // not sit through the normal wait.
        rig.coordinator->setUnboundNoticeSettleMs(50);
        rig.coordinator->start();
        const qsizetype before = rig.notifications->titles.size();
        DeclaredShortcut dictation;
        dictation.id = u"dictation_hotkey"_qs;
        dictation.description = u"Right Ctrl"_qs;
        DeclaredShortcut paste;
        paste.id = u"paste_last_hotkey"_qs;
        paste.description = u"Ctrl+Super+V"_qs;
        // Two answers in a row, the second containing the first. Both fall within the settling
        // time, so a single notice follows and names each key once.
        rig.source.setUnapproved({dictation});
        rig.source.setUnapproved({dictation, paste});
        QTRY_COMPARE(rig.notifications->titles.size(), before + 1);
        // Two shortcuts take the plural text, with their descriptions joined by a comma in the
        // order the source reported them.
        QCOMPARE(rig.notifications->bodies.last(),
            AppLanguageStore::fillPlaceholders(
                AppLanguageStore::shared().t(u"notify.shortcutsUnbound.body"), {u"Right Ctrl, Ctrl+Super+V"_qs}));
        QCOMPARE(rig.health.unapprovedShortcuts(), (QStringList {u"Right Ctrl"_qs, u"Ctrl+Super+V"_qs}));
        // The same answer again is no news, nor a key told already: the next notice names only
        // the key that is new.
        rig.source.setUnapproved({dictation});
        // Both keys have been told by now, so neither this answer nor the one before adds a
        // notice. The answer with the cancel key does, and its text for a single shortcut names
        // that key alone.
        rig.source.setUnapproved({dictation, paste});
        DeclaredShortcut cancel;
        cancel.id = u"cancel"_qs;
        cancel.description = u"Ctrl+Escape"_qs;
        rig.source.setUnapproved({dictation, paste, cancel});
        QTRY_COMPARE(rig.notifications->titles.size(), before + 2);
        QCOMPARE(rig.notifications->bodies.last(),
            AppLanguageStore::fillPlaceholders(
                AppLanguageStore::shared().t(u"notify.shortcutsUnbound.bodyOne"), {u"Ctrl+Escape"_qs}));

        // A desktop that binds nothing at all is told once, with what works there instead.
        rig.source.setOffersNoShortcuts(true);
        // Compared without waiting: the notice that no shortcuts are offered does not go through
        // the settling time.
        QCOMPARE(rig.notifications->titles.size(), before + 3);
        QVERIFY(rig.notifications->bodies.last().contains(u"murmela --toggle-dictation"_qs));
        QVERIFY(rig.health.shortcutsUnavailable());
        // The list of single keys is emptied, because the general state now covers them.
        QVERIFY(rig.health.unapprovedShortcuts().isEmpty());
        rig.source.setUnapproved({dictation});
        // Nor again when the hotkey restarts over it.
        rig.source.setOffersNoShortcuts(false);
        rig.source.setOffersNoShortcuts(true);
        // The count stands for the whole sequence above: neither the known key reported again nor
        // the switch off and on may add a notice.
        QCOMPARE(rig.notifications->titles.size(), before + 3);
    }

    // "Paste it with Ctrl+V" only where every application reads the clipboard we wrote.
    void theClipboardNoticeSaysWhereItPastes_data()
    {
        QTest::addColumn<bool>("everywhere");
        QTest::addColumn<QString>("key");
        QTest::newRow("every application") << true << u"notify.copiedFallback.body"_qs;
        QTest::newRow("X11 applications only") << false << u"notify.copiedFallbackX11.body"_qs;
    }
    // Asks for the notice's text under each answer about the clipboard's reach and compares it
    // with the translation under the expected key.
    void theClipboardNoticeSaysWhereItPastes()
    {
        QFETCH(bool, everywhere);
        QFETCH(QString, key);
        setClipboardReach([everywhere] { return everywhere; });
        const QString body = copiedFallbackBody();
        // The setting is global, so it is cleared before the comparison: a failing QCOMPARE leaves
        // the function at once and would carry the fake answer into later tests.
        setClipboardReach(nullptr);
        QCOMPARE(body, AppLanguageStore::fillPlaceholders(AppLanguageStore::shared().t(key), {u"Ctrl+V"_qs}));
    }

    // The recorder starts at the press; the focused field, whose read may wait seconds on a
    // crowded window, is read once it runs, and the session still gets its context.
    void recorderStartsBeforeTheFieldIsRead()
    {
        // Declared before the rig, and so destroyed after it, because the coordinator keeps a
        // pointer to the desktop's targets.
        test::DeliveryDesktop desktop;
        Rig rig({}, &desktop.targets);
        int readsAtStart = -1;
        // Notes how often the field had been read when the preparation began. The initial -1 tells
        // a preparation that did not happen from one with no reads.
        rig.steps->onPrepare = [&] { readsAtStart = desktop.accessibility.fieldReads; };
        rig.steps->startAtOnce = true;
        rig.press();
        QCOMPARE(readsAtStart, 0);
        QCOMPARE(rig.coordinator->phase(), DictationPhase::Recording);
        // By the time the press returns the field has been read, so the context is captured within
        // the same call, just after the recorder's start.
        QVERIFY(desktop.accessibility.fieldReads > 0);
        QVERIFY(desktop.targets.capturedContext);
        QCOMPARE(desktop.targets.capturedContext->textbox.before, u"Dear Ann, "_qs);
        QCOMPARE(rig.coordinator->dictationTargetBundleId, u"org.example.Editor"_qs);
    }

    // Letting the key go ends the recording before the next event is read; the key's chatter
    // right after it starts nothing.
    void releaseEndsTheRecordingAtOnce()
    {
        Rig rig;
        rig.steps->startAtOnce = true;
        rig.coordinator->start();
        rig.pressKey();
        QCOMPARE(rig.coordinator->phase(), DictationPhase::Recording);
        rig.releaseKey();
        // Compared without waiting, since the finish must happen inside the release event itself
        // and not after the settling time.
        QCOMPARE(rig.steps->finished, QList<quint64> {1});
        QCOMPARE(rig.coordinator->phase(), DictationPhase::Transcribing);
        // Down and up again without moving the clock, so both edges lie within the debounce of the
        // release. Taken as a real press, they would set the queued flag checked below.
        rig.source.send(E::FlagsChanged, kFnKey, HotkeyModifier::Function);
        rig.source.send(E::FlagsChanged, kFnKey, 0);
        // The absence of a queued press proves something only once the monitor has finished
        // judging the release.
        QTRY_VERIFY(!rig.coordinator->hotkey().isReleaseSettling());
        QVERIFY(!rig.coordinator->queuedHotkeyRecordingAfterProcessing);
        QCOMPARE(rig.steps->prepared, QList<quint64> {1});
    }

    // The microphone goes away and no input follows: the user is told where, and what was said
    // before goes on to be transcribed, as a release would send it.
    void aLostMicrophoneEndsTheRecordingWithANotice()
    {
        Rig rig;
        rig.steps->startAtOnce = true;
        rig.coordinator->start();
        rig.pressKey();
        QCOMPARE(rig.coordinator->phase(), DictationPhase::Recording);
        const qsizetype before = rig.notifications->titles.size();
        // Raises the recorder's signal by hand. Its argument is the position in milliseconds, so
        // 2000 becomes "0:02" in the notice.
        Q_EMIT rig.coordinator->recorder().inputLost(2000);
        QCOMPARE(rig.steps->finished, QList<quint64> {1});
        QCOMPARE(rig.coordinator->phase(), DictationPhase::Transcribing);
        QCOMPARE(rig.notifications->titles.size(), before + 1);
        QCOMPARE(rig.notifications->bodies.last(), u"The microphone went away at 0:02; what came before is kept."_qs);
        // Told once: a loss after the recording ended says nothing more.
        Q_EMIT rig.coordinator->recorder().inputLost(2000);
        QCOMPARE(rig.notifications->titles.size(), before + 1);
    }

    // The default hands-free chord (fn+Space) made while fn holds a recording turns it into a
    // lasting hands-free one: letting fn go does not end it, the next press of fn does. Space may
    // come before or after the recorder has started.
    void defaultHandsFreeChordOutlastsTheRelease_data()
    {
        QTest::addColumn<bool>("startedBeforeSpace");
        QTest::newRow("recorder started, then Space") << true;
        QTest::newRow("Space, then the recorder starts") << false;
    }
    // Runs the chord before or after the recorder's start. In the second row hands-free is chosen
    // while the session is still preparing and must survive the start that is reported later.
    void defaultHandsFreeChordOutlastsTheRelease()
    {
        QFETCH(bool, startedBeforeSpace);
        Rig rig([](AppConfig &config) { config.handsFreeEnabled = true; });
        rig.steps->startAtOnce = startedBeforeSpace;
        rig.coordinator->start();
        rig.coordinator->tapShortcuts().setOwnTextInputCheck([] { return false; });
        rig.pressKey();
        QCOMPARE(rig.steps->prepared, QList<quint64> {1});
        // Space goes down with the fn flag still set and no release of fn in between, so the chord
        // falls inside the hold that began session 1.
        rig.source.send(E::KeyDown, 49, HotkeyModifier::Function);
        QTRY_VERIFY(rig.coordinator->isHandsFreeSession);
        // The HUD is told, so that it shows the hands-free look.
        QCOMPARE(rig.hud->calls.count(u"showHandsFree"_qs), 1);
        rig.source.send(E::KeyUp, 49, HotkeyModifier::Function);
        // The start comes late in this row, after the chord. It must not turn the session back
        // into a held one, or the release below would end it.
        if (!startedBeforeSpace)
            rig.startReported();
        rig.releaseKey();
        QTRY_VERIFY(!rig.coordinator->hotkey().isReleaseSettling());
        // Runs what the release may have queued, so that a finish arriving late would show up in
        // the comparisons that follow.
        QCoreApplication::processEvents();
        QCOMPARE(rig.coordinator->phase(), DictationPhase::Recording);
        QVERIFY(rig.steps->finished.isEmpty());
        QCOMPARE(rig.steps->prepared, QList<quint64> {1});

        // The same session, hands-free by now, is ended by the press itself. The finished list is
        // compared before fn is let go.
        rig.pressKey();
        QCOMPARE(rig.steps->finished, QList<quint64> {1});
        QCOMPARE(rig.coordinator->phase(), DictationPhase::Transcribing);
    }

    // The HUD's finish (a click on the capsule) ends only a running recording: on an idle HUD,
    // where it is a click on a notice or an error toast, it starts nothing.
    void hudFinishEndsOnlyARecording()
    {
        Rig rig;
        rig.steps->startAtOnce = true;
        rig.coordinator->start();
        // The handler is set by the coordinator, not by the test; calling it has the effect of the
        // click.
        QVERIFY(rig.hud->handlers.onFinishRecording);
        rig.hud->handlers.onFinishRecording();
        QCOMPARE(rig.coordinator->phase(), DictationPhase::Idle);
        QVERIFY(rig.steps->prepared.isEmpty());
        rig.coordinator->startDictationFromHUD();
        QCOMPARE(rig.coordinator->phase(), DictationPhase::Recording);
        // The same handler as before, now with a recording under way, so the difference in outcome
        // comes from the coordinator's state alone.
        rig.hud->handlers.onFinishRecording();
        QCOMPARE(rig.steps->finished, QList<quint64> {1});
    }

    // Presses during a transcription leave one queued start, taken only while the key is held.
    void queuedPressWhileTranscribing_data()
    {
        QTest::addColumn<int>("presses");
        QTest::addColumn<bool>("heldAtTheEnd");
        QTest::newRow("held when processing ends") << 1 << true;
        QTest::newRow("released before processing ends") << 1 << false;
        QTest::newRow("three presses, held") << 3 << true;
    }
    // However many presses come during the processing, at most one new session follows. Whether it
    // does depends on the key being down when the processing ends, not on the presses made.
    void queuedPressWhileTranscribing()
    {
        QFETCH(int, presses);
        QFETCH(bool, heldAtTheEnd);
        Rig rig;
        rig.steps->startAtOnce = true;
        rig.coordinator->start();
        // A hands-free session, so that the keyboard is free while it is processed.
        rig.coordinator->startDictationFromHUD();
        // The second call finishes what the first one started, so the rig is processing session 1
        // with the key still up.
        rig.coordinator->startDictationFromHUD();
        QCOMPARE(rig.coordinator->phase(), DictationPhase::Transcribing);

        for (int i = 0; i < presses; ++i) {
            rig.pressKey();
            QVERIFY(rig.coordinator->queuedHotkeyRecordingAfterProcessing);
            // The key is let go after each press but the last, and after that one too if the row
            // wants it up at the end. With three presses and the key held, the releases follow the
            // first and the second press.
            if (i + 1 < presses || !heldAtTheEnd) {
                rig.releaseKey();
                // A release counts once the monitor has settled it. Without the wait, the next
                // press could run into the hold before it.
                QTRY_VERIFY(!rig.coordinator->hotkey().isHeld());
            }
        }
        QCOMPARE(rig.coordinator->dictationSessionID, 1u);
        QCOMPARE(rig.steps->prepared.size(), 1);

        rig.coordinator->processingEnded(1);
        // The queued flag is cleared whether or not it led to a session, so an old press cannot
        // start one later.
        QVERIFY(!rig.coordinator->queuedHotkeyRecordingAfterProcessing);
        QCOMPARE(rig.coordinator->dictationSessionID, heldAtTheEnd ? 2u : 1u);
        QCOMPARE(rig.steps->prepared.size(), heldAtTheEnd ? 2 : 1);
        QCOMPARE(rig.coordinator->phase(), heldAtTheEnd ? DictationPhase::Recording : DictationPhase::Idle);
    }

    // After a restart, at once or deferred to the end of processing, the hotkey still starts
    // sessions.
    void hotkeyWorksAfterARestart_data()
    {
        QTest::addColumn<bool>("duringASession");
        QTest::newRow("restart while idle") << false;
        QTest::newRow("restart deferred by a session") << true;
    }
    void hotkeyWorksAfterARestart()
    {
        QFETCH(bool, duringASession);
        Rig rig;
        rig.steps->startAtOnce = true;
        rig.coordinator->start();
        // The number of sessions used up before the final press: 0 when the restart came while
        // idle, 1 when a session held it back. The press then has to begin the next one.
        quint64 sessions = 0;
        if (duringASession) {
            rig.pressKey();
            rig.coordinator->restartHotkey();
            QVERIFY(rig.coordinator->pendingHotkeyRestart);
            QVERIFY(test::loggedText().contains(u"Hotkey restart deferred — dictation active"_qs));
            rig.releaseKey();
            QTRY_COMPARE(rig.coordinator->phase(), DictationPhase::Transcribing);
            // The release ends the recording but not the session; as long as it is being
            // processed, the restart goes on waiting.
            QVERIFY(rig.coordinator->pendingHotkeyRestart);
            QVERIFY(!test::loggedText().contains(u"Hotkey restarted: "_qs));
            rig.coordinator->processingEnded(1);
            sessions = 1;
        } else {
            rig.coordinator->restartHotkey();
        }
        QVERIFY(!rig.coordinator->pendingHotkeyRestart);
        // The restart takes effect within processingEnded(), or at once when idle, so the flag and
        // the log are checked without waiting.
        QVERIFY(test::loggedText().contains(u"Hotkey restarted: Right Ctrl, ax=true, axFlag=true, eventTap=true"_qs));
        QVERIFY(rig.coordinator->hotkey().isCaptureActive());

        rig.pressKey();
        QCOMPARE(rig.coordinator->dictationSessionID, sessions + 1);
        QCOMPARE(rig.coordinator->phase(), DictationPhase::Recording);
        rig.releaseKey();
        QTRY_COMPARE(rig.coordinator->phase(), DictationPhase::Transcribing);
        QCOMPARE(rig.steps->finished.last(), sessions + 1);
    }

    // A restart held back by a session is applied by every end of it, not only by a transcription.
    void aDeferredRestartIsAppliedByEveryEnd_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("cancel while the key holds the recording") << u"cancel held"_qs;
        QTest::newRow("cancel of a hands-free recording") << u"cancel hands-free"_qs;
        QTest::newRow("cancel of the processing") << u"cancel processing"_qs;
        QTest::newRow("the recorder does not start") << u"start failed"_qs;
        QTest::newRow("the recording fails") << u"recording failed"_qs;
        QTest::newRow("release during the preparation") << u"release preparing"_qs;
    }
    // Brings a session to the point the row names, asks for a restart, and then ends the session
    // in that way. However it ends, the flag must clear and the capture must be running again.
    void aDeferredRestartIsAppliedByEveryEnd()
    {
        QFETCH(QString, end);
        Rig rig;
        rig.coordinator->start();
        DictationCoordinator &c = *rig.coordinator;
        // These three rows need the monitor to have seen the key go down, because a real release
        // follows later. The others start from the HUD and leave the keyboard out.
        const bool fromTheKey = end == u"cancel held" || end == u"cancel processing" || end == u"release preparing";
        if (fromTheKey)
            rig.pressKey();
        else
            c.startDictationFromHUD();
        // The two rows left out end during the preparation, so the start must not be reported for
        // them.
        if (end != u"start failed" && end != u"release preparing")
            rig.startReported();
        if (end == u"cancel processing") {
            rig.releaseKey();
            QTRY_COMPARE(c.phase(), DictationPhase::Transcribing);
        }
        c.restartHotkey();
        QVERIFY(c.pendingHotkeyRestart);

        if (end.startsWith(u"cancel"))
            c.cancelRecording();
        else if (end == u"start failed")
            c.recordingStartFailed(c.dictationSessionID, u"no input"_qs);
        else if (end == u"recording failed")
            c.recordingFailed(c.dictationSessionID, u"device gone"_qs, u"Recording failed"_qs,
                MurmelaNotificationCategory::DictationIssues);
        // For "release preparing" this release is the end being tested. For "cancel held" the
        // recording is already cancelled, but the key is still down and has to come up.
        if (end == u"cancel held" || end == u"release preparing")
            rig.releaseKey();

        QTRY_COMPARE(c.phase(), DictationPhase::Idle);
        QTRY_VERIFY(!c.pendingHotkeyRestart);
        QVERIFY(test::loggedText().contains(u"Hotkey restarted: "_qs));
        QVERIFY(c.hotkey().isCaptureActive());
    }

    // A restart normally switches the capture on. With the capture suspended it must stay off, and
    // the press afterwards reaches no session: the number remains 0.
    void suspendedCaptureStaysOffAcrossARestart()
    {
        Rig rig;
        rig.coordinator->start();
        rig.coordinator->hotkeyCaptureSuspended = true;
        rig.coordinator->restartHotkey();
        QVERIFY(!rig.coordinator->hotkey().isCaptureActive());
        rig.pressKey();
        QCOMPARE(rig.coordinator->dictationSessionID, 0u);
    }

    // Letting go before the recorder runs gives the session up: number 1 is abandoned and the
    // counter moves to 2. A start reported for 1 afterwards no longer matches, so neither the
    // phase nor the start sound follows.
    void releaseBeforeTheStartAbandonsTheSession()
    {
        Rig rig;
        rig.coordinator->start();
        rig.pressKey();
        rig.releaseKey();
        QTRY_COMPARE(rig.coordinator->dictationSessionID, 2u);
        QCOMPARE(rig.steps->abandoned, QList<quint64> {1});
        // The start that was still on its way belongs to the abandoned session.
        rig.coordinator->recordingStarted(1);
        QCOMPARE(rig.coordinator->phase(), DictationPhase::Idle);
        QVERIFY(rig.sounds->played.isEmpty());
    }

    // The release schedules a cancel of the session in preparation, and the second press comes
    // before it runs. That press begins session 2, which the outstanding cancel must leave alone.
    void pressAgainWithinTheCancelDelayStartsANewSession()
    {
        Rig rig;
        rig.coordinator->start();
        rig.press();
        rig.coordinator->handleHotkeyRelease();
        rig.press();
        QCOMPARE(rig.coordinator->dictationSessionID, 2u);
        // Reports for the current session, number 2, which must record as if the first press had
        // not happened.
        rig.startReported();
        QCOMPARE(rig.coordinator->phase(), DictationPhase::Recording);
        QVERIFY(rig.steps->abandoned.isEmpty());
        // The first session's start, late, is dropped.
        rig.coordinator->recordingStarted(1);
        // One sound means one start was accepted: session 2's was, session 1's was not.
        QCOMPARE(rig.sounds->played, QStringList {u"Pop"_qs});
    }

    // Cancelling leaves the session marked as delivered and its number no longer current, so work
    // still running for session 1 can tell that it has been overtaken.
    void cancelledRecordingEndsIdleAndInactive()
    {
        Rig rig;
        rig.steps->startAtOnce = true;
        rig.coordinator->start();
        rig.pressKey();
        rig.coordinator->cancelRecording();
        QCOMPARE(rig.coordinator->pasteDeliveredSessionID, std::optional<quint64>(1));
        QVERIFY(!rig.coordinator->isCurrentSession(1));
        QVERIFY(rig.coordinator->cancelled);
        QCOMPARE(rig.activeChanges.last(), false);
        QTRY_COMPARE(rig.health.dictationPhase(), DictationPhase::Idle);
        // The release that follows finds nothing to finish.
        rig.releaseKey();
        // The release is awaited to its end first; until then an empty finished list would prove
        // little.
        QTRY_VERIFY(!rig.coordinator->hotkey().isHeld());
        QVERIFY(rig.steps->finished.isEmpty());
    }

    void manualTestRecording_data()
    {
        QTest::addColumn<EngineMode>("mode");
        QTest::addColumn<bool>("blocked");
        QTest::newRow("cloud, signed out") << EngineMode::Cloud << true;
        QTest::newRow("auto, signed out") << EngineMode::Auto << false;
        QTest::newRow("local, signed out") << EngineMode::Local << false;
    }
    // Without an account the cloud mode is refused before anything is prepared, and the reason
    // goes to the caller's handler. The other two modes go ahead, since they do not depend on
    // being signed in at this point.
    void manualTestRecording()
    {
        QFETCH(EngineMode, mode);
        QFETCH(bool, blocked);
        Rig rig([mode](AppConfig &config) { config.engineMode = mode; });
        rig.coordinator->start();
        QStringList heard;
        rig.coordinator->startManualRecording([&heard](const QString &text) { heard << text; });
        QCOMPARE(rig.steps->prepared.size(), blocked ? 0 : 1);
        QCOMPARE(heard.size(), blocked ? 1 : 0);
        QCOMPARE(rig.coordinator->isManualTest, !blocked);
        QCOMPARE(rig.coordinator->pendingRecordingAfterModel, false);
        if (blocked) {
            // The notice and the handler must carry the same sentence.
            QCOMPARE(rig.notifications->bodies, heard);
            // A text beginning with "main." would be a translation key shown in place of its
            // translation.
            QVERIFY(!heard.first().startsWith(u"main."_qs));
            return;
        }
        // A later refusal of the same session reaches the handler once.
        rig.coordinator->recordingStartFailed(1, u"no microphone"_qs);
        // The repeated refusal finds the handler already used up, so the caller hears the reason
        // once and the test state stays cleared.
        rig.coordinator->recordingStartFailed(1, u"no microphone"_qs);
        QCOMPARE(heard, QStringList {u"no microphone"_qs});
        QVERIFY(!rig.coordinator->isManualTest);
    }

    // Built by hand because the rig supplies fake steps and a fake HUD. Here the coordinator gets
    // no collaborators, and a press must then end in one notice and the idle phase instead of a
    // session that waits for a recorder.
    void noRecordingPathFailsTheStartHonestly()
    {
        // Comes first, so that the stores created below read and write in the temporary home.
        test::TempHome home;
        HotkeyHealthStore health;
        HotkeyHealthStore::replaceShared(&health);
        auto notifications = std::make_shared<test::RecordingNotificationCenter>();
        MurmelaNotifier::setCenter(notifications);
        test::FakeKeyEventSource source;
        ConfigStore configStore;
        AuthStore authStore(AuthTokenStorage(AuthTokenStorage::Backend::File));
        {
            // Lives in a scope of its own, so it is gone before the shared health store and the
            // notification centre are taken away.
            DictationCoordinator coordinator(configStore, authStore, &source);
            coordinator.start();
            coordinator.hotkey().setClock([] { return 5000; });
            source.send(E::FlagsChanged, kFnKey, HotkeyModifier::Function);
            QCOMPARE(coordinator.dictationSessionID, 1u);
            // The press, the failed start and the return to idle all happen within the one key
            // event, so nothing is awaited.
            QCOMPARE(coordinator.phase(), DictationPhase::Idle);
            QCOMPARE(notifications->titles.size(), 1);
            QVERIFY(test::loggedText().contains(u"HUD (no panel): back to anchor front=false visible=true"_qs));
            QVERIFY(test::loggedText().contains(u"Recording start failed: no recorder is connected"_qs));
        }
        MurmelaNotifier::setCenter(nullptr);
        HotkeyHealthStore::replaceShared(nullptr);
    }

    void bindingFromTheConfiguration_data()
    {
        QTest::addColumn<std::optional<HotkeyBinding>>("dictationHotkey");
        QTest::addColumn<HotkeyMode>("legacy");
        QTest::addColumn<HotkeyBinding>("expected");
        const HotkeyBinding chord {HotkeyHoldKind::Chord, 2, HotkeyModifier::Control, HotkeyTrigger::Hold};
        // A single modifier key becomes a ModifierOnly binding, while the row below turns a
        // modifier with Space into a Chord. Both use the Hold trigger.
        QTest::newRow("legacy right option")
            << std::optional<HotkeyBinding>() << HotkeyMode::RightOption
            << HotkeyBinding {HotkeyHoldKind::ModifierOnly, 61, 0, HotkeyTrigger::Hold};
        QTest::newRow("legacy control space")
            << std::optional<HotkeyBinding>() << HotkeyMode::ControlSpace
            << HotkeyBinding {HotkeyHoldKind::Chord, 49, HotkeyModifier::Control, HotkeyTrigger::Hold};
        QTest::newRow("configured binding wins") << std::optional(chord) << HotkeyMode::RightOption << chord;
    }
    // The older mode setting is used only when no explicit binding is stored. In the last row both
    // are set, and Control with key 2 wins over the right option key.
    void bindingFromTheConfiguration()
    {
        QFETCH(std::optional<HotkeyBinding>, dictationHotkey);
        QFETCH(HotkeyMode, legacy);
        QFETCH(HotkeyBinding, expected);
        Rig rig([&](AppConfig &config) {
            config.dictationHotkey = dictationHotkey;
            config.hotkey = legacy;
        });
        rig.coordinator->start();
        QCOMPARE(rig.coordinator->hotkey().binding(), expected);
        QVERIFY(test::loggedText().contains(u"Hotkey started: "_qs + expected.displayName() + u", ax=true, mic="_qs));
    }

    // A voice note records hands-free and ends through its handler exactly once: refused while
    // busy, with no text when the microphone is refused, with its text when delivered.
    void voiceNotesEndThroughTheirHandlerOnce()
    {
        Rig rig;
        QList<std::optional<QString>> results;
        // The second parameter is a callback through which the receiver tells whether it stored
        // the text; this handler answers yes for each result, including one without a text.
        const auto handler = [&results](const std::optional<QString> &text, auto stored) {
            results << text;
            stored(true);
        };

        // Set by hand to make the coordinator look busy. The refusal must still call the handler,
        // with no text, so that a caller waiting for its note is released.
        rig.coordinator->isProcessing = true;
        rig.coordinator->startNoteCapture(handler);
        QCOMPARE(results, QList<std::optional<QString>> {std::nullopt});
        QVERIFY(rig.steps->prepared.isEmpty());
        QCOMPARE(rig.notifications->titles.size(), 1);
        rig.coordinator->isProcessing = false;

        results.clear();
        rig.coordinator->startNoteCapture(handler);
        QVERIFY(rig.coordinator->isNoteCapture);
        QVERIFY(rig.coordinator->isHandsFreeSession);
        QCOMPARE(rig.steps->prepared.size(), 1);
        // The second way to end without a text: the capture has begun, but the microphone does not
        // start. The handler gets an empty optional, not an empty string.
        rig.coordinator->recordingStartFailed(
            rig.coordinator->dictationSessionID, QStringLiteral("no mic"), {}, MurmelaNotificationCategory::Critical);
        QCOMPARE(results, QList<std::optional<QString>> {std::nullopt});
        QVERIFY(test::loggedText().contains(u"Note capture mic denied: no text"_qs));

        results.clear();
        rig.coordinator->startNoteCapture(handler);
        rig.coordinator->completeNoteCapture(QStringLiteral("abc"), QStringLiteral("transcribed"));
        // The repeated completion must be ignored; a second result would store the same note
        // twice.
        rig.coordinator->completeNoteCapture(QStringLiteral("abc"), QStringLiteral("transcribed"));
        QCOMPARE(results, QList<std::optional<QString>> {QStringLiteral("abc")});
        QVERIFY(!rig.coordinator->isNoteCapture);
        QVERIFY(test::loggedText().contains(u"Note capture transcribed: saved 3 chars"_qs));
    }

    void languageChosenOnTheHUD_data()
    {
        QTest::addColumn<QStringList>("configured");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("already first: the order kept")
            << QStringList {u"en"_qs, u"de"_qs} << u"en"_qs << QStringList {u"en"_qs, u"de"_qs};
        QTest::newRow("configured: moved first")
            << QStringList {u"en"_qs, u"de"_qs, u"fr"_qs} << u"fr"_qs << QStringList {u"fr"_qs, u"en"_qs, u"de"_qs};
        // The list holds five at most here. "pl" goes to the front, the others move back by one,
        // and "it", the last, falls out.
        QTest::newRow("new with five: the last dropped") << QStringList {u"en"_qs, u"de"_qs, u"fr"_qs, u"es"_qs,
            u"it"_qs} << u"pl"_qs << QStringList {u"pl"_qs, u"en"_qs, u"de"_qs, u"fr"_qs, u"es"_qs};
    }
    // A choice on the HUD's menu changes three things together: the menu itself, the order of the
    // languages, and the automatic detection, which is switched off even when the order does not
    // change.
    void languageChosenOnTheHUD()
    {
        QFETCH(QStringList, configured);
        QFETCH(QString, chosen);
        QFETCH(QStringList, stored);
        Rig rig([&configured](AppConfig &config) {
            config.dictationLanguages.autoDetect = true;
            config.dictationLanguages.languages = configured;
        });
        rig.coordinator->start();
        QVERIFY(rig.hud->languageSelect);
        QCOMPARE(rig.hud->menuLanguages.languages, configured);
        // Calls the callback the coordinator gave to the HUD, which is what choosing an entry in
        // the menu would do.
        rig.hud->languageSelect(chosen);
        QCOMPARE(rig.hud->menuLanguages.languages, stored);
        QVERIFY(!rig.hud->menuLanguages.autoDetect);
        // A new store reads the file again, so this checks what was saved and not the
        // coordinator's copy in memory.
        const AppConfig onDisk = ConfigStore().config();
        QCOMPARE(onDisk.dictationLanguages.languages, stored);
        QVERIFY(!onDisk.dictationLanguages.autoDetect);
        rig.coordinator->stop();
    }

    void anchorPresetForgetsTheSavedOrigins_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::addColumn<HudAnchorPreset>("preset");
        QTest::newRow("bottom left") << false << HudAnchorPreset::BottomLeft;
        QTest::newRow("reset") << true << HudAnchorPreset::BottomCenter;
    }
    // The position is remembered in two places, in the configuration and per screen in the frame
    // store. Both must be cleared, or an old origin could outlive the newly chosen preset.
    void anchorPresetForgetsTheSavedOrigins()
    {
        QFETCH(bool, reset);
        QFETCH(HudAnchorPreset, preset);
        Rig rig([](AppConfig &config) {
            config.recordingHUDOriginX = 120;
            config.recordingHUDOriginY = 80;
            config.hudConfig.anchorPreset = HudAnchorPreset::Custom;
        });
        // Gives the per-screen store an entry, so that finding it empty later shows a real
        // removal.
        WindowFrameStore::saveHudOrigin(QPointF(120, 80), WindowFrameStore::hudScreenKey(u"HDMI-1"_qs));
        if (reset)
            rig.coordinator->resetHudPosition();
        else
            rig.coordinator->applyHudAnchorPreset(preset);
        const AppConfig onDisk = ConfigStore().config();
        QVERIFY(!onDisk.recordingHUDOriginX);
        QVERIFY(!onDisk.recordingHUDOriginY);
        QCOMPARE(onDisk.hudConfig.anchorPreset, preset);
        QVERIFY(WindowFrameStore::loadHudOriginsByScreen().isEmpty());
        QCOMPARE(rig.hud->presets.last(), preset);
        // The preset is handed over and the HUD is then sent to its anchor, as the last thing
        // asked of it.
        QCOMPARE(rig.hud->calls.last(), u"returnToAnchor"_qs);
    }

    void idleRefreshLeavesAHeldHUDAlone_data()
    {
        QTest::addColumn<bool>("showHUD");
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("last");
        QTest::newRow("idle: at its anchor") << true << false << u"returnToAnchor"_qs;
        QTest::newRow("hotkey held before the start: not moved") << true << true << u"applyHudConfig"_qs;
        QTest::newRow("HUD off: hidden whatever the session") << false << true << u"hideCompletely"_qs;
    }
    // Refreshing settings must not move the HUD during a session. With the HUD enabled, a held key
    // leaves it at applyHudConfig without a return to the anchor; with the HUD disabled, hiding it
    // takes precedence.
    void idleRefreshLeavesAHeldHUDAlone()
    {
        QFETCH(bool, showHUD);
        QFETCH(bool, held);
        QFETCH(QString, last);
        Rig rig([showHUD](AppConfig &config) { config.showRecordingHUD = showHUD; });
        // The key is held but no start is reported, so the session is still preparing. That is
        // enough to count as busy for the refresh.
        if (held)
            rig.press();
        // The start of the session has already called the HUD. Clearing the list makes sure that
        // the last call comes from the refresh.
        rig.hud->calls.clear();
        rig.coordinator->refreshRecordingHUDIdleMode();
        QCOMPARE(rig.hud->calls.last(), last);
        QCOMPARE(rig.hud->hudEnabled(), showHUD);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestDictationCoordinator)
#include "tst_dictationcoordinator.moc"
