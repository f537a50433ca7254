#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <QThreadPool>

#include <QCoro/QCoroTask>

#include "dictation/insertion/TextInsertionService.h"
#include "dictation/insertion/TextSelectionSnapshot.h"
#include "dictation/session/RecordingTranscription.h"
#include "foundation/config/AppConfig.h"

namespace murmela {

class CloudEngineClient;
class DictationCoordinator;
class DictationTargetTracker;

// Puts the final text of a dictation into the application that had the focus: drops stale and
// duplicate deliveries, hands a voice note or a test recording its text, re-activates the
// target, replaces the selection or inserts at the caret off the main thread, and keeps the
// books of every delivery (the clipboard fallback with its notice, feedback, timing lines).
// Runs on the main thread between its waits; the blocking insertion runs on a worker.
class DictationDelivery final
{
public:
    DictationDelivery(TextInsertionService &insertion, DictationTargetTracker &targets,
        std::shared_ptr<CloudEngineClient> cloud = nullptr);
    /// Waits for an insertion still running on a worker: it uses what outlives the delivery only
    /// by so much.
    ~DictationDelivery();
    DictationDelivery(const DictationDelivery &) = delete;
    DictationDelivery &operator=(const DictationDelivery &) = delete;

    /// Routes a transcribed recording: a spoken note or reminder, a spoken transform of the
    /// selection, or text delivered to the target; keeps its history row, voice-library item and
    /// insight event, and starts the syncs, capture routing and learning. Never throws.
    QCoro::Task<void> insertResult(
        DictationCoordinator &coordinator, RecordingToTranscribe recording, TranscriptionOutcome outcome);
    /// Hands a spoken note or reminder to the application, unless the session moved on.
    void deliverVoiceIntentNote(DictationCoordinator &coordinator, const QString &text, quint64 sessionID);
    void deliverVoiceIntentReminder(DictationCoordinator &coordinator, const QString &text, quint64 sessionID);
    /// Rewrites `selection` by `command` through the service and replaces it in the target;
    /// throws the token's and the service's errors.
    QCoro::Task<void> deliverVoiceTransform(DictationCoordinator &coordinator, QString selection, QString command,
        AppConfig config, DictationContextPayload context, QString appName, quint64 sessionID);

    /// Where spoken notes and reminders go (the application's notes); unset: the dictation is
    /// delivered as plain text.
    std::function<void(const QString &body)> ingestVoiceIntentNote;
    std::function<void(const QString &spokenBody)> ingestVoiceIntentReminder;

    /// Delivers `text`; without `sessionID` the session guards are skipped (self-tests).
    QCoro::Task<void> deliverPolishedText(DictationCoordinator &coordinator, QString text, AppConfig config,
        std::optional<quint64> sessionID, bool replaceSelection, std::optional<TextSelectionSnapshot> selection);

    /// The insertion at the caret, after `preDelayMs`, on a worker thread.
    QCoro::Task<InsertionResult> pasteTextOffMain(
        QString text, PasteMethod method, std::optional<QString> target, std::optional<qint64> window, int preDelayMs);
    /// The replacement of the selection, on a worker thread.
    QCoro::Task<InsertionResult> replaceSelectionOffMain(QString text, PasteMethod method,
        std::optional<QString> target, std::optional<qint64> window, std::optional<TextSelectionSnapshot> selection);
    /// The book-keeping of one delivery; main thread. Only a verified insertion counts as
    /// delivered; an unverified one and a failure leave the text on the clipboard with a notice.
    void finishPasteDelivery(DictationCoordinator &coordinator, InsertionResult result, const QString &polished,
        const std::optional<QString> &target, std::optional<qint64> pasteMS);

private:
    InsertionResult replaceSelectionNow(const QString &text, PasteMethod method, const std::optional<QString> &target,
        const std::optional<qint64> &window, const std::optional<TextSelectionSnapshot> &selection, bool settle) const;
    void deliverVoiceIntent(DictationCoordinator &coordinator, const QString &text, quint64 sessionID, bool reminder);

    TextInsertionService &m_insertion;
    DictationTargetTracker &m_targets;
    std::shared_ptr<CloudEngineClient> m_cloud;
    QThreadPool m_workers; // the blocking insertions and read-backs; waited for at the end
};

} // namespace murmela
