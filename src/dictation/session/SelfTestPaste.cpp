/*
 * Finds a target window, activates it and hands the text to the ordinary delivery path, as one
 * coroutine that gives up the thread at its waits. The target is kept in the shared tracker, which
 * each capture overwrites, so the steps run in a fixed order: capture, activate, wait, capture
 * again. After each sleep the coordinator is checked before a member is touched, because the
 * references held here may no longer be valid by then.
 */
#include "dictation/session/SelfTestPaste.h"

#include <QDateTime>
#include <QPointer>

#include <QCoro/QCoroTimer>

#include "base/MurmelaLog.h"
#include "dictation/insertion/ContextCollector.h"
#include "dictation/insertion/DictationTargetTracker.h"
#include "dictation/insertion/TextInsertionService.h"
#include "dictation/session/DictationCoordinator.h"
#include "dictation/session/DictationDelivery.h"
#include "foundation/config/ConfigStore.h"

namespace murmela {

SelfTestPaste::SelfTestPaste(DictationCoordinator &coordinator, DictationDelivery &delivery,
    DictationTargetTracker &targets, TextInsertionService &insertion, ContextCollector &collector, QString ownAppId)
    : m_coordinator(coordinator)
    , m_delivery(delivery)
    , m_targets(targets)
    , m_insertion(insertion)
    , m_collector(collector)
    , m_ownAppId(std::move(ownAppId))
{
}

bool SelfTestPaste::isUsableTarget(const std::optional<QString> &appId) const
{
    // The presence test comes first because the later ones dereference the optional. The
    // own-application test keeps a capture made while our window is in front from counting as a
    // find.
    return appId && !appId->isEmpty() && *appId != QLatin1String("unknown") && *appId != m_ownAppId;
}

QCoro::Task<void> SelfTestPaste::run(QString text, std::optional<QString> forcedTarget, bool replaceSelection)
{
    // Named: a prvalue argument of a coroutine is destroyed twice by this compiler.
    const Waits waits;
    auto pendingRun = run(text, forcedTarget, replaceSelection, waits);
    co_await std::move(pendingRun);
}

QCoro::Task<void> SelfTestPaste::run(
    QString text, std::optional<QString> forcedTarget, bool replaceSelection, Waits waits)
{
    // Everything used here goes with the coordinator; after a wait nothing is touched without it.
    const QPointer<DictationCoordinator> alive(&m_coordinator);
    // Turned into text before the first wait, so the log lines keep naming the session the run
    // began with.
    const QString session = QString::number(m_coordinator.dictationSessionID);
    bool captured = false;
    if (isUsableTarget(forcedTarget)) {
        // The three tracker fields are written together, so a window number left from an earlier
        // capture is not paired with the forced application.
        m_targets.dictationTargetBundleId = forcedTarget;
        m_targets.dictationTargetWindowNumber.reset();
        m_targets.dictationTarget = DictationTarget {forcedTarget, std::nullopt, QDateTime::currentDateTimeUtc()};
        MurmelaLog::info(QStringLiteral("Self-test paste target forced: ") + session);
        m_insertion.activateTarget(forcedTarget, std::nullopt);
        auto pendingSleepFor = QCoro::sleepFor(waits.afterForcedActivation);
        co_await std::move(pendingSleepFor);
        if (!alive)
            co_return;
    } else {
        // The first attempt runs without a pause. With the default waits, eight attempts have
        // seven pauses of 150 ms between them, about 1050 ms of sleeping before the search ends.
        for (int attempt = 1; attempt <= waits.captureAttempts; ++attempt) {
            if (attempt > 1) {
                auto pendingSleepFor = QCoro::sleepFor(waits.betweenCaptures);
                co_await std::move(pendingSleepFor);
                if (!alive)
                    co_return;
            }
            m_targets.captureDictationTargetFromFrontmost();
            if (isUsableTarget(m_targets.dictationTargetBundleId)) {
                MurmelaLog::info(QStringLiteral("Self-test paste target: ") + session + QStringLiteral(" (attempt ")
                    + QString::number(attempt) + QStringLiteral(")"));
                captured = true;
                break;
            }
        }
        // When the last attempt leaves no name at all, activation is skipped and the delivery
        // below still runs.
        if (captured || m_targets.dictationTargetBundleId) {
            // The tracker's own window number wins; the one inside the captured target is the
            // fallback, and with neither the activation gets no window.
            const std::optional<qint64> window = m_targets.dictationTargetWindowNumber
                ? m_targets.dictationTargetWindowNumber
                : (m_targets.dictationTarget ? m_targets.dictationTarget->windowNumber : std::nullopt);
            m_insertion.activateTarget(m_targets.dictationTargetBundleId, window);
            auto pendingSleepFor = QCoro::sleepFor(waits.afterActivation);
            co_await std::move(pendingSleepFor);
            if (!alive)
                co_return;
            // Captured again after the activation has had time to settle, so the tracker describes
            // the window in front now and not the one seen before.
            m_targets.captureDictationTargetFromFrontmost();
        }
    }

    // Copied after the target waits but before the selection window, so a setting changed during
    // that last wait does not affect this delivery.
    const AppConfig config = m_coordinator.configStore().config();
    // Named for the same reason as `waits` above, like the other empty optional below.
    const std::optional<quint64> noSession;
    if (!replaceSelection) {
        const std::optional<TextSelectionSnapshot> noSelection;
        auto pendingDeliverPolishedText
            = m_delivery.deliverPolishedText(m_coordinator, text, config, noSession, false, noSelection);
        co_await std::move(pendingDeliverPolishedText);
        co_return;
    }
    MurmelaLog::info(QStringLiteral("Self-test replacement target ready"));
    auto pendingSleepFor = QCoro::sleepFor(waits.selectionWindow);
    co_await std::move(pendingSleepFor);
    if (!alive)
        co_return;
    // No wait lies between this capture and the reading of the text box, so the target and the
    // selection are taken together, after the driver's time is up.
    m_targets.captureDictationTargetFromFrontmost();
    const ContextCollector::TextboxReadResult field = m_collector.readTextboxContext();
    // The snapshot is a plain value, so this optional is set even when nothing was selected:
    // delivery then gets an empty snapshot, not a missing one.
    const std::optional<TextSelectionSnapshot> selection = field.selectionSnapshot;
    // Two sizes are logged, the snapshot's own length and that of its text; the selected text
    // itself stays out of the log.
    MurmelaLog::info(QStringLiteral("Self-test replace selection captured (len=")
        + QString::number(field.selectionSnapshot.length) + QStringLiteral(", text=")
        + QString::number(field.selectionSnapshot.text.size()) + QStringLiteral(")"));
    auto pendingDeliverPolishedText
        = m_delivery.deliverPolishedText(m_coordinator, text, config, noSession, true, selection);
    co_await std::move(pendingDeliverPolishedText);
}

} // namespace murmela
