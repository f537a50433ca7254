/*
 * Runs the actions that need no recording: pasting the last transcript, inserting a clipboard
 * entry and applying a prompt to the selected text. Both insertions choose a target, bring it
 * forward and share one coroutine, which ends in an outcome callback for the clipboard fallback,
 * notices and HUD. A selection action marks the coordinator as processing under a watchdog, waits
 * for the cloud and passes the answer to a separate delivery. This object or the coordinator can
 * vanish during a wait, so the coroutines test weak pointers before touching members again. The
 * session number tells a current answer from a late one.
 */
#include "dictation/session/DictationActions.h"

#include <QPointer>

#include <QCoro/QCoroTimer>

#include "account/AuthStore.h"
#include "base/Coro.h"
#include "base/Error.h"
#include "base/MurmelaLog.h"
#include "dictation/cloud/CloudEngineClient.h"
#include "dictation/cloud/CloudError.h"
#include "dictation/insertion/ClipboardMonitor.h"
#include "dictation/insertion/ContextCollector.h"
#include "dictation/insertion/DictationTargetTracker.h"
#include "dictation/insertion/PasteTargetTracker.h"
#include "dictation/insertion/TextInsertionService.h"
#include "dictation/session/DictationCoordinator.h"
#include "dictation/session/DictationDelivery.h"
#include "dictation/session/DictationNotify.h"
#include "dictation/session/LastTranscriptStore.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"
#include "foundation/config/ConfigStore.h"
#include "storage/LocalDatabase.h"

