#include "meetings/recorder/MeetingRecorderController.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include "base/Coro.h"
#include "base/Dates.h"
#include "base/Error.h"
#include "base/FutureAwait.h"
#include "base/MurmelaLog.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "meetings/MeetingsText.h"
#include "meetings/recorder/MeetingAudioSource.h"
#include "meetings/recorder/MeetingRecovery.h"
#include "meetings/store/MeetingAudioStore.h"
#include "meetings/store/MeetingSessionIndex.h"

namespace murmela {

using MeetingsText::t;

namespace {

QString newID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

QString nowIso()
{
    return Dates::toIso8601(QDateTime::currentDateTimeUtc());
}

// The outcome of a join on the worker: the WAV's facts, or why it failed.
struct JoinResult
{
    std::optional<MeetingAudioStore::Ingested> ingested;
    QString error;
};

} // namespace

MeetingRecorderController::MeetingRecorderController(std::unique_ptr<MeetingAudioSource> source, QObject *parent)
    : QObject(parent)
    , m_source(source ? std::move(source) : std::make_unique<DefaultInputAudioSource>())
{
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, &MeetingRecorderController::onTick);
    reloadSessions();
}

MeetingRecorderController::~MeetingRecorderController()
{
    // The microphone is never left on for a window that is gone, and what it recorded is saved:
    // the window's close is no discard.
    m_tick.stop();
    closeSegment();
    if (m_phase == Phase::idle || m_saving || m_segments.isEmpty() || !m_sessionID)
        return;
    try {
        const MeetingAudioStore::Ingested ingested = MeetingAudioStore::ingestSegments(m_segments, *m_sessionID);
        const LocalMeetingSession session = sessionFor(*m_sessionID, m_accumulatedMs, ingested);
        keepOnly(QDir(MeetingAudioStore::directory()).filePath(ingested.relpath));
        if (MeetingSessionIndex::upsert(session)) {
            MeetingSessionIndex::writeMarkersSidecar(session.id, m_markers);
            m_segments.clear();
            discardSegments();
        }
    } catch (const std::exception &) {
        // The segments stay in their folder.
    }
}

void MeetingRecorderController::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    saveDraft();
    Q_EMIT changed();
}

void MeetingRecorderController::setStatusMessage(const std::optional<QString> &text)
{
    m_statusMessage = text;
    Q_EMIT changed();
}

void MeetingRecorderController::setLastError(const std::optional<QString> &text)
{
    m_lastError = text;
    Q_EMIT changed();
}

void MeetingRecorderController::setCaptureSource(const QString &source)
{
    m_captureSource = source;
    saveDraft();
    Q_EMIT changed();
}

void MeetingRecorderController::setActiveMaxDurationSeconds(double seconds)
{
    m_maxSeconds = seconds;
}

