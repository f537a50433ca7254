#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <QCoro/QCoroTask>

#include "meetings/store/LocalMeetingSession.h"
#include "meetings/store/MeetingAudioStore.h"
#include "meetings/store/MeetingSessionIndex.h"

namespace murmela {

class MeetingAudioSource;

// Records one meeting at a time from the default input into a segment file in the meeting's own
// segments folder (a pause holds the input open and drops what it hears), counts the recorded
// time from the samples written, collects highlight markers, warns at 80 % of the maximum length and stops at it, and
// saves the segments as one WAV with an entry in the index. A save that fails keeps the whole
// recording (segments, markers, title) paused, so Stop tries again and Cancel discards it.
// Main thread; the join runs on a worker.
class MeetingRecorderController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MeetingRecorderController)

public:
    enum class Phase { idle, recording, paused };
    Q_ENUM(Phase)

    static constexpr int kTickMs = 250;

    // Null `source`: the default input.
    explicit MeetingRecorderController(std::unique_ptr<MeetingAudioSource> source = nullptr, QObject *parent = nullptr);
    ~MeetingRecorderController() override;

    Phase phase() const { return m_phase; }
    bool isActive() const { return m_phase != Phase::idle; }
    // A save is running: the controls wait for it.
    bool isSaving() const { return m_saving; }
    // The recording was stopped and its save failed: it is kept, for Stop to save again or
    // Cancel to discard, and records nothing meanwhile.
    bool awaitsSave() const { return m_awaitsSave; }
    double elapsedSeconds() const { return m_elapsedSeconds; }
    float level() const { return m_level; }
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    std::optional<QString> statusMessage() const { return m_statusMessage; }
    void setStatusMessage(const std::optional<QString> &text);
    std::optional<QString> lastError() const { return m_lastError; }
    void setLastError(const std::optional<QString> &text);
    QList<LocalMeetingSession> sessions() const { return m_sessions; }
    int outboxPending() const { return m_outboxPending; }
    bool softLimitReached() const { return m_softLimitReached; }
    QList<MeetingHighlightMarker> liveMarkers() const { return m_markers; }
    QString captureSource() const { return m_captureSource; }
    void setCaptureSource(const QString &source);
    double activeMaxDurationSeconds() const { return m_maxSeconds; }
    void setActiveMaxDurationSeconds(double seconds);
    // "7:05", from an hour "1:02:09".
    QString formattedElapsed() const;
    static QString formatElapsed(double seconds);
    // "%d:%02d" of whole minutes (not wrapped at 60) and seconds.
    static QString minutesSeconds(qint64 ms);

    // Re-reads the index and the outbox's count; a repair of a damaged index shows in the error line.
    void reloadSessions();
    // The line that says what was made of a damaged index.
    static QString repairNotice(const MeetingSessionIndex::Repair &repair);
    void start();
    void pauseRecording();
    void resume();
    void addHighlight(const QString &note);
    // The saved session; none when idle, when nothing was recorded or when the save failed.
    QCoro::Task<std::optional<LocalMeetingSession>> stopAndSave();
    void cancel();
    // The tick's work (the timer's, every kTickMs while recording or paused): recorded time, level,
    // limits; while paused only whether the input went away for good.
    void onTick();

Q_SIGNALS:
    void phaseChanged(murmela::MeetingRecorderController::Phase phase);
    // Any published value changed.
    void changed();

private:
    qint64 recordedMs() const;
    // Where now falls in the recording, with what the input captured that is still on its way:
    // where a press lands.
    qint64 positionMs() const;
    // Moves the markers whose presses the input has now placed to where they fell.
    void placeMarkers();
    // Stops and saves from a tick, where nothing can wait for it.
    void saveInBackground(const QString &what);
    // The save failed: the recording is kept stopped, and the error line says why.
    void keepAfterFailedSave(const QString &error);
    // The segment could not be written on (a full disk): ends and saves the recording with what
    // its file holds, and tells how much that is and why.
    void endAfterWriteFailure(const QString &reason);
    // The recording could not be written: said in the window and on the desktop, once a recording.
    void tellWriteFailure(const QString &reason);
    // The input went away with none to follow it: ends and saves the recording with what came
    // before, and tells where.
    void endAfterInputLoss(qint64 atMs);
    // Marks where the running segment went on from a new input, once for each change, and says
    // which; and says once when it waits for a microphone.
    void noteInputChanges();
    // Keeps the running recording's title, source and markers beside its segments.
    void saveDraft();
    // Ends the open segment (if any) and adds it to the recording's segments.
    void closeSegment();
    void startTimer();
    void stopTimer();
    void setPhase(Phase phase);
    // Deletes every segment file and the segments folder.
    void discardSegments();
    // Deletes the segments other than `wav`, which stands for the whole recording from now on.
    void keepOnly(const QString &wav);
    // The session of `id` as recorded so far, with the WAV `ingested` describes.
    LocalMeetingSession sessionFor(
        const QString &id, qint64 recordedMs, const MeetingAudioStore::Ingested &ingested) const;
    // `session` with its WAV's file, hash and length, stamped now.
    static LocalMeetingSession withAudio(LocalMeetingSession session, const MeetingAudioStore::Ingested &ingested);

    std::unique_ptr<MeetingAudioSource> m_source;
    QTimer m_tick;

    Phase m_phase = Phase::idle;
    bool m_saving = false;
    bool m_awaitsSave = false;
    // The recording's write failure was told; once a recording.
    bool m_toldWriteFailure = false;
    double m_elapsedSeconds = 0;
    float m_level = 0;
    QString m_title;
    std::optional<QString> m_statusMessage;
    std::optional<QString> m_lastError;
    // Why the recording ended on its own (a write failure, a lost input), which stays true once it
    // is saved; and the error line a failed save put there, which a working save takes back.
    std::optional<QString> m_stopNotice;
    std::optional<QString> m_saveFailure;
    QList<LocalMeetingSession> m_sessions;
    int m_outboxPending = 0;
    bool m_softLimitReached = false;
    QList<MeetingHighlightMarker> m_markers;
    // Markers set at a press the input has not placed yet: the marker's id, the source's mark,
    // and the segments' length before the one it was set in.
    struct OpenMarker
    {
        QString id;
        qint64 mark = 0;
        qint64 beforeMs = 0;
    };
    QList<OpenMarker> m_openMarkers;
    QString m_captureSource = QStringLiteral("mic");
    double m_maxSeconds = 5400;

    std::optional<QString> m_sessionID;
    bool m_segmentOpen = false;
    QString m_startedAt;
    qint64 m_accumulatedMs = 0; // of the segments already closed
    QStringList m_segments;
    qsizetype m_inputChangesSeen = 0; // of the running segment
    bool m_toldAwaitingInput = false; // that it waits for a microphone, since the last change
};

} // namespace murmela
