/*
 * Sends finished dictations through `DictationDelivery::insertResult` and checks where the words
 * end up: the focused field, the history and insight rows, the voice library, the note and
 * reminder callbacks, or requests to a fake HTTP service. Each test builds a `RoutingRig`, adjusts
 * its configuration or callbacks, routes a made-up recording and transcript, then reads the fakes
 * back. The database and the voice library are shared by the whole process, so the rig installs
 * both and its destructor takes them out again; two rigs must not live at once. Requests and
 * history rows may still be under way when routing returns, so they are read after a wait.
 */
#include <cerrno>

#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include "account/AuthStore.h"
#include "account/AuthTokenStorage.h"
#include "base/UserDefaults.h"
#include "dictation/cloud/CloudEngineClient.h"
#include "dictation/insertion/ClipboardMonitor.h"
#include "dictation/insertion/ContextCollector.h"
#include "dictation/insertion/DictationTargetTracker.h"
#include "dictation/insertion/PasteTargetTracker.h"
#include "dictation/insertion/TextInsertionService.h"
#include "dictation/session/DictationCoordinator.h"
#include "dictation/session/DictationDelivery.h"
#include "dictation/session/DictationHistorySync.h"
#include "dictation/session/VoiceLibraryServices.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/WriteFailureReason.h"
#include "foundation/config/ConfigStore.h"
#include "platform/Pasteboard.h"
#include "storage/LocalDatabase.h"
#include "storage/MurmelaSQLiteGate.h"
#include "SessionFakes.h"
#include "support/FakeDesktop.h"
#include "support/FakeService.h"
#include "support/FakeTokens.h"
#include "support/LoggedText.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "support/UiText.h"

using namespace murmela;
using test::FakeResponse;

namespace {

using murmela::test::t;

// Records each history push it is asked for.
class RecordingHistorySync final : public DictationHistorySync
{
public:
    // The body never suspends, so the push is in `pushes` by the time the caller gets its task
    // back.
    QCoro::Task<void> syncHistory(QString baseURL, QString token) override
    {
        pushes.append({baseURL, token});
        // Makes the function a coroutine; without it the body would have to return a task of its
        // own.
        co_return;
    }

    QList<QPair<QString, QString>> pushes; // base, token
};

// A voice library held in memory that finds notes and reminders by a leading word.
class MemoryVoiceLibrary final : public VoiceLibraryServices
{
public:
    // Rows that `insert()` accepted, oldest first. A refused row leaves no trace here.
    QList<VoiceItem> inserted;
    QList<VoiceTranscriptVersion> versions;
    QStringList ingested;
    QStringList deletedAudio;
    // Makes `insert()` fail as on a full disk. `ingestWAV()` still succeeds, so a refused row
    // leaves a copied recording behind, and the caller has to ask for its deletion.
    bool refuseRows = false;