QString MeetingRecorderController::formatElapsed(double seconds)
{
    const qint64 s = qint64(std::max(0.0, seconds));
    if (s < 3600)
        return QString::asprintf("%lld:%02lld", s / 60, s % 60);
    return QString::asprintf("%lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
}

QString MeetingRecorderController::formattedElapsed() const
{
    return formatElapsed(m_elapsedSeconds);
}

QString MeetingRecorderController::minutesSeconds(qint64 ms)
{
    const qint64 minutes = ms / 60000;
    return QString::asprintf("%lld:%02lld", minutes, (ms / 1000) % 60);
}

QString MeetingRecorderController::repairNotice(const MeetingSessionIndex::Repair &repair)
{
    return AppLanguageStore::fillPlaceholders(t(u"meetings.indexRepaired"),
        {QString::number(repair.kept), QString::number(repair.found), QFileInfo(repair.keptAs).fileName()});
}

void MeetingRecorderController::reloadSessions()
{
    m_sessions = MeetingSessionIndex::load();
    m_outboxPending = int(MeetingOutbox::load().size());
    if (const std::optional<MeetingSessionIndex::Repair> repair = MeetingSessionIndex::takeRepair())
        m_lastError = repairNotice(*repair);
    Q_EMIT changed();
}

qint64 MeetingRecorderController::recordedMs() const
{
    return m_accumulatedMs + (m_segmentOpen ? m_source->recordedMs() : 0);
}

qint64 MeetingRecorderController::positionMs() const
{
    return m_accumulatedMs + (m_segmentOpen ? m_source->positionMs() : 0);
}

void MeetingRecorderController::placeMarkers()
{
    bool moved = false;
    for (qsizetype i = m_openMarkers.size() - 1; i >= 0; --i) {
        const OpenMarker open = m_openMarkers.at(i);
        const std::optional<qint64> at = m_source->markedMs(open.mark);
        if (!at)
            continue;
        m_openMarkers.removeAt(i);
        for (MeetingHighlightMarker &marker : m_markers) {
            if (marker.id == open.id && marker.atMS != open.beforeMs + *at) {
                marker.atMS = open.beforeMs + *at;
                moved = true;
            }
        }
    }
    if (moved)
        saveDraft();
}

void MeetingRecorderController::closeSegment()
{
    if (!m_segmentOpen)
        return;
    m_accumulatedMs = recordedMs();
    m_segmentOpen = false;
    const std::optional<QString> segment = m_source->stop(false);
    // The stop placed every press of the segment; one it could not stays where it was set.
    placeMarkers();
    m_openMarkers.clear();
    if (segment)
        m_segments.append(*segment);
    // The segment's last block is written at the stop itself, which no tick sees.
    if (const std::optional<QString> failure = m_source->writeFailure())
        tellWriteFailure(*failure);
}

void MeetingRecorderController::tellWriteFailure(const QString &reason)
{
    if (std::exchange(m_toldWriteFailure, true))
        return;
    m_lastError
        = AppLanguageStore::fillPlaceholders(t(u"meetings.stoppedWriteFailed"), {reason, minutesSeconds(recordedMs())});
    m_stopNotice = m_lastError;
    // Said on the desktop too: the window may be behind others while the meeting goes on.
    MurmelaNotifier::post(MurmelaNotificationCategory::Critical, t(u"meetings.stoppedTitle"), *m_lastError);
}

void MeetingRecorderController::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged(phase);
}

void MeetingRecorderController::startTimer()
{
    m_tick.start();
}

void MeetingRecorderController::stopTimer()
{
    m_tick.stop();
}

void MeetingRecorderController::start()
{
    if (m_phase != Phase::idle || m_saving)
        return;
    m_lastError.reset();
    m_stopNotice.reset();
    m_saveFailure.reset();
    m_awaitsSave = false;
    m_toldWriteFailure = false;
    m_softLimitReached = false;
    m_statusMessage.reset();
    m_segments.clear();
    m_markers.clear();
    m_openMarkers.clear();
    const QString id = newID();
    const QString folder = MeetingAudioStore::segmentsDirectory(id);
    try {
        m_source->start(folder);
    } catch (const std::exception &error) {
        QDir(folder).removeRecursively();
        m_lastError = describe(error);
        Q_EMIT changed();
        return;
    }
    m_sessionID = id;
    m_accumulatedMs = 0;
    m_segmentOpen = true;
    m_inputChangesSeen = 0;
    m_toldAwaitingInput = false;
    m_elapsedSeconds = 0;
    m_startedAt = nowIso();
    saveDraft();
    setPhase(Phase::recording);
    startTimer();
    m_statusMessage = t(u"meetings.recording");
    Q_EMIT changed();
}

void MeetingRecorderController::onTick()
{
    if (m_saving)
        return;
    placeMarkers();
    if (m_phase == Phase::paused) {
        // A pause keeps the input open: one that went away for good ends the recording here too.
        if (const std::optional<qint64> lost = m_segmentOpen ? m_source->inputLostAtMs() : std::nullopt)
            endAfterInputLoss(m_accumulatedMs + *lost);
        return;
    }
    if (m_phase != Phase::recording)
        return;
    m_elapsedSeconds = double(recordedMs()) / 1000.0;
    if (const std::optional<QString> failure = m_source->writeFailure()) {
        endAfterWriteFailure(*failure);
        return;
    }
    noteInputChanges();
    if (const std::optional<qint64> lost = m_source->inputLostAtMs()) {
        endAfterInputLoss(m_accumulatedMs + *lost);
        return;
    }
    m_level = m_source->currentLevel();
    if (m_elapsedSeconds >= 0.8 * m_maxSeconds)
        m_softLimitReached = true;
    Q_EMIT changed();
    if (m_elapsedSeconds >= m_maxSeconds) {
        saveInBackground(QStringLiteral("meeting save at the maximum length"));
        // After the stop, which clears the running recording's line.
        m_statusMessage = t(u"meetings.hitMaxDuration");
        Q_EMIT changed();
    }
}

