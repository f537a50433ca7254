#include "dictation/insertion/DictationTargetTracker.h"

#include "base/MurmelaLog.h"
#include "dictation/insertion/PasteTargetTracker.h"
#include "dictation/insertion/TextInsertionService.h"

namespace murmela {

DictationTargetTracker::DictationTargetTracker(
    ContextCollector &collector, PasteTargetTracker &tracker, const TextInsertionService &insertion)
    : m_collector(collector)
    , m_tracker(tracker)
    , m_insertion(insertion)
{
}

bool DictationTargetTracker::hasSelection(const TextSelectionSnapshot &snapshot)
{
    return !snapshot.text.trimmed().isEmpty() || snapshot.length > 0;
}

void DictationTargetTracker::takeSelection(const ContextCollector::TextboxReadResult &read)
{
    // From the whole selection, not the payload's capped copy: a transform replaces all of it.
    selectionReplaceSnapshot = read.selectionSnapshot.text.trimmed();
    const auto again = m_collector.readTextboxContext();
    selectionSnapshot = hasSelection(again.selectionSnapshot) ? std::optional(again.selectionSnapshot) : std::nullopt;
}

void DictationTargetTracker::captureDictationContext(
    const AppConfig &config, const QStringList &dictionary, bool isNoteCapture)
{
    ContextCollector::TextboxReadResult read;
    DictationContextPayload payload = m_collector.buildPayload(config, dictionary, &read);
    if (!m_tracker.isExternal(payload.app.bundleId) && dictationTargetBundleId) {
        // This application came forward meanwhile: the target of the press stands.
        payload.app.bundleId = *dictationTargetBundleId;
        payload.captureAppId = *dictationTargetBundleId;
        MurmelaLog::info(QStringLiteral("Dictation target kept from the press: ") + *dictationTargetBundleId);
    }
    capturedContext = payload;
    rememberDictationTarget(payload);
    // A selection of an earlier dictation that is gone now is not kept.
    if (selectionSnapshot && !hasSelection(read.selectionSnapshot))
        MurmelaLog::info(
            QStringLiteral("Cleared stale selection snapshot (snapLen=%1)").arg(selectionSnapshot->length));
    takeSelection(read);
    commandSelection.clear();
    if (isNoteCapture) {
        selectionReplaceSnapshot.clear();
        selectionSnapshot.reset();
    }
}

void DictationTargetTracker::captureDictationTargetFromFrontmost()
{
    const auto front = m_tracker.workspace().frontmost();
    if (front && m_tracker.isExternal(front->appId)) {
        const auto window = m_insertion.focusedWindowNumber();
        dictationTargetBundleId = front->appId;
        dictationTargetWindowNumber = window;
        dictationTarget = DictationTarget {front->appId, window, QDateTime::currentDateTimeUtc()};
        MurmelaLog::info(QStringLiteral("Dictation target captured early: ") + front->appId + QStringLiteral(" window=")
            + (window ? QString::number(*window) : QStringLiteral("?")));
        return;
    }
    if (const auto last = m_tracker.lastExternalBundleId()) {
        dictationTargetBundleId = last;
        dictationTargetWindowNumber = m_tracker.lastExternalWindowNumber();
        dictationTarget = DictationTarget {last, dictationTargetWindowNumber, QDateTime::currentDateTimeUtc()};
        MurmelaLog::info(QStringLiteral("Dictation target from last external app: ") + *last);
    }
}

void DictationTargetTracker::rememberDictationTarget(const DictationContextPayload &payload)
{
    if (!m_tracker.isExternal(payload.app.bundleId))
        return;
    const auto window = m_insertion.focusedWindowNumber();
    dictationTargetBundleId = payload.app.bundleId;
    dictationTargetWindowNumber = window;
    dictationTarget = DictationTarget {payload.app.bundleId, window, QDateTime::currentDateTimeUtc()};
}

std::optional<QString> DictationTargetTracker::effectivePasteTargetBundleId() const
{
    if (auto id = m_tracker.resolve(dictationTarget ? dictationTarget->bundleId : std::nullopt))
        return id;
    if (auto id = m_tracker.resolve(capturedContext ? std::optional(capturedContext->app.bundleId) : std::nullopt))
        return id;
    if (auto id = m_tracker.resolve(dictationTargetBundleId))
        return id;
    if (const auto last = m_tracker.lastExternalBundleId())
        MurmelaLog::info(QStringLiteral("Paste target fallback: last external app ") + *last);
    return m_tracker.resolve(std::nullopt);
}

std::optional<qint64> DictationTargetTracker::targetWindowNumber() const
{
    if (dictationTarget && dictationTarget->windowNumber)
        return dictationTarget->windowNumber;
    return dictationTargetWindowNumber;
}

std::pair<std::optional<QString>, std::optional<qint64>> DictationTargetTracker::menuPasteTarget() const
{
    const auto front = m_tracker.workspace().frontmost();
    if (front && !front->appId.isEmpty()
        && (m_tracker.ownAppId().isEmpty() || front->appId.compare(m_tracker.ownAppId(), Qt::CaseInsensitive) != 0))
        return {front->appId, m_insertion.focusedWindowNumber()};
    const std::optional<QString> id
        = dictationTarget && dictationTarget->bundleId ? dictationTarget->bundleId : effectivePasteTargetBundleId();
    return {id, targetWindowNumber()};
}

void DictationTargetTracker::refreshPasteTargetBeforeDelivery()
{
    const auto id = effectivePasteTargetBundleId();
    if (!id)
        return;
    const auto front = m_tracker.workspace().frontmost();
    const bool inFront = front && front->appId.compare(*id, Qt::CaseInsensitive) == 0;
    // The application in front is running; only another one is looked for among the windows.
    if (!inFront && m_tracker.workspace().runningApplications(*id).isEmpty())
        return;
    const auto window = front ? front->windowId : std::nullopt;
    if (inFront && window) {
        dictationTargetWindowNumber = window;
        return;
    }
    if (!dictationTargetWindowNumber && window)
        dictationTargetWindowNumber = window;
}

bool DictationTargetTracker::isPasteTargetFrontmost() const
{
    const auto id = effectivePasteTargetBundleId();
    const auto front = m_tracker.workspace().frontmost();
    if (!id || !front || front->appId.isEmpty())
        return false;
    return front->appId.compare(*id, Qt::CaseInsensitive) == 0;
}

DictationContextPayload DictationTargetTracker::contextForTranscription(const AppConfig &config) const
{
    if (capturedContext)
        return *capturedContext;
    return m_collector.buildPayload(config, {});
}

} // namespace murmela