    // Cuts off the matched prefix and trims the rest, so punctuation after the prefix stays in the
    // body: "Note: call Bo." gives a note with ": call Bo.", and "note" alone gives a note with an
    // empty body.
    VoiceIntent resolve(const QString &raw) const override
    {
        const QString text = raw.trimmed();
        for (const auto &[prefix, kind] : {std::pair {QStringLiteral("remind me"), VoiceIntent::Kind::Reminder},
                 std::pair {QStringLiteral("note"), VoiceIntent::Kind::Note}}) {
            if (text.startsWith(prefix, Qt::CaseInsensitive))
                return {kind, text.mid(prefix.size()).trimmed()};
        }
        return {VoiceIntent::Kind::PlainText, text};
    }
    bool insert(const VoiceItem &item) override
    {
        if (refuseRows)
            return false;
        inserted << item;
        return true;
    }
    // Follows the same switch as `insert()`, so a caller that asks after a refusal gets the error
    // whose wording the notice must carry.
    int insertFailureErrno() const override { return refuseRows ? ENOSPC : 0; }
    std::optional<VoiceItem> item(const QString &id) override
    {
        // `as_const` keeps the loop from detaching the implicitly shared list.
        for (const VoiceItem &item : std::as_const(inserted)) {
            if (item.id == id)
                return item;
        }
        return std::nullopt;
    }
    std::optional<VoiceTranscriptVersion> addTranscriptVersion(
        const QString &voiceID, VoiceTranscriptKind kind, const QString &raw, const QString &polished) override
    {
        // Older versions of the same voice item are switched off before the new one is added,
        // which leaves one active version per item. Versions of other items keep their flag.
        for (VoiceTranscriptVersion &version : versions) {
            if (version.voiceID == voiceID)
                version.isActive = false;
        }
        // The id is the list's size before the append, "0" for the first version and "1" for the
        // next; it stays unique because nothing is removed from the list.
        versions << VoiceTranscriptVersion {
            QString::number(versions.size()), voiceID, kind, raw, polished, QDateTime::currentDateTimeUtc(), true};
        return versions.last();
    }
    // Does not open `path`, so a test may name a file that does not exist. The answer is the same
    // for each recording apart from the name: id "a" gives "a.wav", and the 1000 comes back as the
    // stored item's duration in milliseconds.
    IngestedAudio ingestWAV(const QString &path, const QString &id) override
    {
        ingested << path;
        return {id + QStringLiteral(".wav"), 1000, QString(64, QLatin1Char('f')), QStringLiteral("audio/wav")};
    }
    void deleteAudio(const QString &relpath) override { deletedAudio << relpath; }
};

// One editor in front, a signed-in account on the fake service, a memory voice library and a
// coordinator between deliveries.
struct RoutingRig : test::SessionTestEnvironment, test::DeliveryDesktop
{
    explicit RoutingRig(bool signedIn = true)
    {
        // `home` belongs to a base class and therefore exists already. The new database must be
        // installed before anything below is built that may look for the shared one.
        LocalDatabase::replaceShared(std::make_unique<LocalDatabase>(home.filePath(QStringLiteral(".murmela"))));
        VoiceLibraryServices::setShared(&voice);
        QVERIFY(service.start());
        // Read once the service has started; it becomes the configured API address and the one a
        // history push is expected to name.
        base = service.baseUrl(QStringLiteral("/v1")).toString();
        // Both routes answer with an empty object, which is enough for tests that count requests
        // or read their bodies. The transform route is left to the tests that want one.
        service.addRoute("POST", QStringLiteral("/v1/orchestration/emit"), FakeResponse::json(200, QJsonObject {}));
        service.addRoute("POST", QStringLiteral("/v1/sync/dictionary/learn"), FakeResponse::json(200, QJsonObject {}));
        // The tokens are on disk before the `AuthStore` with the file backend is built below.
        // Signed out, nothing is written and the store has no account to restore.
        if (signedIn)
            AuthTokenStorage::saveToFile(
                {test::fakeAccessToken(3600), QStringLiteral("r1"), QStringLiteral("me@x.org")});
        // The starting value for each test. A test that routes a recording with audio has to set
        // it to false after the rig is built, or this line would win.
        UserDefaults::shared().setValue(QStringLiteral("murmela.voice.text_only"), true);
        accessibility.acceptsInsert = true;
        configStore.emplace();
        configStore->config().apiBaseURL = base;
        authStore = std::make_unique<AuthStore>(AuthTokenStorage(AuthTokenStorage::Backend::File));
        // Waits for the stored sign-in to be read, so a test does not route its text while the
        // account is still unsettled.
        test::runTask(authStore->restored());
        auto hudOwned = std::make_unique<test::FakeRecordingHUD>();
        // The plain pointer is taken before the move below empties `hudOwned`; the HUD itself then
        // belongs to the coordinator.
        hud = hudOwned.get();
        coordinator = std::make_unique<DictationCoordinator>(*configStore, *authStore, nullptr,
            DictationCoordinator::Collaborators {std::move(hudOwned), std::make_unique<test::FakeSessionSteps>()});
        // Matches the session number the route helpers put into their recordings. A different
        // number here makes a recording stale.
        coordinator->dictationSessionID = 1;
        tracker.install();
        // Stands in for the key press: the route helpers do not capture a target themselves, so
        // the editor has to be noted as the target beforehand.
        targets.captureDictationTargetFromFrontmost();
    }
    ~RoutingRig()
    {
        // The coordinator goes first, while the database and the voice library it may still reach
        // are installed. The library pointer is cleared next because `voice` is a member and dies
        // right after this body.
        coordinator.reset();
        VoiceLibraryServices::setShared(nullptr);
        LocalDatabase::replaceShared(nullptr);
    }