void MeetingRecorderController::saveInBackground(const QString &what)
{
    // The save's outcome shows in the message lines.
    detach(
        [](MeetingRecorderController *self) -> QCoro::Task<void> {
            auto task = self->stopAndSave();
            co_await task;
        }(this),
        what);
}

void MeetingRecorderController::endAfterWriteFailure(const QString &reason)
{
    // Nothing more reaches the file: the recording ends here with what it holds, and says so.
    stopTimer();
    m_level = 0;
    tellWriteFailure(reason);
    Q_EMIT changed();
    saveInBackground(QStringLiteral("meeting save after a write failure"));
}

void MeetingRecorderController::endAfterInputLoss(qint64 atMs)
{
    stopTimer();
    m_level = 0;
    m_lastError = AppLanguageStore::fillPlaceholders(t(u"meetings.stoppedInputLost"), {minutesSeconds(atMs)});
    m_stopNotice = m_lastError;
    MurmelaNotifier::post(MurmelaNotificationCategory::Critical, t(u"meetings.stoppedTitle"), *m_lastError);
    Q_EMIT changed();
    saveInBackground(QStringLiteral("meeting save after the input went away"));
}

void MeetingRecorderController::noteInputChanges()
{
    const QList<qint64> changes = m_segmentOpen ? m_source->inputChangesMs() : QList<qint64> {};
    const QList<qint64> returns = m_segmentOpen ? m_source->inputReturnsMs() : QList<qint64> {};
    while (m_inputChangesSeen < changes.size()) {
        const qint64 segmentMs = changes.at(m_inputChangesSeen++);
        const qint64 atMs = m_accumulatedMs + segmentMs;
        // Which input it goes on from: another microphone, or its own come back.
        const bool back = returns.contains(segmentMs);
        m_toldAwaitingInput = false;
        // A marker keeps where the input changed in the saved meeting; the line says it now.
        MeetingHighlightMarker marker;
        marker.id = newID();
        marker.atMS = atMs;
        marker.note = t(u"meetings.inputChangedMarker");
        marker.createdAt = nowIso();
        m_markers.append(marker);
        saveDraft();
        m_statusMessage = AppLanguageStore::fillPlaceholders(
            t(back ? u"meetings.inputBack" : u"meetings.inputChanged"), {minutesSeconds(atMs)});
        MurmelaNotifier::post(
            MurmelaNotificationCategory::Critical, t(u"meetings.inputChangedTitle"), *m_statusMessage);
    }
    // No microphone to go on from: the recording records nothing until one is back, and says so.
    if (m_segmentOpen && !m_toldAwaitingInput && m_source->awaitsInput()) {
        m_toldAwaitingInput = true;
        m_statusMessage = AppLanguageStore::fillPlaceholders(
            t(u"meetings.inputAwaited"), {minutesSeconds(m_accumulatedMs + m_source->recordedMs())});
        MurmelaNotifier::post(
            MurmelaNotificationCategory::Critical, t(u"meetings.inputChangedTitle"), *m_statusMessage);
    }
}

void MeetingRecorderController::pauseRecording()
{
    if (m_phase != Phase::recording || m_saving)
        return;
    // The input stays open: what is said right after Resume is in the recording.
    m_source->hold();
    m_elapsedSeconds = double(positionMs()) / 1000.0;
    setPhase(Phase::paused);
    // The tick goes on, to see an input that goes away during the pause.
    m_level = 0;
    m_statusMessage = t(u"meetings.paused");
    Q_EMIT changed();
}

