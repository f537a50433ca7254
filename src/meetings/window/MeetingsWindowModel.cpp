/*
 * Runs the Meetings window: it starts recordings through the consent and meeting-app prompts,
 * loads usage and settings, and carries a saved recording to the service. Every start passes
 * through requestStart(), which begins at once or waits for acceptConsent(). The upload is a chain
 * of steps whose progress is written to the outbox, so that a later try resumes after the last
 * confirmed one. After a wait the coroutines check a weak pointer before touching the model, which
 * may have been destroyed meanwhile. State changes are announced with changed().
 */
#include "meetings/window/MeetingsWindowModel.h"

#include <cmath>

#include <QFileInfo>
#include <QJsonObject>

#include "account/UrlError.h"
#include "account/UserPreferencesClient.h"
#include "base/Coro.h"
#include "base/FaultPoints.h"
#include "base/NotificationCenter.h"
#include "base/Paths.h"
#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/WriteFailureReason.h"
#include "meetings/MeetingsText.h"
#include "meetings/client/MeetingsClient.h"
#include "meetings/recorder/MeetingAudioSource.h"
#include "meetings/recorder/MeetingRecorderController.h"
#include "meetings/store/MeetingAudioStore.h"
#include "meetings/store/MeetingSessionIndex.h"
#include "meetings/window/MeetingsNavigation.h"
#include "mind/MindHost.h"