    void route(const QString &raw, const QString &polished, const QString &engine = QStringLiteral("local"),
        bool handsFree = false, qint64 recordedMs = 0)
    {
        // Recording and transcript are filled in by hand, so neither capture nor transcription
        // takes part. No audio path is set, which is why the resulting voice item is marked as
        // having no audio.
        RecordingToTranscribe recording;
        recording.session = 1;
        recording.isHandsFree = handsFree;
        recording.recordedMs = recordedMs;
        // Taken at the time of the call: a test has to change the store's configuration before it
        // routes, or the recording carries the old one.
        recording.config = configStore->config();
        recording.appName = QStringLiteral("Editor");
        TranscriptionOutcome outcome;
        outcome.raw = raw;
        outcome.polished = polished;
        outcome.engine = engine;
        test::runTask(delivery.insertResult(*coordinator, recording, outcome));
    }
    // "see you soon" dictated with its recording at `wavPath`.
    void routeRecording(const QString &wavPath, bool startMayBeMissing = false)
    {
        RecordingToTranscribe recording;
        recording.session = 1;
        recording.wavPath = wavPath;
        recording.startMayBeMissing = startMayBeMissing;
        recording.config = configStore->config();
        recording.appName = QStringLiteral("Editor");
        TranscriptionOutcome outcome;
        outcome.raw = QStringLiteral("see you soon");
        outcome.polished = QStringLiteral("See you soon.");
        outcome.engine = QStringLiteral("local");
        test::runTask(delivery.insertResult(*coordinator, recording, outcome));
    }
    // After the rows the dictations queued for the store are written.
    QList<HistoryEntry> history() const
    {
        MurmelaSQLiteGate::drain();
        return LocalDatabase::shared().recentHistory(10);
    }
    // The whole text of the focused field, which reads "Dear Ann, " before anything is inserted.
    QString field() const { return accessibility.field->value; }
    // Counts what has arrived so far; a request may still be on its way after routing, so a test
    // expecting one has to wait for it.
    int emits() const { return service.count("POST", QStringLiteral("/v1/orchestration/emit")); }
    // "hello" selected at the press, then the transform "make it friendly" spoken.
    void speakTransformOverHello()
    {
        CustomTransform transform;
        transform.id = QStringLiteral("T1");
        // The same words as the raw transcript routed below; that match is what turns the
        // dictation into a transform. The prompt differs on purpose from the name, so a test can
        // tell which of the two is sent.
        transform.name = QStringLiteral("make it friendly");
        transform.prompt = QStringLiteral("Rewrite warmly");
        configStore->config().customTransforms.items = {transform};
        // "Dear Ann, " is 10 characters long, so position 10 and length 5 select exactly "hello".
        accessibility.setField(QStringLiteral("Dear Ann, hello"), 10, 5);
        // Set by hand because the rig captured its target in the constructor, before this
        // selection was made.
        targets.selectionReplaceSnapshot = QStringLiteral("hello");
        route(QStringLiteral("make it friendly"), QStringLiteral("Make it friendly."));
    }

    MemoryVoiceLibrary voice;
    test::FakeService service;
    QString base;
    // `insertion` and `targets` come from a base class, so both exist before the delivery is built
    // and outlive it.
    DictationDelivery delivery {insertion, targets, std::make_shared<CloudEngineClient>()};
    std::optional<ConfigStore> configStore;
    std::unique_ptr<AuthStore> authStore;
    // Not owned: it points into the coordinator's collaborators and dangles once `coordinator` is
    // reset.
    test::FakeRecordingHUD *hud = nullptr;
    std::unique_ptr<DictationCoordinator> coordinator;
};

} // namespace