void MeetingRecorderController::resume()
{
    if (m_phase != Phase::paused || m_saving || !m_sessionID)
        return;
    if (m_segmentOpen) {
        m_source->resume();
    } else {
        // A save that failed closed the segment: a new one goes on from here.
        try {
            m_source->start(MeetingAudioStore::segmentsDirectory(*m_sessionID));
        } catch (const std::exception &error) {
            m_lastError = describe(error);
            Q_EMIT changed();
            return;
        }
        m_awaitsSave = false;
        m_segmentOpen = true;
        m_inputChangesSeen = 0;
        m_toldAwaitingInput = false;
    }
    setPhase(Phase::recording);
    startTimer();
    m_statusMessage = t(u"meetings.recording");
    Q_EMIT changed();
}

void MeetingRecorderController::addHighlight(const QString &note)
{
    if (!isActive())
        return;
    MeetingHighlightMarker marker;
    marker.id = newID();
    marker.atMS = positionMs();
    marker.note = note.trimmed();
    marker.createdAt = nowIso();
    m_markers.append(marker);
    // Where the press falls is known for sure once the input has handed over what it heard then.
    if (const std::optional<qint64> mark = m_segmentOpen ? m_source->markNow() : std::nullopt)
        m_openMarkers.append({marker.id, *mark, m_accumulatedMs});
    placeMarkers();
    saveDraft();
    m_statusMessage = AppLanguageStore::fillPlaceholders(t(u"meetings.markerAdded"), {minutesSeconds(marker.atMS)});
    Q_EMIT changed();
}

QCoro::Task<std::optional<LocalMeetingSession>> MeetingRecorderController::stopAndSave()
{
    if (!isActive() || m_saving)
        co_return std::nullopt;
    closeSegment();
    stopTimer();
    m_level = 0;
    m_elapsedSeconds = double(m_accumulatedMs) / 1000.0;
    // What the line said of the running recording is over; the save's outcome takes its place.
    m_statusMessage.reset();
    // Until the save has succeeded the recording stays paused: nothing of it is dropped.
    setPhase(Phase::paused);
    const QString id = m_sessionID.value_or(newID());
    m_sessionID = id;
    const qint64 recorded = m_accumulatedMs;
    if (m_segments.isEmpty()) {
        m_lastError = t(u"meetings.errNoAudio");
        m_sessionID.reset();
        m_accumulatedMs = 0;
        m_elapsedSeconds = 0;
        QDir(MeetingAudioStore::segmentsDirectory(id)).removeRecursively();
        setPhase(Phase::idle);
        Q_EMIT changed();
        co_return std::nullopt;
    }

    m_saving = true;
    Q_EMIT changed();
    const QStringList segments = m_segments;
    QFuture<JoinResult> joining = QtConcurrent::run([segments, id] {
        JoinResult result;
        try {
            result.ingested = MeetingAudioStore::ingestSegments(segments, id);
            // Unlinking hours of audio takes a while too: here, not on the main thread.
            const QString wav = QDir(MeetingAudioStore::directory()).filePath(result.ingested->relpath);
            for (const QString &segment : segments) {
                if (segment != wav)
                    QFile::remove(segment);
            }
        } catch (const std::exception &error) {
            result.error = describe(error);
        }
        return result;
    });
    // What the session records of this moment, kept in case the window closes during the join.
    const LocalMeetingSession draft = sessionFor(id, recorded, {});
    QPointer<MeetingRecorderController> self(this);
    const JoinResult joined = co_await awaitFromLoop(joining);
    if (!self) {
        // The window went meanwhile: the recording is listed all the same.
        if (joined.ingested && MeetingSessionIndex::upsert(withAudio(draft, *joined.ingested))) {
            MeetingSessionIndex::writeMarkersSidecar(id, draft.markers);
            QDir(MeetingAudioStore::segmentsDirectory(id)).removeRecursively();
        }
        co_return std::nullopt;
    }
    m_saving = false;
    if (!joined.ingested) {
        keepAfterFailedSave(joined.error);
        co_return std::nullopt;
    }

    // The segments are in the WAV now (the first may have become it): that file is the recording.
    keepOnly(QDir(MeetingAudioStore::directory()).filePath(joined.ingested->relpath));
    const LocalMeetingSession session = withAudio(draft, *joined.ingested);
    if (!MeetingSessionIndex::upsert(session)) {
        // The WAV is in place, but nothing lists it yet: keep the recording for another try.
        keepAfterFailedSave(t(u"meetings.errIndexWrite"));
        co_return std::nullopt;
    }
    MeetingSessionIndex::writeMarkersSidecar(id, m_markers);
    m_segments.clear();
    discardSegments();
    m_awaitsSave = false;
    // An earlier try's failure is no longer true; why the recording ended still is.
    if (const std::optional<QString> failed = std::exchange(m_saveFailure, std::nullopt);
        failed && failed == m_lastError)
        m_lastError = m_stopNotice;
    m_sessionID.reset();
    m_elapsedSeconds = 0;
    m_accumulatedMs = 0;
    m_markers.clear();
    m_openMarkers.clear();
    // The title was this meeting's: the next one starts with none.
    m_title.clear();
    setPhase(Phase::idle);
    reloadSessions();
    m_statusMessage = t(u"meetings.savedLocal");
    Q_EMIT changed();
    co_return session;
}