namespace murmela {

using uitext::t;

namespace {

QString orUnknown(const std::optional<QString> &value)
{
    return value.value_or(QStringLiteral("?"));
}

} // namespace

DictationActions::DictationActions(DictationDelivery &delivery, TextInsertionService &insertion,
    DictationTargetTracker &targets, std::shared_ptr<CloudEngineClient> cloud)
    : DictationActions(delivery, insertion, targets, std::move(cloud), Options {})
{
}

DictationActions::DictationActions(DictationDelivery &delivery, TextInsertionService &insertion,
    DictationTargetTracker &targets, std::shared_ptr<CloudEngineClient> cloud, Options options)
    : m_delivery(delivery)
    , m_insertion(insertion)
    , m_targets(targets)
    , m_cloud(std::move(cloud))
    , m_options(options)
{
    m_watchdog.setSingleShot(true);
    // Reports the session noted when the watchdog was started, which need not be the one current
    // at the timeout.
    connect(&m_watchdog, &QTimer::timeout, this, [this] {
        if (m_coordinator)
            m_coordinator->processingTimedOut(m_watchedSession);
    });
}

DictationActions::~DictationActions() = default;

DictationActions::Target DictationActions::menuTarget() const
{
    const auto [bundleId, window] = m_targets.menuPasteTarget();
    Target target;
    // The tracker may not resolve the id; the raw one is then kept, so later steps still have
    // something to activate.
    target.bundleId = m_targets.pasteTracker().resolve(bundleId);
    if (!target.bundleId)
        target.bundleId = bundleId;
    target.menuWindow = window;
    return target;
}

void DictationActions::bringForward(const Target &target)
{
    // Without a window of the menu target, that of the dictation's target raises the right one.
    std::optional<qint64> window = target.menuWindow;
    // The window is chosen in the order menu target, dictation target, last recorded number. With
    // no menu window, a dictation target on window 12 and a recorded 9, window 12 is raised; if
    // none is known, only the application is activated.
    if (!window && m_targets.dictationTarget && m_targets.dictationTarget->windowNumber)
        window = m_targets.dictationTarget->windowNumber;
    if (!window)
        window = m_targets.dictationTargetWindowNumber;
    m_insertion.activateTarget(target.bundleId, window);
}

// Takes its arguments by value because the coroutine outlives the caller's locals once it
// suspends. Up to two pauses give the accessibility trust time to return; a target trusted at the
// first check is pasted into without any pause.
QCoro::Task<InsertionResult> DictationActions::insertWithReprobe(QString text, AppConfig config, Target target)
{
    const QPointer<DictationActions> self(this);
    std::optional<QString> resolved = m_targets.pasteTracker().resolve(target.bundleId);
    if (!resolved)
        resolved = target.bundleId;
    if (!m_insertion.isTrusted()) {
        // The trust often reads false for a moment after the focus moved back.
        m_insertion.activateTarget(resolved, target.menuWindow);
        auto pendingSleepFor2 = QCoro::sleepFor(m_options.reprobePause);
        co_await std::move(pendingSleepFor2);
        // The pause lets the event loop run, and this object may be destroyed meanwhile; members
        // must not be used before this test.
        if (!self)
            co_return InsertionResult::Failed;
        if (!m_insertion.isTrusted()) {
            auto pendingSleepFor = QCoro::sleepFor(m_options.secondReprobePause);
            co_await std::move(pendingSleepFor);
            if (!self)
                co_return InsertionResult::Failed;
            // Missing trust is only logged here. The insertion is still tried, since the clipboard
            // or typing may work without the accessibility interface.
            if (!m_insertion.isTrusted())
                MurmelaLog::info(QStringLiteral("Paste: AX flag false after reprobe — attempting HID/functional "
                                                "insert anyway"));
        }
    }
    auto pendingPasteTextOffMain
        = m_delivery.pasteTextOffMain(text, config.pasteMethod, resolved, target.menuWindow, m_options.pasteDelayMs);
    const InsertionResult result = co_await std::move(pendingPasteTextOffMain);
    // If this object died during the paste, the real result is replaced by Failed. That reports
    // nothing wrong to the user, because runInsertion makes the same test and then skips the
    // outcome.
    co_return self ? result : InsertionResult::Failed;
}

// Returns true when the text needs no fallback. Otherwise the text is left on the clipboard for a
// manual paste. Unverified gets its notice here, while for Failed the caller must show one, so
// callers test for Failed explicitly and do not treat every false alike.
bool DictationActions::settle(DictationCoordinator &c, const QString &text, InsertionResult result)
{
    // Typed counts as done although nothing was read back: such a target offers no text to check.
    if (result == InsertionResult::Verified || result == InsertionResult::Typed)
        return true;
    m_insertion.putOnClipboard(text);
    if (result == InsertionResult::Unverified) {
        MurmelaLog::info(QStringLiteral("Pasted %1 chars, not verified — left on the clipboard").arg(text.size()));
        notify(MurmelaNotificationCategory::DictationIssues, t(u"notify.pasteUnverified.title"), copiedFallbackBody());
        return false;
    }
    if (!m_insertion.isTrusted())
        c.warnAccessibilityIfNeeded();
    return false;
}

void DictationActions::pasteLastTranscript(DictationCoordinator &c)
{
    // Once the dictation's text is in, what its processing still does (its records) cannot race a paste.
    const bool landed = c.pasteDeliveredSessionID == c.dictationSessionID;
    // If session 7 is still processing but its text was already delivered, the paste may go ahead.
    // A delivery in flight blocks it in either case, so two insertions do not overlap.
    if ((c.isProcessing && !landed) || c.pasteDeliveryInFlightSessionID) {
        MurmelaLog::info(QStringLiteral("Paste last skipped — dictation delivery in flight"));
        return;
    }
    // Trimming only decides whether there is anything to paste; the stored text goes in with its
    // outer spaces and line breaks.
    const QString text = LastTranscriptStore::text();
    if (text.trimmed().isEmpty()) {
        MurmelaLog::info(QStringLiteral("Paste last skipped — no stored transcript"));
        notify(MurmelaNotificationCategory::Tips, t(u"notify.pasteLastEmpty.title"), t(u"notify.pasteLastEmpty.body"));
        return;
    }
    const AppConfig config = c.configStore().config();
    const Target target = menuTarget();
    MurmelaLog::info(QStringLiteral("Paste last starting (%1 chars → %2 window=%3)")
                         .arg(text.size())
                         .arg(orUnknown(target.bundleId),
                             target.menuWindow ? QString::number(*target.menuWindow) : QStringLiteral("?")));
    // Holds copies of the text and config because it runs after this method has returned.
    const std::function<void(DictationCoordinator &, InsertionResult)> outcome
        = [this, text, config](DictationCoordinator &coordinator, InsertionResult result) {
              // settle comes first, so the text is already on the clipboard when the notice below
              // names it as copied.
              if (settle(coordinator, text, result)) {
                  MurmelaLog::info(QStringLiteral("Paste last transcript (%1 chars)").arg(text.size()));
              } else if (result == InsertionResult::Failed) {
                  // The notice shows the key actually bound for this action, with the configured
                  // or default hotkey passed along.
                  const QString hotkey = coordinator.boundKeyName(QStringLiteral("paste_last"),
                      config.pasteLastHotkey.value_or(AppConfig::defaultPasteLastHotkey()));
                  notify(MurmelaNotificationCategory::Tips, t(u"notify.pasteLastCopied.title"),
                      AppLanguageStore::fillPlaceholders(t(u"notify.pasteLastCopied.body"), {hotkey}));
              }
              if (coordinator.hud().hudEnabled())
                  coordinator.hud().presentIdle();
          };
    startInsertion(c, text, config, target, outcome);
}

void DictationActions::insertClipboardText(DictationCoordinator &c, const QString &text, std::optional<QString> entryID)
{
    // Unlike paste-last, the trimmed text itself is inserted, and an entry of whitespace alone
    // ends here without a notice.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    const AppConfig config = c.configStore().config();
    ClipboardMonitor::shared().ignoreNextChange = true;
    const Target target = menuTarget();
    MurmelaLog::info(QStringLiteral("Clipboard insert starting (%1 chars → %2)")
                         .arg(trimmed.size())
                         .arg(orUnknown(target.bundleId)));
    const std::function<void(DictationCoordinator &, InsertionResult)> outcome
        = [this, trimmed, entryID](DictationCoordinator &coordinator, InsertionResult result) {
              // Only a verified or typed insertion counts as a use; an unverified paste leaves the
              // count as it was.
              if (settle(coordinator, trimmed, result)) {
                  // The clipboard history counts the use and tells its views.
                  if (entryID)
                      ClipboardMonitor::shared().bumpUseCount(*entryID);
                  MurmelaLog::info(QStringLiteral("Clipboard insert (%1 chars)").arg(trimmed.size()));
              } else if (result == InsertionResult::Failed) {
                  notify(MurmelaNotificationCategory::Tips, t(u"notify.clipboardCopied.title"),
                      t(u"notify.clipboardCopied.body"));
              }
              coordinator.hud().restoreIdleIfEnabled();
          };
    startInsertion(c, trimmed, config, target, outcome);
}

void DictationActions::startInsertion(DictationCoordinator &c, const QString &text, const AppConfig &config,
    const Target &target, const std::function<void(DictationCoordinator &, InsertionResult)> &outcome)
{
    // Must be set before the coroutine starts, since runInsertion looks here for the coordinator
    // to hand to the outcome. The HUD is hidden and the target brought forward before the text is
    // sent, because the insertion goes to whatever has the focus.
    m_coordinator = &c;
    c.hud().hideCompletely();
    bringForward(target);
    detach(runInsertion(text, config, target, outcome), QStringLiteral("Insertion"));
}

QCoro::Task<void> DictationActions::runInsertion(
    QString text, AppConfig config, Target target, std::function<void(DictationCoordinator &, InsertionResult)> outcome)
{
    const QPointer<DictationActions> self(this);
    auto pendingInsertWithReprobe = insertWithReprobe(text, config, target);
    const InsertionResult result = co_await std::move(pendingInsertWithReprobe);
    // self is tested first because m_coordinator is a member and cannot be read once this object
    // is gone.
    if (self && m_coordinator)
        outcome(*m_coordinator, result);
}

void DictationActions::applySelectionAction(DictationCoordinator &c, const SelectionAction &action)
{
    const AppConfig config = c.configStore().config();
    ContextCollector::TextboxReadResult read;
    // The selection is read now, while the user's application still has the focus; the window
    // number recorded next lets the answer go back there after the cloud call.
    const DictationContextPayload context
        = m_targets.collector().buildPayload(config, LocalDatabase::dictionaryWordsIfOpen(), &read);
    m_targets.dictationTargetWindowNumber = m_insertion.focusedWindowNumber();
    // A selection of spaces or line breaks alone counts as none. This return comes before the
    // processing flag is set, so there is nothing to undo.
    const QString selection = context.textbox.selected.trimmed();
    if (selection.isEmpty()) {
        notify(MurmelaNotificationCategory::DictationIssues, t(u"notify.commandNoSelection.title"),
            t(u"notify.commandNoSelection.body"));
        return;
    }
    m_coordinator = &c;
    // Set before the coroutine starts: it can finish before its first wait, for instance when
    // signed out, and endAction resets the coordinator only if it finds this flag set.
    c.isProcessing = true;
    c.syncPhaseToHealth();
    m_watchedSession = c.dictationSessionID;
    m_watchdog.start(m_options.watchdog);
    detach(runSelectionAction(action, selection, context, c.dictationSessionID), QStringLiteral("Selection action"));
}

QCoro::Task<void> DictationActions::runSelectionAction(
    SelectionAction action, QString selection, DictationContextPayload context, quint64 session)
{
    const QPointer<DictationActions> self(this);
    const QPointer<DictationCoordinator> coordinator(m_coordinator);
    // No null test is needed yet: a QCoro task runs at once up to its first wait, and the caller
    // has just set the coordinator.
    if (!coordinator->authStore().isLoggedIn()) {
        notify(
            MurmelaNotificationCategory::Critical, t(u"notify.commandSignIn.title"), t(u"notify.commandSignIn.body"));
        endAction(session);
        co_return;
    }
    const AppConfig config = coordinator->configStore().config();
    QString answer;
    QString failure;
    try {
        // A missing engine is thrown as an error so that it takes the same log, notice and cleanup
        // path as a failed request.
        if (!m_cloud)
            throw Error(QStringLiteral("transform"), 0, QStringLiteral("no cloud engine"));
        auto pendingValidAccessToken = coordinator->authStore().validAccessToken(config.apiBaseURL);
        const QString token = co_await std::move(pendingValidAccessToken);
        // m_cloud is a member, so the object must be known to exist before the request starts.
        if (!self || !coordinator)
            co_return;
        const bool useLife = action.isWorkflow && action.useLifeContext;
        auto pendingTransform
            = m_cloud->transform(config.apiBaseURL, token, selection, action.prompt, context, useLife);
        answer = co_await std::move(pendingTransform);
    } catch (const std::exception &error) {
        failure = CloudError::describe(error);
    }
    // Also covers a wait that ended in an exception: the catch block uses only locals, whereas
    // everything from here on needs both objects.
    if (!self || !coordinator)
        co_return;
    if (!failure.isEmpty()) {
        MurmelaLog::error(
            (action.isWorkflow ? QStringLiteral("Workflow failed: ") : QStringLiteral("Transform shortcut failed: "))
            + failure);
        notify(MurmelaNotificationCategory::DictationIssues, t(u"notify.dictationFailed.title"), failure);
        endAction(session);
        co_return;
    }
    // A late answer of a force-ended action is dropped.
    if (answer.isEmpty() || coordinator->dictationSessionID != session) {
        endAction(session);
        co_return;
    }
    // Stored before delivery, so the answer stays in the history even if the paste fails. The
    // lambda holds copies because it may run later, when the database opens.
    LocalDatabase::whenOpen(
        [engine = action.isWorkflow ? QStringLiteral("cloud-workflow") : QStringLiteral("cloud-transform"),
            appName = context.app.name, name = action.name,
            answer](LocalDatabase &db) { db.insertHistory(engine, appName, name, answer); });
    DictationCoordinator &c = *coordinator;
    if (!action.isWorkflow && c.testResultHandler) {
        // The handler is cleared before it is called, so it gets one answer only, and a new
        // handler it installs while running is kept. Workflows pass it by.
        std::exchange(c.testResultHandler, nullptr)(answer);
        endAction(session);
        co_return;
    }
    c.transcribeHUDHandled = true;
    c.hud().detachRecorder();
    c.hud().hideCompletely();
    // With no tracked paste target, the answer goes to the application the selection was read
    // from.
    std::optional<QString> target = m_targets.effectivePasteTargetBundleId();
    if (!target)
        target = context.app.bundleId;
    std::optional<qint64> window = m_targets.dictationTargetWindowNumber;
    // The dictation target's own window wins over the number recorded when the action began, the
    // same preference bringForward has when there is no menu window.
    if (m_targets.dictationTarget && m_targets.dictationTarget->windowNumber)
        window = m_targets.dictationTarget->windowNumber;
    // The delivery is detached and the action ends without waiting for it. The watchdog therefore
    // covers the token and cloud waits but not the paste, and the coordinator can leave processing
    // while the text is still going in.
    detach(deliverAnswer(action, answer, config, target, window), QStringLiteral("Selection action delivery"));
    endAction(session);
}

QCoro::Task<void> DictationActions::deliverAnswer(SelectionAction action, QString answer, AppConfig config,
    std::optional<QString> target, std::optional<qint64> window)
{
    const QPointer<DictationActions> self(this);
    // No snapshot is passed, so a selection lost during the cloud call cannot be restored from
    // one.
    const std::optional<TextSelectionSnapshot> noSnapshot;
    auto pendingReplaceSelectionOffMain
        = m_delivery.replaceSelectionOffMain(answer, config.pasteMethod, target, window, noSnapshot);
    const InsertionResult inserted = co_await std::move(pendingReplaceSelectionOffMain);
    if (!self || !m_coordinator)
        co_return;
    m_delivery.finishPasteDelivery(*m_coordinator, inserted, answer, target, std::nullopt);
    // Does not depend on the insertion result: a workflow's answer is appended even when the paste
    // failed. The callback is optional and is tested before the call.
    if (action.isWorkflow && action.appendToLife && m_coordinator->appendToMind)
        m_coordinator->appendToMind(answer.trimmed());
}

// Every exit of runSelectionAction that still has both objects goes through here, or the
// coordinator would stay busy until the watchdog fired. The session is compared so that a late end
// of session 7 cannot finish the processing of session 8, and the processing flag is tested so
// that an action already ended is not ended twice.
void DictationActions::endAction(quint64 session)
{
    m_watchdog.stop();
    // After the watchdog's forced end the session moved on and the coordinator is idle already.
    if (m_coordinator && m_coordinator->dictationSessionID == session && m_coordinator->isProcessing)
        m_coordinator->processingEnded(session);
}

} // namespace murmela

#include "moc_DictationActions.cpp"