namespace murmela {

using MeetingsText::t;

namespace {

// What the user reads of a failed step: this window's own sentences as they are, a request's by
// its kind (never the service's words).
QString failureText(const std::exception &error)
{
    // An Error of another domain falls through to the wording by kind, as does any other
    // exception.
    if (const auto *own = dynamic_cast<const Error *>(&error); own && own->domain() == QLatin1String("Meetings"))
        return own->message();
    return requestFailureText(error);
}

// The base and a fresh token for the next request; throws the sign-in hint when there is none.
QCoro::Task<MindHostSession> requireSession()
{
    auto asking = mindHostSession();
    const std::optional<MindHostSession> session = co_await asking;
    // Thrown rather than returned, so that a sign-out in the middle of an upload ends in the same
    // handler as a failed request.
    if (!session)
        throw Error(QStringLiteral("Meetings"), 401, t(u"meetings.signInForUsage"));
    co_return *session;
}

} // namespace

MeetingsWindowModel::MeetingsWindowModel(Services services, QObject *parent)
    : QObject(parent)
    , m_recorder(std::make_unique<MeetingRecorderController>(std::move(services.audio)))
    , m_workspace(services.workspace)
    , m_audioSources(services.audioSources)
{
    connect(m_recorder.get(), &MeetingRecorderController::changed, this, &MeetingsWindowModel::changed);
    // The model is the context object, so the connection ends with it although the lambda captures
    // nothing.
    connect(m_recorder.get(), &MeetingRecorderController::phaseChanged, this,
        [] { MeetingsNavigationGuard::shared().refreshRecordingState(); });
    NotificationCenter::shared().observe(
        QString::fromLatin1(kStartCommand), this, [this](const QVariantMap &) { requestStart(); });
}

MeetingsWindowModel::~MeetingsWindowModel()
{
    // Released only when the guard still points at this model's recorder, so another window's
    // recorder is not dropped. The body runs before the members are destroyed, so m_recorder is
    // still valid here.
    if (MeetingsNavigationGuard::shared().recorder() == m_recorder.get())
        MeetingsNavigationGuard::shared().release();
}

void MeetingsWindowModel::setPlannedMinutes(double minutes)
{
    m_plannedMinutes = minutes;
    Q_EMIT changed();
}

void MeetingsWindowModel::setCaptureMode(MeetingCaptureMode mode)
{
    m_captureMode = mode;
    m_recorder->setCaptureSource(MeetingCaptureModes::rawValue(mode));
    Q_EMIT changed();
}

void MeetingsWindowModel::setDetailMeetingID(const std::optional<QString> &id)
{
    // The id is stored and announced before the detail is requested, so a listener that reads it
    // back finds the new one. Passing none clears it and requests nothing.
    m_detailMeetingID = id;
    Q_EMIT changed();
    if (id)
        Q_EMIT detailRequested(*id);
}

void MeetingsWindowModel::setKeepLocal(bool on)
{
    m_keepLocal = on;
    UserDefaults::shared().setValue(QLatin1String(kKeepLocalKey), on);
    Q_EMIT changed();
}

void MeetingsWindowModel::setSttLanguage(const QString &code)
{
    m_sttLanguage = code;
    UserDefaults::shared().setValue(QLatin1String(kSttLanguageKey), code);
    Q_EMIT changed();
}

void MeetingsWindowModel::appear()
{
    // The guard gets the recorder before it refreshes; in the other order it would publish the
    // state of the previous recorder, or of none.
    MeetingsNavigationGuard::shared().setRecorder(m_recorder.get());
    MeetingsNavigationGuard::shared().refreshRecordingState();
    m_recorder->reloadSessions();
    UserDefaults &defaults = UserDefaults::shared();
    // The stored setting serves until the account's answer arrives, and "never" stands in when
    // nothing is stored.
    m_systemAudioPref = defaults.stringValue(QLatin1String(kSystemAudioPrefKey), QStringLiteral("never"));
    m_keepLocal = defaults.boolValue(QLatin1String(kKeepLocalKey));
    m_sttLanguage = defaults.stringValue(QLatin1String(kSttLanguageKey));
    Q_EMIT changed();
    QPointer<MeetingsWindowModel> self(this);
    // The pointer is a parameter and not a capture: parameters live in the coroutine's frame,
    // while captures would die with the temporary lambda at its first suspension.
    detach(
        [](QPointer<MeetingsWindowModel> self) -> QCoro::Task<void> {
            auto usage = self->refreshUsage();
            co_await usage;
            if (!self)
                co_return;
            auto pref = self->loadSystemAudioPref();
            co_await pref;
            // Looked at only after the account's setting has had its chance to replace the stored
            // one, so a "never" chosen elsewhere prevents the prompt.
            if (self && self->m_systemAudioPref == QLatin1String("ask"))
                self->detectMeetingApp(false);
        }(self),
        QStringLiteral("meetings window appearance"));
}

void MeetingsWindowModel::disappear()
{
    // Only the guard lets go; the recorder stays with the model, and appear() hands it over again.
    MeetingsNavigationGuard::shared().release();
}

QCoro::Task<void> MeetingsWindowModel::refreshUsage()
{
    QPointer<MeetingsWindowModel> self(this);
    // The old error goes at once, while the old usage stays visible until an answer replaces it.
    m_usageError.reset();
    Q_EMIT changed();
    auto asking = mindHostSession();
    const std::optional<MindHostSession> session = co_await asking;
    if (!self)
        co_return;
    if (!session) {
        // Without a session the old figures are dropped too, so remainingMinutes() gives none
        // instead of a stale number.
        m_usage.reset();
        m_usageError = t(u"meetings.signInForUsage");
        Q_EMIT changed();
        co_return;
    }
    try {
        auto fetching = MeetingsClient::usage(session->baseURL, session->token);
        const MeetingsClient::Usage usage = co_await fetching;
        if (!self)
            co_return;
        m_usage = usage;
    } catch (const std::exception &error) {
        // A failure also arrives after a wait, so the model has to be checked here as well.
        if (!self)
            co_return;
        m_usage.reset();
        m_usageError = failureText(error);
    }
    Q_EMIT changed();
}

QCoro::Task<void> MeetingsWindowModel::loadSystemAudioPref()
{
    QPointer<MeetingsWindowModel> self(this);
    auto asking = mindHostSession();
    const std::optional<MindHostSession> session = co_await asking;
    if (!self || !session)
        co_return;
    auto fetching = UserPreferencesClient::fetch(session->baseURL, session->token);
    const std::optional<UserPreferencesClient::Preferences> preferences = co_await fetching;
    // A missing or empty account setting leaves the local one as it is.
    if (!self || !preferences || !preferences->meetings_system_audio_pref
        || preferences->meetings_system_audio_pref->isEmpty())
        co_return;
    // Any value other than "ask" is taken as "never", so an unknown word cannot switch the prompt
    // on.
    m_systemAudioPref = *preferences->meetings_system_audio_pref == QLatin1String("ask") ? QStringLiteral("ask")
                                                                                         : QStringLiteral("never");
    UserDefaults::shared().setValue(QLatin1String(kSystemAudioPrefKey), m_systemAudioPref);
    Q_EMIT changed();
}

QCoro::Task<void> MeetingsWindowModel::setSystemAudioPref(QString value)
{
    m_systemAudioPref = value;
    UserDefaults::shared().setValue(QLatin1String(kSystemAudioPrefKey), value);
    Q_EMIT changed();
    // From here on only the parameter and the session are used, not the model's members, so the
    // save can finish after the model is gone and needs no weak pointer.
    auto asking = mindHostSession();
    const std::optional<MindHostSession> session = co_await asking;
    if (!session)
        co_return;
    auto saving = UserPreferencesClient::savePreferences(
        QJsonObject {{QLatin1String(kSystemAudioPrefKey), value}}, session->baseURL, session->token);
    co_await saving;
}

void MeetingsWindowModel::requestStart()
{
    if (m_recorder->isActive())
        return;
    // Consent is kept per capture mode: a grant for the microphone does not cover system audio.
    if (MeetingRecordingConsent::isGranted(m_captureMode)) {
        beginRecording();
        return;
    }
    // Remembers that the sheet was opened for a start, so that accepting it goes on to record.
    m_pendingStartAfterConsent = true;
    m_showConsent = true;
    Q_EMIT changed();
    Q_EMIT consentRequested();
}

void MeetingsWindowModel::acceptConsent()
{
    MeetingRecordingConsent::grant(m_captureMode);
    m_showConsent = false;
    // Reading and clearing the flag in one step makes a second accept start nothing. The start
    // comes after changed(), when the sheet's flag is already down.
    const bool start = std::exchange(m_pendingStartAfterConsent, false);
    Q_EMIT changed();
    if (start)
        beginRecording();
}

void MeetingsWindowModel::declineConsent()
{
    m_showConsent = false;
    m_pendingStartAfterConsent = false;
    // Declining falls back to the microphone without starting it. The call also emits changed(),
    // which covers the two flags cleared above.
    setCaptureMode(MeetingCaptureMode::mic);
}

void MeetingsWindowModel::beginRecording()
{
    // The limit is 10800 seconds, three hours. It and the source are set before the start; the
    // source is sent again because a mode left at its default never went through setCaptureMode().
    m_recorder->setActiveMaxDurationSeconds(kMaxDurationSeconds);
    m_recorder->setCaptureSource(MeetingCaptureModes::rawValue(m_captureMode));
    if (m_captureMode == MeetingCaptureMode::mic) {
        m_recorder->start();
        return;
    }
    // System audio has to be probed first, which takes a wait, so that start runs as a detached
    // task.
    detach(startSystemAudio(), QStringLiteral("meetings system audio start"));
}

QCoro::Task<void> MeetingsWindowModel::startSystemAudio()
{
    QPointer<MeetingsWindowModel> self(this);
    // The probe decides only whether a hint is shown: recording starts either way.
    auto probing = MeetingSystemAudioCapture::probeAccess(m_audioSources);
    const bool listed = co_await probing;
    if (!self)
        co_return;
    m_recorder->start();
    // Written after the start, which clears the line, so that it stays to be read.
    if (!listed && m_recorder->isActive())
        m_recorder->setStatusMessage(t(u"meetings.systemAudioMissing"));
}

void MeetingsWindowModel::detectMeetingApp(bool)
{
    if (m_recorder->isActive())
        return;
    // The detector may recognise other applications, but only these two raise the prompt. Without
    // a hit the flags stay untouched.
    const std::optional<MeetingAppDetector::Hit> hit = MeetingAppDetector::frontMeetingApp(m_workspace);
    if (!hit || (!hit->bundleId.contains(QLatin1String("zoom")) && !hit->bundleId.contains(QLatin1String("teams"))))
        return;
    m_detectedAppName = hit->name;
    m_showZoomPrompt = true;
    Q_EMIT changed();
    Q_EMIT zoomPromptRequested();
}

void MeetingsWindowModel::answerZoomPrompt(PromptAnswer answer)
{
    // No signal is needed here: each answer below leads to a call that emits changed().
    m_showZoomPrompt = false;
    switch (answer) {
    case PromptAnswer::systemAudio:
        // The mode is set before the start is requested, because requestStart() checks the consent
        // of the current mode.
        setCaptureMode(MeetingCaptureMode::systemAudio);
        requestStart();
        break;
    case PromptAnswer::mic:
        setCaptureMode(MeetingCaptureMode::mic);
        requestStart();
        break;
    case PromptAnswer::never:
        detach(setSystemAudioPref(QStringLiteral("never")), QStringLiteral("meetings prompt setting"));
        break;
    }
}

std::optional<double> MeetingsWindowModel::remainingMinutes() const
{
    if (!m_usage)
        return std::nullopt;
    const double left = m_usage->minutes_limit - m_usage->minutes_used;
    // With a limit of 300 and 287.5 used this gives 12.5; with 320 used the difference is -20 and
    // gives 0. A result that is not finite also counts as 0.
    return std::isfinite(left) && left > 0 ? left : 0.0;
}

QString MeetingsWindowModel::formatNum(double minutes)
{
    // The bound keeps the cast within qint64 and below the point where doubles stop holding every
    // whole number. 30.0 gives "30", 12.34 gives "12.3".
    if (std::isfinite(minutes) && minutes == std::floor(minutes) && std::abs(minutes) < 9.0e15)
        return QString::number(qint64(minutes));
    return QString::asprintf("%.1f", minutes);
}

QCoro::Task<void> MeetingsWindowModel::upload(LocalMeetingSession session)
{
    MeetingRecorderController &recorder = *m_recorder;
    // Keep-local is checked before any state changes: the recording stays where it is and the user
    // is told why.
    if (m_keepLocal) {
        recorder.setStatusMessage(t(u"meetings.keepLocalActive"));
        co_return;
    }
    // One upload at a time; a second call returns without a message. The id is set below before
    // the first wait, so no other call can slip in between.
    if (m_uploadingID)
        co_return;
    QPointer<MeetingsWindowModel> self(this);
    // This and close use the model directly, so after a wait they may be called only once the weak
    // pointer has been checked.
    const auto progress = [this](double value) {
        m_uploadProgress = value;
        Q_EMIT changed();
    };
    // Each exit taken with the model still alive ends here. One that skipped it would leave the id
    // set, and every later upload would be turned away.
    const auto close = [this] {
        m_uploadingID.reset();
        m_uploadProgress = 0;
        m_recorder->reloadSessions();
        Q_EMIT changed();
    };
    m_uploadingID = session.id;
    // The progress values are fixed marks for the steps reached, not a share of the bytes sent.
    progress(0.05);
    recorder.reloadSessions();

    const QString wav = Paths::resolveInside(MeetingAudioStore::directory(), session.relpath);
    // A meeting that an earlier try created is gone on with, so one recording is one meeting;
    // the steps the service confirmed then are not made again.
    std::optional<QString> meetingID
        = session.uploadStatus != QLatin1String("uploaded") ? session.serverMeetingId : std::nullopt;
    const std::optional<MeetingOutboxEntry> earlier = wav.isEmpty() ? std::nullopt : MeetingOutbox::entryFor(wav);
    // The session's own id comes first and the outbox is asked only when it has none. A blank id
    // counts as none.
    if (!meetingID && earlier && earlier->meetingId && !earlier->meetingId->trimmed().isEmpty())
        meetingID = earlier->meetingId->trimmed();
    // A stage means something only together with its meeting; without an id it is empty and all
    // steps run. Stage "audio" skips the transfer and goes straight to the complete, "completed"
    // skips both, and "created" skips only the create.
    const QString stage = meetingID && earlier ? earlier->stage.value_or(QString()) : QString();
    bool audioStored = stage == QLatin1String("audio") || stage == QLatin1String("completed");
    bool completed = stage == QLatin1String("completed");
    // An earlier upload of the file may have reached the storage (its answer never came): the
    // service is asked first, and the whole file goes again only when it does not have it.
    const bool audioInDoubt = stage == QLatin1String("audio_sent");

    auto asking = mindHostSession();
    const std::optional<MindHostSession> signedIn = co_await asking;
    if (!self)
        co_return;
    // Signed out, the recording is put in the outbox with whatever meeting is known, and no
    // request is made.
    if (!signedIn) {
        recorder.setLastError(t(u"meetings.signInForUsage"));
        MeetingOutbox::enqueue(wav, meetingID, session.sha256);
        close();
        co_return;
    }
    const QFileInfo file(wav);
    // Checked before the service hears of the recording, so a file that cannot be read creates no
    // meeting. An empty path fails here too.
    if (wav.isEmpty() || !file.isFile() || !file.isReadable()) {
        recorder.setLastError(t(u"meetings.errAudioUnreadable"));
        close();
        co_return;
    }
    const qint64 size = file.size();
    progress(0.15);

    try {
        if (!meetingID) {
            MeetingsClient::CreateBody body;
            body.title = session.title;
            body.source = session.source.isEmpty() ? QStringLiteral("mic") : session.source;
            body.planned_duration_ms = session.durationMS;
            // With no language chosen the field is left unset instead of being sent empty.
            if (!m_sttLanguage.isEmpty())
                body.language = m_sttLanguage;
            // The session is asked for again before each step, as a long transfer may outlast the
            // token an earlier step used.
            auto sessionTask = requireSession();
            const MindHostSession host = co_await sessionTask;
            if (!self)
                co_return;
            // The intent is on the disk before the create goes, with the key a retry sends again:
            // a create cut short by a kill is answered with its meeting, not made twice.
            int notKept = 0;
            const QString createKey = MeetingOutbox::noteCreating(wav, session.sha256, &notKept);
            // An empty key means the intent could not be written, so the upload stops before the
            // create is sent. The error number filled in above gives the reason shown.
            if (createKey.isEmpty())
                throw Error(QStringLiteral("Meetings"), 507,
                    AppLanguageStore::fillPlaceholders(
                        t(u"meetings.errUploadNotKept"), {WriteFailureReason::ofErrno(notKept)}));
            auto creating = MeetingsClient::createMeeting(host.baseURL, host.token, body, createKey);
            const MeetingsClient::Meeting created = co_await creating;
            // On the disk before anything else, so that no retry creates a second meeting.
            meetingID = created.id;
            MeetingOutbox::enqueue(wav, meetingID, session.sha256, QStringLiteral("created"));
            // The session index gets the id as well, so the next try finds the meeting there even
            // without its outbox entry.
            LocalMeetingSession queued = session;
            queued.uploadStatus = QStringLiteral("queued");
            queued.serverMeetingId = meetingID;
            MeetingSessionIndex::upsert(queued);
            FaultPoints::killAt("meetings-upload-created");
            // Checked only after the writes: a window closed during the create still leaves the
            // new meeting's id on disk.
            if (!self)
                co_return;
        }
        progress(0.35);
        if (!audioStored && audioInDoubt) {
            auto askSession = requireSession();
            const MindHostSession host = co_await askSession;
            bool refused = false;
            try {
                auto completing = MeetingsClient::completeUpload(host.baseURL, host.token, *meetingID);
                co_await completing;
            } catch (const std::exception &error) {
                // The service's refusal of the complete is its word that it has no audio; any
                // other failure leaves the doubt as it was.
                const RequestFailure failure = requestFailure(error);
                // Only these two kinds lead on to sending the file. A timeout, for example, says
                // nothing about the audio, so it goes to the outer handler and ends this try.
                if (failure != RequestFailure::Refused && failure != RequestFailure::Missing)
                    throw;
                refused = true;
            }
            if (!self)
                co_return;
            if (!refused) {
                // An accepted complete proves that the audio is there, so both flags are set and
                // the transfer and the second complete are skipped.
                MeetingOutbox::enqueue(wav, meetingID, session.sha256, QStringLiteral("completed"));
                audioStored = true;
                completed = true;
            }
        }
        if (!audioStored) {
            auto presignSession = requireSession();
            const MindHostSession host = co_await presignSession;
            // The address is requested for this exact type and size, so the transfer below names
            // the same type.
            auto presigning = MeetingsClient::presignAudio(
                host.baseURL, host.token, *meetingID, {QStringLiteral("audio/wav"), size});
            const MeetingsClient::AudioPresignResponse presigned = co_await presigning;
            if (!self)
                co_return;
            if (!presigned.upload_url)
                throw Error(QStringLiteral("Meetings"), 501, t(u"meetings.errNoUploadAddress"));
            progress(0.55);
            try {
                auto putting
                    = MeetingsClient::putAudio(*presigned.upload_url, wav, QStringLiteral("audio/wav"), host.baseURL);
                co_await putting;
            } catch (const std::exception &error) {
                // The storage may have the file: the next try asks the service before it sends it.
                if (mayHaveArrived(requestFailure(error))) {
                    MeetingOutbox::enqueue(wav, meetingID, session.sha256, QStringLiteral("audio_sent"));
                    throw Error(QStringLiteral("Meetings"), 502, t(u"meetings.errAudioInDoubt"));
                }
                throw;
            }
            // Written before the model is checked, so a finished transfer is not repeated because
            // the window closed.
            MeetingOutbox::enqueue(wav, meetingID, session.sha256, QStringLiteral("audio"));
            audioStored = true;
            FaultPoints::killAt("meetings-upload-audio");
            if (!self)
                co_return;
        }
        progress(0.85);
        // Already true when the outbox said so or when the question about doubtful audio was
        // answered with a complete.
        if (!completed) {
            auto completeSession = requireSession();
            const MindHostSession completeHost = co_await completeSession;
            auto completing = MeetingsClient::completeUpload(completeHost.baseURL, completeHost.token, *meetingID);
            co_await completing;
            MeetingOutbox::enqueue(wav, meetingID, session.sha256, QStringLiteral("completed"));
            completed = true;
            if (!self)
                co_return;
        }
    } catch (const std::exception &error) {
        // With the model gone nothing more is recorded here; the steps already confirmed were
        // written as they happened.
        if (!self)
            co_return;
        recorder.setLastError(failureText(error));
        MeetingOutbox::enqueue(wav, meetingID, session.sha256);
        recorder.reloadSessions();
        LocalMeetingSession queued = session;
        queued.uploadStatus = QStringLiteral("queued");
        // The id may come from this try or an earlier one. Without one the copy keeps what the
        // session had.
        if (meetingID)
            queued.serverMeetingId = meetingID;
        MeetingSessionIndex::upsert(queued);
        close();
        co_return;
    }

    // Runs outside the main try, so a failure to send the markers cannot put a finished upload
    // back in the queue.
    if (!session.markers.isEmpty()) {
        try {
            auto markersSession = requireSession();
            const MindHostSession host = co_await markersSession;
            auto sending = MeetingsClient::putTranscript(host.baseURL, host.token, *meetingID, session.markers);
            co_await sending;
        } catch (const std::exception &) {
            // The markers are a courtesy: the audio is there, so the upload stands.
        }
        // Stands after the catch because a failed send also resumes after a wait and may find the
        // model gone.
        if (!self)
            co_return;
    }
    progress(1.0);
    LocalMeetingSession uploaded = session;
    uploaded.serverMeetingId = meetingID;
    uploaded.uploadStatus = QStringLiteral("uploaded");
    // The index is marked uploaded before the outbox entry goes, so a stop between the two still
    // leaves a record of the meeting.
    MeetingSessionIndex::upsert(uploaded);
    MeetingOutbox::remove(wav);
    recorder.setStatusMessage(t(u"meetings.uploadOK"));
    // The upload counts as running until the new usage is in; only then does close() let another
    // one begin.
    auto refreshing = refreshUsage();
    co_await refreshing;
    if (!self)
        co_return;
    close();
}

} // namespace murmela

#include "moc_MeetingsWindowModel.cpp"
