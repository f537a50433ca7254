#pragma once

#include <optional>

#include <QDateTime>
#include <QStringList>

#include "dictation/insertion/ContextCollector.h"

namespace murmela {

class PasteTargetTracker;
class TextInsertionService;

// The application and window a dictation goes to, taken when the hotkey is pressed.
struct DictationTarget
{
    std::optional<QString> bundleId;
    std::optional<qint64> windowNumber;
    QDateTime capturedAt;
};

// The dictation's target and context as the coordinator keeps them between press and delivery:
// the target taken at the press, the context once the recorder runs, the target refreshed before
// delivery. Main thread.
class DictationTargetTracker final
{
public:
    DictationTargetTracker(
        ContextCollector &collector, PasteTargetTracker &tracker, const TextInsertionService &insertion);

    /// Once the recorder runs: the focused field's context and selection snapshots (a stale
    /// selection goes); the press's target stands when this application is in front now.
    void captureDictationContext(const AppConfig &config, const QStringList &dictionary, bool isNoteCapture);
    void captureDictationTargetFromFrontmost();
    void rememberDictationTarget(const DictationContextPayload &payload);
    std::optional<QString> effectivePasteTargetBundleId() const;
    std::pair<std::optional<QString>, std::optional<qint64>> menuPasteTarget() const;
    void refreshPasteTargetBeforeDelivery();
    bool isPasteTargetFrontmost() const;
    /// The window to raise with the effective target.
    std::optional<qint64> targetWindowNumber() const;
    /// The context captured for the session, else one read now (with an empty dictionary).
    DictationContextPayload contextForTranscription(const AppConfig &config) const;
    ContextCollector &collector() const { return m_collector; }
    PasteTargetTracker &pasteTracker() const { return m_tracker; }

    std::optional<DictationTarget> dictationTarget;
    std::optional<QString> dictationTargetBundleId;
    std::optional<qint64> dictationTargetWindowNumber;
    std::optional<DictationContextPayload> capturedContext;
    // The whole selected text at the press, trimmed; empty when nothing usable was selected.
    QString selectionReplaceSnapshot;
    std::optional<TextSelectionSnapshot> selectionSnapshot;
    QString commandSelection;

private:
    static bool hasSelection(const TextSelectionSnapshot &snapshot);
    void takeSelection(const ContextCollector::TextboxReadResult &read);

    ContextCollector &m_collector;
    PasteTargetTracker &m_tracker;
    const TextInsertionService &m_insertion;
};

} // namespace murmela
