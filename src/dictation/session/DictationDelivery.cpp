/*
 * Takes a finished text through one delivery: session guards, then the note or test hand-over,
 * then target activation, then a selection replacement or a caret insertion, then the outcome. The
 * session marks live on the coordinator, so separate calls see each other's progress. Each wait is
 * a suspension that lets the event loop run, so the coordinator is checked again after it.
 * Blocking insertion calls go to the worker pool, and their InsertionResult decides on a retry,
 * the user's notice and whether the session counts as delivered.
 */
#include "dictation/session/DictationDelivery.h"

#include <chrono>

#include <QDateTime>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>

#include "base/FutureAwait.h"
#include "base/MurmelaLog.h"
#include "base/UserDefaults.h"
#include "dictation/audio/PermissionsStore.h"
#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "dictation/insertion/DictationTargetTracker.h"
#include "dictation/insertion/PasteTargetTracker.h"
#include "dictation/insertion/TextInsertionService.h"
#include "dictation/session/AudioFeedback.h"
#include "dictation/session/DictationCoordinator.h"
#include "dictation/session/DictationDiagnostics.h"
#include "dictation/session/DictationNotify.h"
#include "dictation/session/DictationRuntimeGuard.h"
#include "dictation/session/LastTranscriptStore.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"
#include "storage/LocalDatabase.h"