void MeetingRecorderController::keepAfterFailedSave(const QString &error)
{
    m_awaitsSave = true;
    m_lastError = error;
    m_saveFailure = error;
    Q_EMIT changed();
}

void MeetingRecorderController::saveDraft()
{
    if (!m_sessionID || (m_phase == Phase::idle && !m_segmentOpen))
        return;
    LocalMeetingSession draft = sessionFor(*m_sessionID, recordedMs(), {});
    draft.createdAt = m_startedAt;
    // A kill may come at any moment: what the user gave the recording is on the disk first.
    if (!MeetingRecovery::writeDraft(draft))
        MurmelaLog::error(QStringLiteral("Meeting recording: its title and markers could not be kept on disk"));
}

LocalMeetingSession MeetingRecorderController::sessionFor(
    const QString &id, qint64 recordedMs, const MeetingAudioStore::Ingested &ingested) const
{
    LocalMeetingSession session;
    session.id = id;
    const QString title = m_title.trimmed();
    session.title = title.isEmpty() ? t(u"meetings.untitled") : title;
    session.durationMS = recordedMs;
    session.uploadStatus = QStringLiteral("local");
    session.markers = m_markers;
    session.source = m_captureSource.isEmpty() ? QStringLiteral("mic") : m_captureSource;
    return withAudio(session, ingested);
}

LocalMeetingSession MeetingRecorderController::withAudio(
    LocalMeetingSession session, const MeetingAudioStore::Ingested &ingested)
{
    session.createdAt = nowIso();
    // The length is the audio's: the file is what plays and what the service is sent.
    if (!ingested.relpath.isEmpty())
        session.durationMS = ingested.durationMS;
    session.relpath = ingested.relpath;
    if (!ingested.sha256.isEmpty())
        session.sha256 = ingested.sha256;
    return session;
}

void MeetingRecorderController::keepOnly(const QString &wav)
{
    for (const QString &segment : std::as_const(m_segments)) {
        if (segment != wav)
            QFile::remove(segment);
    }
    m_segments = {wav};
}

void MeetingRecorderController::discardSegments()
{
    for (const QString &segment : std::as_const(m_segments))
        QFile::remove(segment);
    m_segments.clear();
    if (m_sessionID)
        QDir(MeetingAudioStore::segmentsDirectory(*m_sessionID)).removeRecursively();
}

void MeetingRecorderController::cancel()
{
    if (m_saving)
        return;
    m_source->stop(true);
    m_segmentOpen = false;
    // Neither what was kept nor a failed save is true of a discarded recording.
    if (m_lastError && (m_lastError == m_stopNotice || m_lastError == m_saveFailure))
        m_lastError.reset();
    m_stopNotice.reset();
    m_saveFailure.reset();
    m_awaitsSave = false;
    discardSegments();
    m_markers.clear();
    m_openMarkers.clear();
    stopTimer();
    setPhase(Phase::idle);
    m_elapsedSeconds = 0;
    m_accumulatedMs = 0;
    m_sessionID.reset();
    m_level = 0;
    m_title.clear();
    m_statusMessage = t(u"meetings.cancelled");
    Q_EMIT changed();
}

} // namespace murmela

#include "moc_MeetingRecorderController.cpp"