// Qt Test runs each private slot as a test. A slot ending in `_data` fills the table for its
// namesake, which then runs once per row and builds a fresh rig each time.
class TestResultRouting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A hands-free recording is booked as one, though the coordinator forgets the flag at the finish.
    void handsFreeRecordingKeepsItsSource()
    {
        RoutingRig rig;
        // The flag travels in the recording alone; nothing is set on the coordinator, so the
        // source checked below can't have come from there.
        rig.route(QStringLiteral("see you soon"), QStringLiteral("See you soon."), QStringLiteral("local"), true);
        // Stops the test here if nothing was stored, since `first()` must not be called on an
        // empty list.
        QVERIFY(!rig.voice.inserted.isEmpty());
        QCOMPARE(rig.voice.inserted.first().source, VoiceItemSource::HandsFree);
    }

    // No speech: a notice, the waiting test callback hears nothing, and nothing is recorded.
    void noSpeechRecordsNothing()
    {
        RoutingRig rig;
        QList<std::optional<QString>> heard;
        rig.coordinator->testResultHandler = [&heard](const std::optional<QString> &text) { heard << text; };
        // The raw text is not empty, but the polished one is: an empty polished text is what
        // counts as no speech.
        rig.route(QStringLiteral("uh"), QString());
        // One entry holding `nullopt` means the handler was called exactly once and without text,
        // so whoever waits for it is released. A handler that was not called would leave the list
        // empty.
        QCOMPARE(heard, QList<std::optional<QString>> {std::nullopt});
        QCOMPARE(rig.notifications->titles, QStringList {t(u"notify.noSpeech.title")});
        QVERIFY(rig.history().isEmpty());
        QVERIFY(LocalDatabase::shared().insightsEvents(5).isEmpty());
        QVERIFY(rig.voice.inserted.isEmpty());
    }

    // Delivered text keeps its history row, its voice item with the active transcript version,
    // its insight event, and tells the orchestration service what was dictated.
    void deliveredTextIsBooked()
    {
        RoutingRig rig;
        // A start 60 seconds ahead, with a recorded length of 0, would give a negative duration;
        // the event below must show 0 instead.
        rig.coordinator->recordingStartedAt = QDateTime::currentDateTimeUtc().addSecs(60);
        rig.route(QStringLiteral("see you soon"), QStringLiteral("See you soon."));
        QCOMPARE(rig.field(), QStringLiteral("Dear Ann, See you soon."));
        const QList<HistoryEntry> history = rig.history();
        QCOMPARE(history.size(), 1);
        QCOMPARE(history.first().polishedText, QStringLiteral("See you soon."));
        // The delivery clears the start, so the next dictation can't be measured from this one's
        // key press.
        QVERIFY(!rig.coordinator->recordingStartedAt);

        QCOMPARE(rig.voice.inserted.size(), 1);
        const VoiceItem &item = rig.voice.inserted.first();
        QCOMPARE(item.rawText, QStringLiteral("see you soon"));
        // A locally made item uses its own id as its cloud id.
        QCOMPARE(item.cloudID, std::optional(item.id));
        QCOMPARE(item.mime, QStringLiteral("audio/wav"));
        QCOMPARE(item.waveformJSON, QStringLiteral("[]"));
        // Follows from `route()` giving no audio path; the empty waveform above and the zero
        // duration in the log line go with it.
        QVERIFY(item.audioMissing);
        QCOMPARE(item.source, VoiceItemSource::Hotkey);
        QCOMPARE(rig.voice.versions.size(), 1);
        QCOMPARE(rig.voice.versions.first().voiceID, item.id);
        QCOMPARE(rig.voice.versions.first().kind, VoiceTranscriptKind::Stt);
        QCOMPARE(rig.voice.versions.first().polishedText, QStringLiteral("See you soon."));
        QVERIFY(test::loggedText().contains(
            QStringLiteral("VoiceLibrary: saved ") + item.id + QStringLiteral(" audio=false dur=0ms")));

        const QList<InsightsSessionEvent> events = LocalDatabase::shared().insightsEvents(5);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().durationMS, qint64(0)); // a start in the future counts as none
        // "See you soon." counts as three words.
        QCOMPARE(events.first().wordCount, 3);
        QCOMPARE(events.first().appBundleId, QStringLiteral("org.example.Editor"));
        QCOMPARE(events.first().engine, QStringLiteral("local"));

        // Runs the event loop until the request has arrived. Only then is there a first request to
        // take the body from.
        QTRY_COMPARE(rig.emits(), 1);
        const QJsonObject event
            = rig.service.requests("POST", QStringLiteral("/v1/orchestration/emit")).first().jsonBody();
        QCOMPARE(event.value(QStringLiteral("type")).toString(), QStringLiteral("capture.dictation"));
        QCOMPARE(event.value(QStringLiteral("event_id")).toString(), QStringLiteral("dictation:1"));
        QCOMPARE(event.value(QStringLiteral("sensitive")).toBool(), false);
        QCOMPARE(event.value(QStringLiteral("payload")).toObject().value(QStringLiteral("text")).toString(),
            QStringLiteral("See you soon."));
    }

    // The recording's own length is the event's dictation time: the coordinator has forgotten
    // when the key went down by the time the text arrives, and without it every speed read 0 wpm.
    void theEventBooksTheRecordingsLength()
    {
        RoutingRig rig;
        // Makes sure the coordinator has no start time to offer, so the 2500 ms expected below can
        // come from the recording alone.
        QVERIFY(!rig.coordinator->recordingStartedAt);
        rig.route(
            QStringLiteral("see you soon"), QStringLiteral("See you soon."), QStringLiteral("local"), false, 2500);
        const QList<InsightsSessionEvent> events = LocalDatabase::shared().insightsEvents(5);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().durationMS, qint64(2500));
    }

    // A kept recording's audio goes with its item and one active transcript version; a row the
    // store refuses takes its copied audio with it.
    void aRecordingKeepsItsAudio_data()
    {
        // The rows go through both flags in all four combinations, because a late start and a
        // refused row share one notice when they meet.
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("lateStart");
        QTest::newRow("stored") << false << false;
        QTest::newRow("row refused") << true << false;
        QTest::newRow("its start may be missing") << false << true;
        // Said only of what the voice library holds.
        QTest::newRow("its start may be missing, row refused") << true << true;
    }
    void aRecordingKeepsItsAudio()
    {
        QFETCH(bool, refused);
        QFETCH(bool, lateStart);
        RoutingRig rig;
        rig.voice.refuseRows = refused;
        // The rig's constructor has set this to true, so it must be changed after the rig is built
        // and before the recording is routed.
        UserDefaults::shared().setValue(QStringLiteral("murmela.voice.text_only"), false);
        // No file is created at this path; the memory library records the name and does not read
        // it.
        const QString wavPath = rig.home.filePath(QStringLiteral("take.wav"));
        rig.routeRecording(wavPath, lateStart);
        // A late start is told, and the text lands all the same.
        QCOMPARE(rig.notifications->titles.contains(t(u"notify.startMissing.title")), lateStart);
        // A refused row is told once, by the late start's notice where there is one, with why.
        const qsizetype notStored = rig.notifications->titles.indexOf(t(u"notify.voiceNotStored.title"));
        // The separate "not stored" notice is expected just for a refused row without a late
        // start. With both, the late start's notice says it in its body, and a second notice would
        // tell the same loss twice.
        QCOMPARE(notStored >= 0, refused && !lateStart);
        if (notStored >= 0)
            QVERIFY2(rig.notifications->bodies.at(notStored).contains(WriteFailureReason::ofErrno(ENOSPC)),
                qPrintable(rig.notifications->bodies.at(notStored)));
        if (lateStart) {
            // Titles and bodies are filled side by side, so the index of a title also finds its
            // body.
            const qsizetype told = rig.notifications->titles.indexOf(t(u"notify.startMissing.title"));
            QCOMPARE(rig.notifications->bodies.at(told),
                t(refused ? u"notify.startMissing.bodyNotKept" : u"notify.startMissing.body"));
        }
        QVERIFY2(rig.field().endsWith(QLatin1String("See you soon.")), qPrintable(rig.field()));
        // Checked for refused rows too: the audio is copied before the row is inserted, and
        // exactly once.
        QCOMPARE(rig.voice.ingested, QStringList {wavPath});
        // For a refused row the copied audio is the one thing left to undo, so a single deletion
        // is expected and no transcript version may point at an item that does not exist. The
        // checks after this block need a stored item.
        if (refused) {
            QVERIFY(rig.voice.inserted.isEmpty());
            QVERIFY(rig.voice.versions.isEmpty());
            QCOMPARE(rig.voice.deletedAudio.size(), 1);
            QVERIFY(rig.voice.deletedAudio.first().endsWith(QLatin1String(".wav")));
            return;
        }
        QCOMPARE(rig.voice.inserted.size(), 1);
        const VoiceItem &item = rig.voice.inserted.first();
        // The stored path is the name `ingestWAV()` returned, not the path of the original
        // recording.
        QCOMPARE(item.audioRelpath, item.id + QStringLiteral(".wav"));
        QCOMPARE(item.durationMS, qint64(1000));
        QVERIFY(!item.audioMissing);
        QCOMPARE(rig.voice.versions.size(), 1);
        QVERIFY(rig.voice.versions.first().isActive);
        QVERIFY(rig.voice.deletedAudio.isEmpty());
    }

    // Only a signed-in user's real dictation asks for the usage upload, once its event is booked.
    void aBookedDictationAsksForTheUsageUpload_data()
    {
        // The first row meets every condition and the other three each break one, so a failing row
        // names the condition that is no longer respected.
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("manualTest");
        QTest::addColumn<bool>("noteCapture");
        QTest::addColumn<int>("asked");
        QTest::newRow("signed in") << true << false << false << 1;
        QTest::newRow("signed out") << false << false << false << 0;
        QTest::newRow("manual test") << true << true << false << 0;
        QTest::newRow("note capture") << true << false << true << 0;
    }

    void aBookedDictationAsksForTheUsageUpload()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, manualTest);
        QFETCH(bool, noteCapture);
        RoutingRig rig(signedIn);
        // Both flags are read from the coordinator here, unlike the hands-free flag, which the
        // recording carries.
        rig.coordinator->isManualTest = manualTest;
        rig.coordinator->isNoteCapture = noteCapture;
        int asked = 0;
        // Holds the number of events found when the callback runs, and stays -1 if it does not
        // run. A 1 shows that the event was already stored when the upload was asked for; a 0
        // would mean the upload could miss it.
        int bookedBefore = -1;
        rig.coordinator->onDictationBooked = [&asked, &bookedBefore] {
            ++asked;
            bookedBefore = int(LocalDatabase::shared().insightsEvents(5).size());
        };
        rig.route(QStringLiteral("see you soon"), QStringLiteral("See you soon."));
        QTEST(asked, "asked");
        if (asked)
            QCOMPARE(bookedBefore, 1);
    }

    // A signed-in dictation with the history sync on pushes the history through the installed
    // sync, with the session's token for the configured service.
    void aSignedInDictationPushesTheHistory()
    {
        RoutingRig rig;
        RecordingHistorySync sync;
        DictationHistorySync::install(&sync);
        // Declared after `sync` and therefore run before `sync` is destroyed, even when a failed
        // check leaves the test early. Otherwise the installed pointer would outlive the object.
        const auto uninstall = qScopeGuard([] { DictationHistorySync::install(nullptr); });
        rig.configStore->config().cloudHistorySync = true;
        rig.route(QStringLiteral("see you soon"), QStringLiteral("See you soon."));
        QTRY_COMPARE(sync.pushes.size(), 1);
        QCOMPARE(sync.pushes.first().first, rig.base);
        QVERIFY(!sync.pushes.first().second.isEmpty());
        QCOMPARE(rig.history().size(), 1);
    }

    // Without the voice library's services the dictation is booked as ever, and nothing is
    // logged about the library's absence for it.
    void withoutAVoiceLibraryNothingIsLoggedPerDictation()
    {
        RoutingRig rig;
        // Has to follow the rig, whose constructor installs the memory library.
        VoiceLibraryServices::setShared(nullptr);
        UserDefaults::shared().setValue(QStringLiteral("murmela.voice.text_only"), false);
        // The file really exists here, so a missing recording can't be the reason why the log
        // stays silent.
        QFile wav(rig.home.filePath(QStringLiteral("take.wav")));
        QVERIFY(wav.open(QIODevice::WriteOnly));
        wav.write(QByteArray(44 + 32000, '\x02'));
        wav.close();
        rig.routeRecording(wav.fileName());
        QTRY_COMPARE(rig.history().size(), 1);
        // The prefix also starts the line logged for a saved item, so this rules out both a
        // complaint and a false report of success.
        QVERIFY(!test::loggedText().contains(QLatin1String("VoiceLibrary")));
    }

    // In the private mode no event carries the dictated text, and nothing is learned from it.
    void privateModeSendsNoText()
    {
        RoutingRig rig;
        // Set before routing, since the recording takes the configuration along at that moment.
        rig.configStore->config().privacyMode = PrivacyMode::Private;
        rig.route(QStringLiteral("ask acme"), QStringLiteral("Ask Acme."), QStringLiteral("cloud"));
        QTRY_COMPARE(rig.emits(), 1);
        const QJsonObject event
            = rig.service.requests("POST", QStringLiteral("/v1/orchestration/emit")).first().jsonBody();
        QCOMPARE(event.value(QStringLiteral("sensitive")).toBool(), true);
        const QJsonObject payload = event.value(QStringLiteral("payload")).toObject();
        QVERIFY(!payload.contains(QStringLiteral("text")));
        // Looks through the whole event and not just the payload, so the polished text can't slip
        // through under another key.
        QVERIFY(!QJsonDocument(event).toJson().contains("Acme"));
        // The same words from the same engine do send learn requests in
        // `cloudResultsAreLearned()`, so the zero is owed to the private mode.
        QCOMPARE(rig.service.count("POST", QStringLiteral("/v1/sync/dictionary/learn")), 0);
    }

    // A cloud result outside the private mode proposes its case corrections.
    void cloudResultsAreLearned()
    {
        RoutingRig rig;
        // The two texts differ in the case of their words and in the final stop, which gives the
        // delivery corrections to propose. The engine is "cloud" because the test is about cloud
        // results.
        rig.route(QStringLiteral("ask acme"), QStringLiteral("Ask Acme."), QStringLiteral("cloud"));
        QTRY_COMPARE(rig.service.count("POST", QStringLiteral("/v1/sync/dictionary/learn")), 3);
    }

    // Spoken notes and reminders go to the notes instead of the field; their history row stays.
    void intentsBecomeNotesOrReminders_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("polished");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("body");
        // The raw text is asked first: "remind me call Bo" is a reminder, so the note in the
        // polished text is not looked at. The body comes from the raw text too, hence no final
        // stop.
        QTest::newRow("raw reminder beats polished note")
            << QStringLiteral("remind me call Bo") << QStringLiteral("Note call Bo.") << QStringLiteral("reminder")
            << QStringLiteral("call Bo");
        // "call Bo" resolves to plain text, so the polished text is tried next. The prefix cut
        // from it is just "Note", which leaves the colon in the body.
        QTest::newRow("plain raw lets the polished note through")
            << QStringLiteral("call Bo") << QStringLiteral("Note: call Bo.") << QStringLiteral("note")
            << QStringLiteral(": call Bo.");
        // The raw "note" leaves an empty body. The polished text "Note." is then passed on whole,
        // so the callback does not get an empty note.
        QTest::newRow("empty body carries the whole text")
            << QStringLiteral("note") << QStringLiteral("Note.") << QStringLiteral("note") << QStringLiteral("Note.");
    }
    void intentsBecomeNotesOrReminders()
    {
        QFETCH(QString, raw);
        QFETCH(QString, polished);
        QFETCH(QString, kind);
        QFETCH(QString, body);
        RoutingRig rig;
        QStringList ingested;
        rig.delivery.ingestVoiceIntentNote
            = [&ingested](const QString &text) { ingested << QStringLiteral("note:") + text; };
        rig.delivery.ingestVoiceIntentReminder
            = [&ingested](const QString &text) { ingested << QStringLiteral("reminder:") + text; };
        rig.route(raw, polished);
        // Comparing the whole list also proves that one callback ran, once, and that the other
        // stayed quiet.
        QCOMPARE(ingested, QStringList {kind + QLatin1Char(':') + body});
        QCOMPARE(rig.field(), QStringLiteral("Dear Ann, "));
        QCOMPARE(rig.history().size(), 1);
        // An intent is not a delivered dictation: it gets no voice item and no insight event,
        // although its history row is kept.
        QVERIFY(rig.voice.inserted.isEmpty());
        QVERIFY(LocalDatabase::shared().insightsEvents(5).isEmpty());
        QVERIFY(rig.hud->calls.contains(QStringLiteral("hideCompletely")));
    }

    // With nothing to take spoken notes or reminders, their words go into the field as dictated.
    void anIntentWithNowhereToGoIsInserted()
    {
        RoutingRig rig;
        // The memory library still resolves this as a reminder, but neither callback is set, so
        // the polished text takes the normal way into the field.
        rig.route(QStringLiteral("remind me call Bo"), QStringLiteral("Remind me call Bo."));
        QCOMPARE(rig.field(), QStringLiteral("Dear Ann, Remind me call Bo."));
        QCOMPARE(rig.history().size(), 1);
    }

    // A note of a session that moved on does nothing but keep its history row.
    void aStaleIntentDoesNothing()
    {
        RoutingRig rig;
        QStringList ingested;
        rig.delivery.ingestVoiceIntentNote = [&ingested](const QString &text) { ingested << text; };
        // The recording says session 1, so with 2 here it belongs to a session that is over.
        rig.coordinator->dictationSessionID = 2;
        rig.route(QStringLiteral("note buy milk"), QStringLiteral("Note buy milk."));
        QVERIFY(ingested.isEmpty());
        // By now the HUD belongs to the newer session, so a stale result must neither hide nor
        // change it.
        QVERIFY(rig.hud->calls.isEmpty());
        QCOMPARE(rig.history().size(), 1);
    }

    // A spoken transform over the selection replaces it with the service's text and books it.
    void aSpokenTransformReplacesTheSelection()
    {
        RoutingRig rig;
        rig.service.addRoute("POST", QStringLiteral("/v1/dictation/transform"),
            FakeResponse::json(200, QJsonObject {{QStringLiteral("transformed_text"), QStringLiteral("Hi there")}}));
        rig.speakTransformOverHello();
        QCOMPARE(rig.field(), QStringLiteral("Dear Ann, Hi there"));
        const QJsonObject request
            = rig.service.requests("POST", QStringLiteral("/v1/dictation/transform")).first().jsonBody();
        // The service gets the transform's prompt, not the name that was spoken.
        QCOMPARE(request.value(QStringLiteral("command")).toString(), QStringLiteral("Rewrite warmly"));
        QCOMPARE(request.value(QStringLiteral("selected_text")).toString(), QStringLiteral("hello"));
        const QList<HistoryEntry> history = rig.history();
        // One row is the dictation's own, which is kept even when the transform fails; the other
        // is the transform's, with the prompt as its raw text, and is the first one returned.
        QCOMPARE(history.size(), 2);
        QCOMPARE(history.first().engine, QStringLiteral("cloud-transform"));
        QCOMPARE(history.first().rawText, QStringLiteral("Rewrite warmly"));
        QCOMPARE(history.first().polishedText, QStringLiteral("Hi there"));
        // The snapshot is used up, so a later dictation can't take "hello" for its selection.
        QVERIFY(rig.targets.selectionReplaceSnapshot.isEmpty());
    }

    // A failing transform is logged and shown in the HUD; the field and its selection stay.
    void aFailedTransformIsToldAndChangesNothing()
    {
        RoutingRig rig;
        rig.service.addRoute("POST", QStringLiteral("/v1/dictation/transform"),
            FakeResponse::json(500, QJsonObject {{QStringLiteral("error"), QStringLiteral("boom")}}));
        rig.speakTransformOverHello();
        QCOMPARE(rig.field(), QStringLiteral("Dear Ann, hello"));
        // "hello" is still selected, so the user can try again without selecting it anew.
        QCOMPARE(rig.accessibility.field->selectionLength, 5);
        QVERIFY(rig.hud->calls.contains(QStringLiteral("showError")));
        QVERIFY(test::loggedText().contains(QLatin1String("Voice transform failed: ")));
        // Just the dictation's row; a transform that failed is not booked.
        QCOMPARE(rig.history().size(), 1);
    }

    // Signed out, a matching transform is no transform: the dictated text replaces the selection.
    void signedOutTheTextReplacesTheSelection()
    {
        // No tokens are saved, while the transform and the selection are the same as in the
        // signed-in tests. The polished text therefore replaces "hello", and neither the transform
        // nor the orchestration route is called.
        RoutingRig rig(false);
        rig.speakTransformOverHello();
        QCOMPARE(rig.field(), QStringLiteral("Dear Ann, Make it friendly."));
        QCOMPARE(rig.service.count("POST", QStringLiteral("/v1/dictation/transform")), 0);
        QCOMPARE(rig.emits(), 0);
    }
};

// Supplies `main()`. The test class is declared in this .cpp file, so its moc output has to be
// included after it for the `Q_OBJECT` parts to be defined.
MURMELA_TEST_GUILESS_MAIN(TestResultRouting)
#include "tst_resultrouting.moc"
