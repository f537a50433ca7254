/*
 * Carries a finished transcription to its end. insertResult() turns away an empty text, books the
 * history and then takes one of three roads: a spoken note or reminder, a voice transform of the
 * selected text, or plain insertion. The last two start runRecords() on a worker thread with
 * copies of the data, deliver the words meanwhile, and await the result only afterwards to tell
 * the user what the voice library kept. History sync and capture routing run as detached
 * coroutines. The coordinator may be destroyed during a co_await, so it is held by QPointer and
 * tested again before later use.
 */
#include "base/FutureAwait.h"
#include "dictation/session/DictationDelivery.h"

#include <algorithm>
#include <chrono>

#include <QDir>
#include <QJsonObject>
#include <QLocale>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>

#include "account/AccountHttp.h"
#include "account/AuthStore.h"
#include "account/OrchestrationClient.h"
#include "base/Coro.h"
#include "base/Dates.h"
#include "base/MurmelaLog.h"
#include "base/NotificationCenter.h"
#include "base/UserDefaults.h"
#include "dictation/cloud/CloudEngineClient.h"
#include "dictation/insertion/DictationTargetTracker.h"
#include "dictation/insertion/TextInsertionService.h"
#include "dictation/session/CaptureRouterService.h"
#include "dictation/session/DictationCoordinator.h"
#include "dictation/session/DictationHistorySync.h"
#include "dictation/session/DictationNotify.h"
#include "dictation/session/DictionaryLearning.h"
#include "dictation/session/InsightsAnalytics.h"
#include "dictation/session/SpokenPunctHint.h"
#include "dictation/session/VoiceLibraryServices.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"
#include "foundation/UUIDv7.h"
#include "foundation/WriteFailureReason.h"
#include "storage/LocalDatabase.h"