namespace murmela {

using uitext::flag;
using uitext::t;

namespace {

using std::chrono::milliseconds;

// Turns a raw event name into the enum and logs it; a name outside the vocabulary is dropped
// silently. "paste_typed" and "paste_unverified" are not in it, so those outcomes reach the
// diagnostics only as detail of paste_done.
void diagnostic(const QString &event, const QString &detail)
{
    if (const std::optional<DictationDiagnosticEvent> known = fromRaw<DictationDiagnosticEvent>(event))
        DictationDiagnostics::log(*known, detail);
}

// Blocks the calling worker; never the main thread.
void pause(int ms)
{
    if (ms > 0)
        QThread::msleep(ulong(ms));
}

// Suspends the coroutine instead of blocking the thread, unlike pause(). Other events run
// meanwhile, so callers must check that the coordinator still exists when it returns.
QCoro::Task<void> sleepMs(int ms)
{
    auto pendingSleepFor = QCoro::sleepFor(milliseconds(ms));
    co_await std::move(pendingSleepFor);
}

} // namespace

// The insertion service and the target tracker are kept by reference and must outlive this object,
// including the wait in its destructor.
DictationDelivery::DictationDelivery(
    TextInsertionService &insertion, DictationTargetTracker &targets, std::shared_ptr<CloudEngineClient> cloud)
    : m_insertion(insertion)
    , m_targets(targets)
    , m_cloud(std::move(cloud))
{
}

DictationDelivery::~DictationDelivery()
{
    // At quit the insertion service and the pasteboard go right after us.
    m_workers.waitForDone();
}

QCoro::Task<void> DictationDelivery::deliverPolishedText(DictationCoordinator &coordinator, QString text,
    AppConfig config, std::optional<quint64> sessionID, bool replaceSelection,
    std::optional<TextSelectionSnapshot> selection)
{
    // The plain reference is valid only while this guarded pointer is non-null. After a wait that
    // finds it null the coroutine just ends: the in-flight mark lived in the coordinator and went
    // with it.
    QPointer<DictationCoordinator> self(&coordinator);
    DictationCoordinator &c = coordinator;
    if (sessionID) {
        const quint64 session = *sessionID;
        // A delivery is stale when a newer session has begun or when its own session was already
        // delivered. With session 7 current, a text for session 6 is dropped here, and so is a
        // second text for 7 once the first went out. A failed delivery does not set the delivered
        // mark, so 7 could be tried again.
        if (session != c.dictationSessionID || c.pasteDeliveredSessionID == session) {
            MurmelaLog::info(QStringLiteral("Skipping paste for stale session %1").arg(session));
            diagnostic(QStringLiteral("transcribe_stale_discarded"), QStringLiteral("session %1").arg(session));
            c.completeNoteCapture(std::nullopt, QStringLiteral("stale session at delivery"));
            co_return;
        }
        // The first delivery of this session is still suspended in one of its waits. Its mark is
        // left alone, since that delivery clears it itself.
        if (c.pasteDeliveryInFlightSessionID == session) {
            MurmelaLog::info(QStringLiteral("Skipping in-flight paste for session %1").arg(session));
            co_return;
        }
        c.pasteDeliveryInFlightSessionID = session;
    }
    // Clears this delivery's own in-flight mark, however it ends.
    const auto leave = [self, sessionID] {
        // The comparison protects a later session: if 8 has replaced the mark of 7 in the
        // meantime, the end of 7 leaves it in place.
        if (self && sessionID && self->pasteDeliveryInFlightSessionID == sessionID)
            self->pasteDeliveryInFlightSessionID.reset();
    };

    c.transcribeHUDHandled = true;
    const QDateTime started = QDateTime::currentDateTimeUtc();
    MurmelaLog::info(QStringLiteral("Paste delivery starting (%1 chars → %2)")
                         .arg(text.size())
                         .arg(m_targets.effectivePasteTargetBundleId().value_or(QStringLiteral("?"))));

    // Note capture is checked before the test handler, so it wins if both are set. Both paths end
    // before any target is activated and paste nothing.
    if (c.noteCaptureHandler || c.isNoteCapture) {
        c.hud().detachRecorder();
        c.hud().hideCompletely();
        c.completeNoteCapture(text, QStringLiteral("transcribed"));
        leave();
        co_return;
    }
    if (c.testResultHandler) {
        // The handler is taken out and the test state reset before the call, so the handler runs
        // once and finds the coordinator already out of test mode.
        const auto handler = std::exchange(c.testResultHandler, nullptr);
        c.isManualTest = false;
        c.testBlockedHandler = nullptr;
        c.hud().detachRecorder();
        c.hud().hideCompletely();
        handler(text);
        leave();
        co_return;
    }

    m_targets.refreshPasteTargetBeforeDelivery();
    std::optional<QString> target = m_targets.effectivePasteTargetBundleId();
    std::optional<qint64> window = m_targets.targetWindowNumber();
    const PasteMethod method = config.pasteMethod;
    c.hud().detachRecorder();
    c.hud().hideCompletely();
    // Sampled once, before any activation, because it also decides the pre-delay further down.
    // Asking again there would give the answer after the activation.
    const bool wasFrontmost = m_targets.isPasteTargetFrontmost();

    // The waits give an application brought forward time to take the focus; a target already in
    // front has it.
    if (!wasFrontmost) {
        m_insertion.activateTarget(target, window);
        auto pendingSleepMs2 = sleepMs(120);
        co_await std::move(pendingSleepMs2);
        if (!self)
            co_return;
        // Focus may have moved during the wait, so target and window are read again. An empty
        // answer keeps the earlier value. The second activation then uses the refreshed pair; both
        // waits together cost 180 ms.
        m_targets.refreshPasteTargetBeforeDelivery();
        if (const auto refreshed = m_targets.effectivePasteTargetBundleId())
            target = refreshed;
        if (const auto refreshedWindow = m_targets.targetWindowNumber())
            window = refreshedWindow;
        m_insertion.activateTarget(target, window);
        auto pendingSleepMs = sleepMs(60);
        co_await std::move(pendingSleepMs);
        if (!self)
            co_return;
    }

    // Replace the selection, or insert at the caret.
    std::optional<TextSelectionSnapshot> replaceWith;
    // The caller's snapshot goes before the tracker's, but the live selection decides: at length 0
    // replaceWith stays empty and the text goes in at the caret, even if a snapshot of 12
    // characters exists. With a live selection and no snapshot, an empty snapshot still selects
    // the replace path.
    if (replaceSelection) {
        const std::optional<TextSelectionSnapshot> snapshot = selection ? selection : m_targets.selectionSnapshot;
        const qint64 snapLength = snapshot ? snapshot->length : 0;
        if (m_insertion.selectedTextLength() == 0) {
            MurmelaLog::info(QStringLiteral("Replace skipped — no live selection (snap len=%1)").arg(snapLength));
        } else {
            MurmelaLog::info(QStringLiteral("Replace selection mode (snapshot len=%1)").arg(snapLength));
            replaceWith = snapshot ? *snapshot : TextSelectionSnapshot();
        }
    } else {
        const ContextCollector::TextboxReadResult live = m_targets.collector().readTextboxContext();
        const TextSelectionSnapshot &snapshot = live.selectionSnapshot;
        // The caller did not ask for a replacement, yet a selection may exist by now. Both
        // readings must agree: the snapshot needs non-blank text or a length of at least 1, and
        // the insertion service must report at least one selected character. Three selected spaces
        // therefore count through their length.
        if ((!snapshot.text.trimmed().isEmpty() || snapshot.length >= 1) && m_insertion.selectedTextLength() >= 1) {
            MurmelaLog::info(QStringLiteral("Late selection capture for replace (%1 chars, len=%2)")
                                 .arg(snapshot.text.size())
                                 .arg(snapshot.length));
            replaceWith = snapshot;
        }
    }

    InsertionResult result = InsertionResult::Failed;
    if (replaceWith) {
        auto pendingReplaceSelectionOffMain2 = replaceSelectionOffMain(text, method, target, window, replaceWith);
        result = co_await std::move(pendingReplaceSelectionOffMain2);
        if (!self)
            co_return;
        MurmelaLog::info(QStringLiteral("Replace selection (%1): %2")
                             .arg(target.value_or(QStringLiteral("?")), flag(result != InsertionResult::Failed)));
        // Only a replacement that nothing took is tried again: one that went out is not sent twice.
        if (result == InsertionResult::Failed) {
            // Only the method argument changes for the second attempt. replaceSelectionNow uses it
            // solely when it ends in insertText; its other routes do not depend on it.
            MurmelaLog::info(QStringLiteral("Replace failed — retry selection-aware replace (no caret fallback)"));
            auto pendingReplaceSelectionOffMain
                = replaceSelectionOffMain(text, PasteMethod::Clipboard, target, window, replaceWith);
            result = co_await std::move(pendingReplaceSelectionOffMain);
            if (!self)
                co_return;
        }
    } else {
        // Typing is asked about first, so a target that prefers both typing and clipboard gets 30
        // ms, not 20. This delay comes on top of the 180 ms already waited for a target that was
        // not in front.
        const int preDelay = wasFrontmost
            ? 0
            : (m_insertion.prefersUnicodeTyping(target) ? 30 : (m_insertion.prefersClipboardPaste(target) ? 20 : 35));
        const std::optional<QString> resolved = m_targets.pasteTracker().resolve(target);
        // The trust flag gets up to two more looks, after 80 ms and after another 50 ms. If it is
        // still false the insertion is attempted all the same, whereas replaceSelectionNow gives
        // up at once without trust.
        if (!m_insertion.isTrusted()) {
            m_insertion.activateTarget(resolved, window);
            auto pendingSleepMs2 = sleepMs(80);
            co_await std::move(pendingSleepMs2);
            if (!self)
                co_return;
            if (!m_insertion.isTrusted()) {
                auto pendingSleepMs = sleepMs(50);
                co_await std::move(pendingSleepMs);
                if (!self)
                    co_return;
                if (!m_insertion.isTrusted())
                    MurmelaLog::info(
                        QStringLiteral("Paste: AX flag false after reprobe — attempting HID/functional insert anyway"));
            }
        }
        auto pendingPasteTextOffMain = pasteTextOffMain(text, method, resolved, window, preDelay);
        result = co_await std::move(pendingPasteTextOffMain);
        if (!self)
            co_return;
    }

    const qint64 pasteMS = started.msecsTo(QDateTime::currentDateTimeUtc());
    // Runs before the delivered mark is set and before leave(), so what it calls still finds this
    // session marked as in flight.
    finishPasteDelivery(c, result, text, target, pasteMS);
    // A paste that went out, checked or not, is not sent a second time.
    if (result != InsertionResult::Failed && sessionID)
        c.pasteDeliveredSessionID = sessionID;
    // Queued for the next turn of the event loop, by which time leave() has cleared the in-flight
    // mark. The coordinator as context object cancels the call if it is destroyed first.
    QTimer::singleShot(0, &c, [self] {
        if (self)
            self->refreshRecordingHUDIdleMode();
    });
    leave();
}

QCoro::Task<InsertionResult> DictationDelivery::pasteTextOffMain(
    QString text, PasteMethod method, std::optional<QString> target, std::optional<qint64> window, int preDelayMs)
{
    // The lambda copies its arguments, so the worker does not depend on the coroutine's frame. It
    // does use this object, which is why the destructor waits for the pool. The pre-delay is spent
    // on the worker too and does not hold up the main thread.
    QFuture<InsertionResult> done = QtConcurrent::run(&m_workers, [this, text, method, target, window, preDelayMs] {
        pause(preDelayMs);
        m_insertion.beginDelivery();
        return m_insertion.insertText(text, method, target, window);
    });
    co_return co_await awaitFromLoop(done);
}

QCoro::Task<InsertionResult> DictationDelivery::replaceSelectionOffMain(QString text, PasteMethod method,
    std::optional<QString> target, std::optional<qint64> window, std::optional<TextSelectionSnapshot> selection)
{
    // Settling is for an application brought forward just now.
    const bool settle = !m_targets.isPasteTargetFrontmost();
    QFuture<InsertionResult> done
        = QtConcurrent::run(&m_workers, [this, text, method, target, window, selection, settle] {
              m_insertion.beginDelivery();
              return replaceSelectionNow(text, method, target, window, selection, settle);
          });
    co_return co_await awaitFromLoop(done);
}

// Tries the routes in order: a paste over the selection for targets that prefer the clipboard,
// otherwise a direct replacement of the selected text, and after its failure a plain insertion or
// a paste. It blocks, so it belongs on a worker. With settle the pauses add up to 160 ms for
// typing targets, 120 ms for clipboard targets and 140 ms for the others.
InsertionResult DictationDelivery::replaceSelectionNow(const QString &text, PasteMethod method,
    const std::optional<QString> &target, const std::optional<qint64> &window,
    const std::optional<TextSelectionSnapshot> &selection, bool settle) const
{
    if (settle)
        pause(70);
    // Empty text leaves the target and its selection untouched and reports Verified, which keeps
    // the caller from retrying.
    if (text.isEmpty())
        return InsertionResult::Verified;
    if (!m_insertion.isTrusted())
        return InsertionResult::Failed;
    m_insertion.activateTarget(target, window);
    if (settle)
        pause(m_insertion.prefersUnicodeTyping(target) ? 90 : (m_insertion.prefersClipboardPaste(target) ? 50 : 70));
    if (m_insertion.prefersClipboardPaste(target))
        return m_insertion.pasteReplacingSelection(text, target, selection);
    // Taken but not read back: the paste chord would put it in a second time.
    if (const InsertionResult replaced = m_insertion.replaceSelectedText(text); replaced != InsertionResult::Failed) {
        MurmelaLog::info(QStringLiteral("Replaced selection via AX selected-text (verified=%1)")
                             .arg(flag(replaced == InsertionResult::Verified)));
        return replaced;
    }
    // A plain insertion needs both lengths to be absent or zero. With a live length of 0 and a
    // snapshot of 12 the text still goes through pasteReplacingSelection, which receives the
    // snapshot.
    if (m_insertion.selectedTextLength() <= 0 && (!selection || selection->length <= 0))
        return m_insertion.insertText(text, method, target, window);
    return m_insertion.pasteReplacingSelection(text, target, selection);
}

void DictationDelivery::finishPasteDelivery(DictationCoordinator &c, InsertionResult result, const QString &polished,
    const std::optional<QString> &target, std::optional<qint64> pasteMS)
{
    c.hud().returnToAnchor(false, true, true);
    const QString targetName = target.value_or(QStringLiteral("?"));
    // True for Verified alone: a Typed result plays the same sound but is logged with
    // inserted=false.
    const bool inserted = result == InsertionResult::Verified;
    QString outcome;
    switch (result) {
    case InsertionResult::Verified:
        LastTranscriptStore::update(polished);
        diagnostic(QStringLiteral("paste_ok"), targetName);
        MurmelaLog::info(QStringLiteral("Text delivered to %1 (%2 chars)").arg(targetName).arg(polished.size()));
        AudioFeedback::shared().playSound(QStringLiteral("Tink"));
        outcome = QStringLiteral("paste_ok");
        break;
    case InsertionResult::Typed:
        LastTranscriptStore::update(polished);
        MurmelaLog::info(QStringLiteral("Text typed into %1 (%2 chars), not verified: it shows no text to read back")
                             .arg(targetName)
                             .arg(polished.size()));
        AudioFeedback::shared().playSound(QStringLiteral("Tink"));
        outcome = QStringLiteral("paste_typed");
        break;
    case InsertionResult::Unverified:
        // Where it went cannot be checked: the clipboard keeps it and the user is told so.
        m_insertion.putOnClipboard(polished);
        LastTranscriptStore::update(polished);
        MurmelaLog::info(QStringLiteral("Text pasted to %1 (%2 chars), not verified — left on the clipboard")
                             .arg(targetName)
                             .arg(polished.size()));
        notify(MurmelaNotificationCategory::DictationIssues, t(u"notify.pasteUnverified.title"),
            copiedFallbackBody(m_insertion.pasteChord()));
        outcome = QStringLiteral("paste_unverified");
        break;
    case InsertionResult::Failed: {
        m_insertion.putOnClipboard(polished);
        LastTranscriptStore::update(polished);
        const bool trusted = m_insertion.isTrusted();
        // Both names exist in the event vocabulary, so diagnostic() logs whichever is chosen.
        outcome = trusted ? QStringLiteral("paste_clipboard_fallback") : QStringLiteral("paste_failed");
        diagnostic(outcome, targetName);
        if (m_insertion.keyboardRefused()) {
            // The user said no to the desktop's keyboard dialog: said as such, with the keys
            // that paste where the text was going.
            MurmelaLog::info(QStringLiteral("Insert refused: the user declined keyboard access"));
            notify(MurmelaNotificationCategory::DictationIssues, t(u"notify.keyboardRefused.title"),
                AppLanguageStore::fillPlaceholders(
                    t(u"notify.keyboardRefused.body"), {TextInsertionService::chordName(m_insertion.pasteChord())}));
        } else if (trusted) {
            notify(MurmelaNotificationCategory::DictationIssues, t(u"notify.insertFailed.title"),
                copiedFallbackBody(m_insertion.pasteChord()));
        } else {
            c.warnAccessibilityIfNeeded();
            // "Again" only to someone who had it on before.
            if (PermissionsStore::needsAccessibilityRetoggle()
                && UserDefaults::shared().boolValue(PermissionsStore::axEverGrantedKey))
                notify(MurmelaNotificationCategory::Tips, t(u"notify.axRetoggle.title"), t(u"notify.axRetoggle.body"));
            else
                notify(MurmelaNotificationCategory::Tips, t(u"notify.axRequired.title"),
                    copiedFallbackBody(m_insertion.pasteChord()));
        }
        // Trust is asked again here, so the logged value can differ from the one that chose the
        // notice.
        MurmelaLog::info(QStringLiteral("Insert failed — text on clipboard (%1 chars), ax=%2")
                             .arg(polished.size())
                             .arg(flag(m_insertion.isTrusted())));
        // Told above with the keys of the target: the runtime guard does not tell it again.
        DictationRuntimeGuard::notePasteFailureTold();
        break;
    }
    }
    // A missing duration is logged as 0 ms.
    const qint64 ms = pasteMS.value_or(0);
    MurmelaLog::info(QStringLiteral("Paste pipeline %1ms (inserted=%2)").arg(ms).arg(flag(inserted)));
    // A verified paste of 240 ms gives "[paste_done] 240ms outcome=paste_ok".
    diagnostic(QStringLiteral("paste_done"), QStringLiteral("%1ms outcome=%2").arg(ms).arg(outcome));
    // The three strings go into one arg() call, which fills their places in a single pass: a "%5"
    // inside an engine or target name is not taken for a placeholder.
    MurmelaLog::info(QStringLiteral("[dictation_timeline] stt_ms=%1 paste_ms=%2 engine=%3 target=%4 outcome=%5")
                         .arg(c.lastSTTMS)
                         .arg(ms)
                         .arg(c.lastSTTEngine, targetName, outcome));
    c.applyPendingHotkeyRestartIfNeeded();
}

} // namespace murmela