namespace murmela {

using uitext::t;

namespace {

constexpr const char *kVoiceLibraryDidChange = "murmela.voiceLibrary.didChange";
// While this setting is true, saveVoiceItem() leaves the recording alone and stores the texts
// only, even when there is a WAV file.
constexpr const char *kTextOnlyKey = "murmela.voice.text_only";
constexpr double kPolishFixesSeconds = 1.35;
constexpr double kSpokenPunctHintSeconds = 2.4;
constexpr double kOrchestrationHintSeconds = 2.2;
constexpr double kTransformErrorSeconds = 2.5;

// What the record task works from: copies, so that the session may move on meanwhile.
struct RecordInput
{
    // Without a value there is no recording to ingest, and the item is saved with its texts alone.
    std::optional<QString> wavPath;
    QString raw;
    QString polished;
    QString engine;
    QString appName;
    VoiceItemSource source = VoiceItemSource::Hotkey;
    QString language;
    // Set for a note capture; runRecords() then leaves out the day's voice note, while the library
    // item and the insight event are still made.
    bool isNoteCapture = false;
    // Needed only when recordedMs is not above zero: the duration is then reckoned from this
    // moment.
    std::optional<QDateTime> startedAt;
    qint64 recordedMs = 0;
    DictationContextPayload payload;
};

// What the voice library kept of a dictation.
enum class VoiceKept { notAsked, audio, textOnly, notStored };

// What the voice library kept, and for notStored the errno of the refused write (0: not known).
struct RecordsKept
{
    // Stays notAsked when runRecords() finds the text not worth keeping, so the default is a real
    // answer and not an error.
    VoiceKept voice = VoiceKept::notAsked;
    int error = 0;
};

// Stores one dictation and tells how much of it was kept. The audio is ingested before the row is
// inserted, because the row names the audio file; `failure` is written only when the insert is
// refused. Runs on the worker thread of runRecords().
VoiceKept saveVoiceItem(const RecordInput &in, int *failure)
{
    // Without the voice library's services (a session of a test) there is nothing to save.
    if (!VoiceLibraryServices::isInstalled())
        return VoiceKept::notAsked;
    VoiceLibraryServices &voice = VoiceLibraryServices::shared();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // One `now` serves the id and both timestamps, so a new item has equal creation and update
    // times, and its time-ordered id agrees with them.
    VoiceItem item;
    item.id = UUIDv7::generate(now);
    item.createdAt = now;
    item.updatedAt = now;
    if (!UserDefaults::shared().boolValue(QString::fromLatin1(kTextOnlyKey)) && in.wavPath) {
        // A failed ingest does not cost the user the text: the exception is logged and the item
        // goes on to be inserted. audioMissing is cleared last, after the waveform too, since it
        // decides between audio and textOnly in the return value.
        try {
            const IngestedAudio audio = voice.ingestWAV(*in.wavPath, item.id);
            item.audioRelpath = audio.relpath;
            item.durationMS = audio.durationMS;
            item.audioSHA256 = audio.sha256;
            item.mime = audio.mime;
            item.waveformJSON = voice.waveformJSON(QDir(voice.directoryPath()).filePath(audio.relpath));
            item.audioMissing = false;
        } catch (const std::exception &error) {
            MurmelaLog::info(QStringLiteral("VoiceLibrary: audio ingest failed — ") + QString::fromUtf8(error.what()));
        }
    }
    item.rawText = in.raw;
    item.polishedText = in.polished;
    item.language = in.language;
    item.engine = in.engine;
    item.appName = in.appName;
    item.source = in.source;
    item.cloudID = item.id;
    if (!voice.insert(item)) {
        *failure = voice.insertFailureErrno();
        // A copy no row names would stay in the folder unseen.
        voice.deleteAudio(item.audioRelpath);
        MurmelaLog::error(QStringLiteral("VoiceLibrary: item %1 not stored").arg(item.id));
        return VoiceKept::notStored;
    }
    // The item row already exists here, so a missing transcript version is only logged, and the
    // dictation still counts as kept.
    if (!voice.addTranscriptVersion(item.id, VoiceTranscriptKind::Stt, in.raw, in.polished))
        MurmelaLog::error(QStringLiteral("VoiceLibrary: transcript version of %1 not stored").arg(item.id));
    // Posted after the row and its transcript version were written, so that a listener that reads
    // the library on this signal can find the item.
    NotificationCenter::shared().post(
        QString::fromLatin1(kVoiceLibraryDidChange), {{QStringLiteral("object"), item.id}});
    MurmelaLog::info(QStringLiteral("VoiceLibrary: saved %1 audio=%2 dur=%3ms")
                         .arg(item.id, item.audioMissing ? QStringLiteral("false") : QStringLiteral("true"))
                         .arg(item.durationMS));
    return item.audioMissing ? VoiceKept::textOnly : VoiceKept::audio;
}

// The late start's notice, saying of the recording only what the voice library holds.
void tellStartMayBeMissing(VoiceKept kept)
{
    // textOnly and notStored share one body, since in both cases there is no recording to listen
    // to. notAsked has its own body, which must not suggest that the library was tried.
    const QStringView body = kept == VoiceKept::audio ? u"notify.startMissing.body"
        : kept == VoiceKept::notAsked                 ? u"notify.startMissing.bodyNoLibrary"
                                                      : u"notify.startMissing.bodyNotKept";
    notify(MurmelaNotificationCategory::DictationIssues, t(u"notify.startMissing.title"), t(body));
}

// What became of a dictation in the voice library, told once: by the late start's notice where
// there is one, else only when the library did not store it.
void tellVoiceKept(const RecordsKept &kept, bool startMayBeMissing)
{
    // The late start's notice already covers a refused write through its body, so returning here
    // keeps the user from getting two notices for one dictation. The errno is then not shown.
    if (startMayBeMissing) {
        tellStartMayBeMissing(kept.voice);
        return;
    }
    if (kept.voice != VoiceKept::notStored)
        return;
    notify(MurmelaNotificationCategory::DictationIssues, t(u"notify.voiceNotStored.title"),
        AppLanguageStore::fillPlaceholders(
            t(u"notify.voiceNotStored.body"), {WriteFailureReason::ofErrno(kept.error)}));
}

// The voice-library item, the day's voice note and the insight event; on a worker thread.
RecordsKept runRecords(const RecordInput &in)
{
    RecordsKept kept;
    // Both texts are judged through preferredBody(), and a text that shouldPersist() turns down
    // leaves `kept` at notAsked, which tellVoiceKept() passes over in silence unless the start
    // came late.
    if (VoiceLibraryServices::shouldPersist(VoiceLibraryServices::preferredBody(in.raw, in.polished)))
        kept.voice = saveVoiceItem(in, &kept.error);
    if (!in.isNoteCapture)
        VoiceLibraryServices::shared().saveDictationIfNeeded(in.raw, in.polished);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The measured length wins. Otherwise the time since the start is taken, which also includes
    // the transcription: a start 12 s ago gives 12000. Without a start the difference is `now` to
    // `now`, thus 0, and a clock that was set back would give a negative number, which max() turns
    // into 0.
    const qint64 durationMS
        = in.recordedMs > 0 ? in.recordedMs : std::max<qint64>(0, in.startedAt.value_or(now).msecsTo(now));
    const InsightsFixCounts fixes = InsightsAnalytics::countFixes(in.raw, in.polished, in.payload.dictionary, 0);
    // Copied out of `in`, like the other values the lambda captures, because the database may open
    // only after this function has returned and `in` is gone.
    const QString bundleId = in.payload.app.bundleId;
    // A dictation finished while the start's copy is made counts once the store has opened.
    LocalDatabase::whenOpen(
        [durationMS, words = InsightsAnalytics::countWords(in.polished),
            rawWords = InsightsAnalytics::countWords(in.raw), fixes, bundleId, appName = in.appName,
            category = InsightsAnalytics::category(bundleId, in.appName), engine = in.engine](LocalDatabase &db) {
            db.insertInsightsEvent(durationMS, words, rawWords, fixes, bundleId, appName, category, engine);
        });
    return kept;
}

// Takes its arguments by value, since it runs detached and outlives the call that started it.
// `auth` is weak and is not used after the first co_await; a token that cannot be had ends the
// sync quietly.
QCoro::Task<void> syncHistoryTask(QPointer<AuthStore> auth, QString baseURL)
{
    DictationHistorySync *sync = DictationHistorySync::installed();
    if (!auth || !sync)
        co_return;
    QString token;
    try {
        auto pendingValidAccessToken = auth->validAccessToken(baseURL);
        token = co_await std::move(pendingValidAccessToken);
    } catch (...) {
        co_return;
    }
    auto pendingSyncHistory = sync->syncHistory(baseURL, token);
    co_await std::move(pendingSyncHistory);
}

// Offers the dictation to the capture router, then emits the orchestration event, and shows a hint
// when rules matched. Runs detached after the words were delivered, so a failure to get a token
// costs only the routing and the user is told nothing.
QCoro::Task<void> routeCaptureTask(QPointer<DictationCoordinator> coordinator, QString baseURL, QString polished,
    QString bundleId, QString displayName, QString eventID, bool privateMode)
{
    if (!coordinator)
        co_return;
    QString token;
    try {
        auto pendingValidAccessToken = coordinator->authStore().validAccessToken(baseURL);
        token = co_await std::move(pendingValidAccessToken);
    } catch (...) {
        co_return;
    }
    // The coordinator may have gone while the token was fetched, and the next call takes the
    // address of its HUD.
    if (!coordinator)
        co_return;
    auto pendingMaybeRouteDictation
        = CaptureRouterService::shared().maybeRouteDictation(polished, bundleId, baseURL, token, &coordinator->hud());
    co_await std::move(pendingMaybeRouteDictation);
    // In the private mode the event tells that a dictation happened, never what was said.
    QJsonObject payload {{QStringLiteral("app_name"), displayName}};
    if (!privateMode)
        payload.insert(QStringLiteral("text"), polished);
    const QString type = QStringLiteral("capture.dictation");
    // The id is built from the session number by insertResult(), for instance "dictation:7" for
    // session 7.
    const std::optional<QString> id = eventID;
    auto pendingEmit = OrchestrationClient::emit(baseURL, token, type, id, payload, privateMode);
    const std::optional<OrchestrationClient::EmitResult> answer = co_await std::move(pendingEmit);
    // The HUD is touched only if the coordinator still lives and the answer is complete: armed
    // must be true, not merely present, and the match count must exist and exceed zero.
    if (!coordinator || !answer || answer->armed != true || !answer->matched || *answer->matched <= 0)
        co_return;
    const qint64 matched = *answer->matched;
    // A single match has a text of its own. For more, the number replaces "%d" in the form of the
    // UI language, so 1234 may appear with a group separator.
    const QString text = matched == 1
        ? t(u"hud.orchestrationHint")
        : QString(t(u"hud.orchestrationHint.count"))
              .replace(QLatin1String("%d"), QLocale(toRaw(AppLanguageStore::shared().current())).toString(matched));
    coordinator->hud().showOrchestrationHint(text, kOrchestrationHintSeconds);
}

} // namespace

// The recording and the outcome are taken by value, because the coroutine is suspended several
// times and must not depend on the caller's objects. `coordinator` is a reference, valid without a
// check only up to the first co_await; after that `self` decides.
QCoro::Task<void> DictationDelivery::insertResult(
    DictationCoordinator &coordinator, RecordingToTranscribe recording, TranscriptionOutcome outcome)
{
    QPointer<DictationCoordinator> self(&coordinator);
    const QString raw = outcome.raw;
    const QString polished = outcome.polished;
    const QString engine = outcome.engine;
    const AppConfig config = recording.config;
    const QString appName = recording.appName;
    const quint64 sessionID = recording.session;

    if (polished.isEmpty()) {
        notify(MurmelaNotificationCategory::DictationIssues, t(u"notify.noSpeech.title"), t(u"notify.noSpeech.body"));
        if (coordinator.testResultHandler) {
            // The handler is taken out before it is called, so it runs once and may itself set a
            // new one without that being wiped afterwards.
            const auto handler = std::exchange(coordinator.testResultHandler, nullptr);
            handler(std::nullopt);
        }
        co_return;
    }

    // The words go where they were going on every road; the user is told to check their start,
    // once the voice library has answered for the recording.
    const bool startMayBeMissing = recording.startMayBeMissing;
    // Also on the intent roads: the history keeps every dictation that had speech.
    LocalDatabase::whenOpen(
        [engine, appName, raw, polished](LocalDatabase &db) { db.insertHistory(engine, appName, raw, polished); });
    const bool signedIn = coordinator.authStore().isLoggedIn();
    if (signedIn && config.cloudHistorySync) {
        const QPointer<AuthStore> auth(&coordinator.authStore());
        const QString syncBase = config.apiBaseURL;
        // Detached, so that neither a slow network nor a failed sync holds back the insertion
        // below.
        QCoro::Task<void> sync = syncHistoryTask(auth, syncBase);
        detach(std::move(sync), QStringLiteral("history sync"));
    }

    const bool isTest = coordinator.isManualTest;
    const bool isNote = coordinator.isNoteCapture;
    // A manual test and a note capture are never read as spoken commands; their words go on to the
    // delivery as they are.
    if (!isTest && !isNote) {
        const VoiceLibraryServices &voice = VoiceLibraryServices::shared();
        // The raw words are asked first and the polished ones only if those are plain text,
        // because polishing may have reworded the phrase that marks a note or a reminder, or may
        // have made it recognisable.
        VoiceIntent intent = voice.resolve(raw);
        if (intent.kind == VoiceIntent::Kind::PlainText)
            intent = voice.resolve(polished);
        const bool reminder = intent.kind == VoiceIntent::Kind::Reminder;
        // Without notes to take it, a spoken note is no reason to drop the words: they go in as
        // dictated.
        if (intent.kind != VoiceIntent::Kind::PlainText
            && (reminder ? ingestVoiceIntentReminder : ingestVoiceIntentNote)) {
            // An intent without a body of its own falls back to the whole polished text, so the
            // handler still gets the words.
            const QString text = intent.body.isEmpty() ? polished : intent.body;
            deliverVoiceIntent(coordinator, text, sessionID, reminder);
            // This road returns before runRecords() is started, so the voice library was indeed
            // not asked and the notice must not promise a recording.
            if (startMayBeMissing)
                tellStartMayBeMissing(VoiceKept::notAsked);
            co_return;
        }
    }

    // A context captured earlier wins unchanged. Otherwise one is built now, and its dictionary is
    // filled from the database only if that is already open; nothing here waits for it.
    const auto contextNow = [this, &config] {
        if (m_targets.capturedContext)
            return *m_targets.capturedContext;
        DictationContextPayload payload = m_targets.contextForTranscription(config);
        if (LocalDatabase *db = LocalDatabase::sharedIfOpen())
            payload.dictionary = db->dictionaryWords();
        return payload;
    };
    // Taken before the delivery, so that the records, the fix count and the capture routing all
    // describe the same application, even if the focus moves while the words are inserted.
    const DictationContextPayload payload = contextNow();
    const int fixCount
        = isTest || isNote ? 0 : InsightsAnalytics::countFixes(raw, polished, payload.dictionary, 0).total();

    RecordInput input;
    if (!recording.wavPath.isEmpty())
        input.wavPath = recording.wavPath;
    input.raw = raw;
    input.polished = polished;
    input.engine = engine;
    input.appName = appName;
    // The order matters: a note capture made hands-free counts as NoteCapture. For the rest,
    // either the recording's flag or the session's is enough for HandsFree.
    input.source = isNote                                         ? VoiceItemSource::NoteCapture
        : recording.isHandsFree || coordinator.isHandsFreeSession ? VoiceItemSource::HandsFree
                                                                  : VoiceItemSource::Hotkey;
    input.language = config.uiLanguage;
    input.isNoteCapture = isNote;
    input.startedAt = coordinator.recordingStartedAt;
    input.recordedMs = recording.recordedMs;
    input.payload = payload;
    // The lambda holds its own copy of `input`, so the worker shares no data with the session. The
    // start time can therefore be reset right after this line, and the future is awaited on both
    // roads below.
    QFuture<RecordsKept> records = QtConcurrent::run([input] { return runRecords(input); });
    coordinator.recordingStartedAt.reset();

    if (engine == QLatin1String("cloud")) {
        QCoro::Task<void> learn = maybeAutoLearnDictionary(coordinator.authStore(), raw, polished, config);
        detach(std::move(learn), QStringLiteral("dictionary learning"));
    }

    // The spoken words are matched against the transforms, not the polished ones, and this same
    // text is trimmed so that surrounding blanks do not spoil a match.
    const QString command = raw.trimmed();
    bool replaceSelection = false;
    std::optional<TextSelectionSnapshot> snapshot;
    if (!m_targets.selectionReplaceSnapshot.isEmpty()) {
        // With selected text at hand there are two outcomes: a command that matches a transform,
        // from a signed-in user, rewrites the selection in the cloud; any other words replace the
        // selection as dictated.
        const std::optional<QString> prompt = config.customTransforms.matchingPrompt(command);
        if (prompt && signedIn) {
            // Moves the text out and leaves the member empty, so the next dictation does not find
            // this selection again.
            const QString selection = std::exchange(m_targets.selectionReplaceSnapshot, QString());
            const DictationContextPayload context = contextNow();
            const QString transformCommand = *prompt;
            try {
                auto pendingDeliverVoiceTransform = deliverVoiceTransform(
                    coordinator, selection, transformCommand, config, context, appName, sessionID);
                co_await std::move(pendingDeliverVoiceTransform);
            } catch (const std::exception &error) {
                // Nothing was inserted: the selection stays, and the user learns why.
                MurmelaLog::error(QStringLiteral("Voice transform failed: ") + AccountHttp::describe(error));
                if (self)
                    self->hud().showError(t(u"hud.error.transformFailed"), kTransformErrorSeconds);
            }
            // Reached after a failed transform as well: the dictation was recorded either way, and
            // its notice does not depend on the insertion.
            const RecordsKept kept = co_await awaitFromLoop(records);
            tellVoiceKept(kept, startMayBeMissing);
            co_return;
        }
        replaceSelection = true;
        snapshot = m_targets.selectionSnapshot ? *m_targets.selectionSnapshot
                                               : TextSelectionSnapshot {m_targets.selectionReplaceSnapshot, 0, 0};
    } else if (m_targets.selectionSnapshot) {
        // A snapshot alone is not enough to replace. It must have held something, and the target
        // must still report a selection now: with an old length of 5 but a present length of 0,
        // the words are inserted without replacing. The snapshot is passed on in either case.
        const TextSelectionSnapshot &live = *m_targets.selectionSnapshot;
        if (!live.text.trimmed().isEmpty() || live.length >= 1)
            replaceSelection = m_insertion.selectedTextLength() > 0;
        snapshot = live;
    }
    // Cleared before the co_await, once both were copied into locals: a dictation that starts
    // during the delivery may set them anew, and clearing later would wipe its values.
    m_targets.selectionReplaceSnapshot.clear();
    m_targets.selectionSnapshot.reset();

    const std::optional<quint64> deliveredSession = sessionID;
    auto pendingDeliverPolishedText
        = deliverPolishedText(coordinator, polished, config, deliveredSession, replaceSelection, snapshot);
    co_await std::move(pendingDeliverPolishedText);

    // Routing waits until the delivery is over. Manual tests and note captures are left out, and
    // so is a user who is not signed in, since the task needs an access token.
    if (self && signedIn && !isTest && !isNote) {
        const QString displayName = payload.app.name.isEmpty() ? payload.app.bundleId : payload.app.name;
        const QString eventID = QStringLiteral("dictation:%1").arg(sessionID);
        const bool privateMode = config.privacyMode == PrivacyMode::Private;
        // Capture rules match the desktop-file id where the window gives one.
        const QString bundleId = payload.captureAppId.isEmpty() ? payload.app.bundleId : payload.captureAppId;
        QCoro::Task<void> route
            = routeCaptureTask(self, config.apiBaseURL, polished, bundleId, displayName, eventID, privateMode);
        detach(std::move(route), QStringLiteral("capture routing"));
    }
    // The notice comes before the check of `self`, because it needs nothing of the coordinator:
    // the user learns of a refused write even if the session's owner has gone.
    const RecordsKept kept = co_await awaitFromLoop(records);
    tellVoiceKept(kept, startMayBeMissing);
    if (!self)
        co_return;
    // Called only after the worker has finished, so the records of this dictation are settled by
    // then.
    if (signedIn && !isTest && !isNote && self->onDictationBooked)
        self->onDictationBooked();
    // Tests and notes have a fixCount of 0 by definition and so come here too; a dictation with
    // fixes gets the fix count instead, never both.
    if (fixCount == 0) {
        if (SpokenPunctHint::shouldOffer(raw)) {
            UserDefaults &defaults = UserDefaults::shared();
            const QString key = QString::fromLatin1(SpokenPunctHint::kShownCountKey);
            defaults.setValue(key, defaults.intValue(key) + 1);
            self->hud().showSpokenPunctHint(t(u"hud.spokenPunctHint"), kSpokenPunctHintSeconds);
        }
    } else if (self->hud().hudEnabled()) {
        self->hud().showPolishFixes(fixCount, kPolishFixesSeconds);
    }
}

void DictationDelivery::deliverVoiceIntentNote(
    DictationCoordinator &coordinator, const QString &text, quint64 sessionID)
{
    deliverVoiceIntent(coordinator, text, sessionID, false);
}

void DictationDelivery::deliverVoiceIntentReminder(
    DictationCoordinator &coordinator, const QString &text, quint64 sessionID)
{
    deliverVoiceIntent(coordinator, text, sessionID, true);
}

// Ends the session's HUD and hands the trimmed body to the note or reminder handler. A session
// that is no longer current is dropped without a word, so a late result cannot disturb the HUD of
// a newer one.
void DictationDelivery::deliverVoiceIntent(
    DictationCoordinator &c, const QString &text, quint64 sessionID, bool reminder)
{
    if (!c.isCurrentSession(sessionID))
        return;
    c.transcribeHUDHandled = true;
    c.hud().detachRecorder();
    c.hud().hideCompletely();
    const QString body = text.trimmed();
    if (body.isEmpty()) {
        notify(MurmelaNotificationCategory::DictationIssues, t(u"notify.noSpeech.title"), t(u"notify.noSpeech.body"));
        c.refreshRecordingHUDIdleMode();
        return;
    }
    // Only the length goes to the log, not the words.
    MurmelaLog::info((reminder ? QStringLiteral("VoiceIntent=reminder body=%1 chars")
                               : QStringLiteral("VoiceIntent=note body=%1 chars"))
                         .arg(body.size()));
    // Tested again although insertResult() did so, because the two public-looking entry points
    // above reach this place without that test.
    const auto &ingest = reminder ? ingestVoiceIntentReminder : ingestVoiceIntentNote;
    if (ingest)
        ingest(body);
    c.refreshRecordingHUDIdleMode();
}

// Sends the selection and the command to the cloud and pastes the answer over the selection.
// Failures are thrown and turned into a HUD message by insertResult(); an empty answer ends
// quietly with the selection untouched.
QCoro::Task<void> DictationDelivery::deliverVoiceTransform(DictationCoordinator &coordinator, QString selection,
    QString command, AppConfig config, DictationContextPayload context, QString appName, quint64 sessionID)
{
    QPointer<DictationCoordinator> self(&coordinator);
    if (!coordinator.isCurrentSession(sessionID)) {
        MurmelaLog::info(QStringLiteral("Skipping transform for stale session %1").arg(sessionID));
        co_return;
    }
    coordinator.transcribeHUDHandled = true;
    // Thrown before any request is made, so the caller's catch reports it like a failed request.
    if (!m_cloud)
        throw Error(QStringLiteral("transform"), 0, QStringLiteral("no cloud engine"));
    auto pendingValidAccessToken = coordinator.authStore().validAccessToken(config.apiBaseURL);
    const QString token = co_await std::move(pendingValidAccessToken);
    const bool useLifeContext = false;
    auto pendingTransform = m_cloud->transform(config.apiBaseURL, token, selection, command, context, useLifeContext);
    const QString result = co_await std::move(pendingTransform);
    if (!self || result.isEmpty())
        co_return;
    // Booked before the paste, so the result can be found in the history even if the insertion
    // fails. The command takes the place of the raw text and the result that of the polished one.
    LocalDatabase::whenOpen([appName, command, result](LocalDatabase &db) {
        db.insertHistory(QStringLiteral("cloud-transform"), appName, command, result);
    });

    std::optional<QString> target = m_targets.effectivePasteTargetBundleId();
    if (!target)
        target = context.app.bundleId;
    m_targets.refreshPasteTargetBeforeDelivery();
    std::optional<qint64> window = m_targets.targetWindowNumber();
    coordinator.hud().detachRecorder();
    coordinator.hud().hideCompletely();
    // The HUD is hidden first and the target activated only after this pause, 280 ms where the
    // target prefers a clipboard paste and 180 ms otherwise.
    auto pendingSleepFor
        = QCoro::sleepFor(std::chrono::milliseconds(m_insertion.prefersClipboardPaste(target) ? 280 : 180));
    co_await std::move(pendingSleepFor);
    if (!self)
        co_return;
    // A second try: the window may have become known during the pause. One found before is kept.
    if (!window)
        window = m_targets.targetWindowNumber();
    m_insertion.activateTarget(target, window);
    const std::optional<TextSelectionSnapshot> noSnapshot;
    auto pendingReplaceSelectionOffMain
        = replaceSelectionOffMain(result, config.pasteMethod, target, window, noSnapshot);
    const InsertionResult inserted = co_await std::move(pendingReplaceSelectionOffMain);
    if (!self)
        co_return;
    finishPasteDelivery(coordinator, inserted, result, target, std::nullopt);
}

} // namespace murmela
