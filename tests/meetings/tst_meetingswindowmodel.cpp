/*
 * Drives a MeetingsWindowModel through consent, usage and upload against a local fake service,
 * then checks the recorder's lines, the outbox and the stored session index. An upload test lists
 * a session, writes its WAV and routes the service's answers; it then runs upload() to its end, or
 * detaches it with one answer held back to stand for a kill. The steps of an upload go in one
 * order: create the meeting, get an upload address, PUT the file, complete. init() builds a fresh
 * home, service and model each time, so a test has to store whatever it expects to find on the
 * disk.
 */
#include <QtTest>

#include <QDir>
#include <QFile>

#include "base/Coro.h"
#include "base/UserDefaults.h"
#include "dictation/audio/AudioRecorder.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "meetings/client/MeetingsClient.h"
#include "meetings/recorder/MeetingRecorderController.h"
#include "meetings/store/MeetingAudioStore.h"
#include "meetings/store/MeetingSessionIndex.h"
#include "meetings/window/MeetingsWindowModel.h"
#include "mind/MindHost.h"
#include "../mind/TestMindHost.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using murmela::test::FakeResponse;
using murmela::test::FakeService;

namespace {

// Expected lines are looked up by key in the shared store, so rewording a text does not break a
// test, while showing the wrong line does.
QString t(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

LocalMeetingSession savedSession(bool withMarkers)
{
    LocalMeetingSession s;
    s.id = QStringLiteral("s1");
    s.title = QStringLiteral("Standup");
    s.createdAt = QStringLiteral("2026-01-01T09:00:00Z");
    // 3725000 ms is 1 h 2 min 5 s (3600000 + 120000 + 5000). uploadOutcomes expects the same
    // number back as planned_duration_ms in the create request.
    s.durationMS = 3725000;
    // Relative to MeetingAudioStore::directory(): the tests join the two to write the WAV and to
    // find its outbox entry.
    s.relpath = QStringLiteral("s1.wav");
    s.sha256 = QStringLiteral("ab");
    s.uploadStatus = QStringLiteral("local");
    // No source is stored, yet the create request has to name one: uploadOutcomes expects "mic"
    // there.
    s.source = QString();
    // The marker lies 65000 ms in, 1 min 5 s, which agrees with its time of 09:01:05 for a session
    // begun at 09:00:00. A session without markers must send no transcript.
    if (withMarkers)
        s.markers = {{QStringLiteral("k"), 65000, QStringLiteral("Budget"), QStringLiteral("2026-01-01T09:01:05Z")}};
    return s;
}

} // namespace

// QtTest runs init() and cleanup() around each slot, and around each row of a slot that has a
// table. A slot whose name ends in _data only fills the table for its namesake.
class TestMeetingsWindowModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        // The reset cannot be left to the assignment below: make_unique would build the new home
        // first, and the old one, destroyed after it, would then put its environment back over the
        // new one's.
        m_home.reset(); // the old home puts the environment back as it goes
        m_home = std::make_unique<test::TempHome>();
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
        // The address is read after start(), once the service listens, and is set again for each
        // new service.
        m_host.base = m_service->baseUrl(QStringLiteral("/v1")).toString();
        m_host.token = QStringLiteral("tok");
        // The host is installed by its address, so it is a member that outlives each model, and
        // cleanup() takes it out again.
        MindHost::install(&m_host);
        // The tests hand out upload addresses that point at the fake service itself, so a plain
        // loopback address has to be accepted as the place for the audio.
        MeetingsClient::allowPlainLoopbackUploads(true);
        m_model = std::make_unique<MeetingsWindowModel>(MeetingsWindowModel::Services {});
    }
    void cleanup()
    {
        // The model goes while the host is still installed, so nothing it does on its way out
        // finds the host missing.
        m_model.reset();
        MindHost::install(nullptr);
    }

    void consentGatesTheStart()
    {
        QSignalSpy asked(m_model.get(), &MeetingsWindowModel::consentRequested);
        // Nothing is granted in the new home, so the start has to wait and ask first.
        m_model->setCaptureMode(MeetingCaptureMode::systemAudio);
        m_model->requestStart();
        QCOMPARE(asked.size(), 1);
        QVERIFY(m_model->isStartPendingConsent());
        // Declining drops the waiting start, falls back to the microphone and stores no consent
        // for the refused mode.
        m_model->declineConsent();
        QCOMPARE(m_model->captureMode(), MeetingCaptureMode::mic);
        QVERIFY(!m_model->isConsentShown() && !m_model->isStartPendingConsent());
        QVERIFY(!m_model->recorder().isActive());
        QVERIFY(!MeetingRecordingConsent::isGranted(MeetingCaptureMode::systemAudio));

        // The mode is mic since the refusal, so this start asks a second time. Accepting grants
        // that mode alone: consent is kept for each mode by itself.
        m_model->requestStart();
        m_model->acceptConsent();
        QVERIFY(MeetingRecordingConsent::isGranted(MeetingCaptureMode::mic));
        QVERIFY(!MeetingRecordingConsent::isGranted(MeetingCaptureMode::systemAudio));
        // 10800 s is 3 hours (3 × 3600).
        QCOMPARE(m_model->recorder().activeMaxDurationSeconds(), 10800.0);
        // With the consent given, the next start asks nothing.
        m_model->recorder().cancel();
        m_model->requestStart();
        // Still two: one request for system audio and one for the microphone.
        QCOMPARE(asked.size(), 2);
    }

    void usageLine_data()
    {
        QTest::addColumn<double>("used");
        QTest::addColumn<double>("limit");
        QTest::addColumn<QString>("remaining");
        // What remains is the limit less the used minutes: 600 − 570 = 30, written without a
        // fraction, while 600 − 587.5 keeps its half as 12.5.
        QTest::newRow("whole minutes") << 570.0 << 600.0 << "30";
        QTest::newRow("fraction") << 587.5 << 600.0 << "12.5";
        // 600 − 700 would be −100; the remainder stops at zero and never shows as negative.
        QTest::newRow("over the limit") << 700.0 << 600.0 << "0";
    }
    void usageLine()
    {
        QFETCH(double, used);
        QFETCH(double, limit);
        QFETCH(QString, remaining);
        m_service->addRoute("GET", QStringLiteral("/v1/meetings/usage"),
            FakeResponse::json(
                200, QJsonObject {{QStringLiteral("minutes_used"), used}, {QStringLiteral("minutes_limit"), limit}}));
        // runTask returns when the task has ended, so the answer is in the model by the next line.
        test::runTask(m_model->refreshUsage());
        QCOMPARE(MeetingsWindowModel::formatNum(*m_model->remainingMinutes()), remaining);
    }

    void signedOutUsage()
    {
        // The token goes after the model was built, so the model has to look at the sign-in at the
        // time of the call, not keep what it saw at the start.
        m_host.token.reset();
        test::runTask(m_model->refreshUsage());
        QVERIFY(!m_model->usage());
        QCOMPARE(*m_model->usageError(), t(u"meetings.signInForUsage"));
    }

    // Every way an upload can end: the lines, the outbox and the stored status.
    void uploadOutcomes_data()
    {
        // `how` names the one thing that goes wrong in the row; uploadOutcomes turns it into a
        // missing file, a changed setting or a changed answer.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("error"); // the error line, empty for none
        QTest::addColumn<int>("outbox");
        QTest::addColumn<QString>("status");
        QTest::newRow("keep local") << "keepLocal"
                                    << "" << 0 << "local";
        // Signed out, the recording waits in the outbox for a later try, but its status stays
        // local, since no step of the upload has begun.
        QTest::newRow("signed out") << "signedOut" << t(u"meetings.signInForUsage") << 1 << "local";
        // Without a readable file there is nothing to try again with, so the outbox stays empty.
        QTest::newRow("no WAV") << "noWav" << t(u"meetings.errAudioUnreadable") << 0 << "local";
        // From here on the create has been tried, so a failure leaves both an outbox entry and the
        // queued status.
        QTest::newRow("no upload_url") << "noUploadUrl" << t(u"meetings.errNoUploadAddress") << 1 << "queued";
        // Each failure of the service or the storage reads as what happened.
        QTest::newRow("storage refuses") << "refused" << t(u"request.error.forbidden") << 1 << "queued";
        // A dropped connection is not a refusal: the storage may have the whole file, so the line
        // speaks of doubt and not of failure.
        QTest::newRow("storage drops the upload") << "putDropped" << t(u"meetings.errAudioInDoubt") << 1 << "queued";
        QTest::newRow("create refuses the sign-in") << "createRefused" << t(u"request.error.signIn") << 1 << "queued";
        QTest::newRow("complete refuses the sign-in")
            << "completeRefused" << t(u"request.error.signIn") << 1 << "queued";
        // Markers are an extra to the audio: when they fail, no error is shown, nothing stays in
        // the outbox and the recording counts as uploaded.
        QTest::newRow("markers fail") << "markersFail"
                                      << "" << 0 << "uploaded";
        QTest::newRow("all well") << "ok"
                                  << "" << 0 << "uploaded";
    }
    void uploadOutcomes()
    {
        QFETCH(QString, how);
        QFETCH(QString, error);
        QFETCH(int, outbox);
        QFETCH(QString, status);
        // Of the two rows that end as uploaded, "markers fail" thus expects one transcript request
        // and "all well" expects none.
        const bool markers = how != QLatin1String("ok");
        const LocalMeetingSession session = savedSession(markers);
        // The session has to be listed before the upload, because the outcome is read back from
        // the first entry of the index.
        MeetingSessionIndex::upsert(session);
        if (how != QLatin1String("noWav")) {
            QFile wav(QDir(MeetingAudioStore::directory()).filePath(session.relpath));
            QVERIFY(wav.open(QIODevice::WriteOnly));
            // The header announces as many audio bytes as follow it, 3200. The file closes at the
            // end of this block, so the bytes are written out before upload() reads them.
            wav.write(AudioRecorder::wavHeader(3200) + QByteArray(3200, 'p'));
        }
        const QString storage = m_service->baseUrl(QStringLiteral("/store/m1")).toString();
        // The service's own text, "raw words", must not reach the user: the row expects the app's
        // sign-in line instead.
        m_service->addRoute("POST", QStringLiteral("/v1/meetings"),
            how == QLatin1String("createRefused")
                ? FakeResponse::json(401, QJsonObject {{QStringLiteral("error"), QStringLiteral("raw words")}})
                : FakeResponse::json(200, QJsonObject {{QStringLiteral("id"), QStringLiteral("m1")}}));
        // The row without an address still answers 200, so the model has to look into the body and
        // cannot go by the status alone.
        m_service->addRoute("POST", QStringLiteral("/v1/meetings/m1/audio"),
            FakeResponse::json(200,
                how == QLatin1String("noUploadUrl") ? QJsonObject {}
                                                    : QJsonObject {{QStringLiteral("upload_url"), storage}}));
        // 403 is an answer and a clear refusal; hungUp() ends the connection with no answer, so
        // the two rows expect different lines.
        m_service->addRoute("PUT", QStringLiteral("/store/m1"),
            how == QLatin1String("refused")          ? FakeResponse::raw(403, "no")
                : how == QLatin1String("putDropped") ? FakeResponse::hungUp()
                                                     : FakeResponse::raw(200, {}));
        m_service->addRoute("POST", QStringLiteral("/v1/meetings/m1/audio/complete"),
            how == QLatin1String("completeRefused") ? FakeResponse::raw(401, {}) : FakeResponse::json(200, {}));
        m_service->addRoute("PUT", QStringLiteral("/v1/meetings/m1/transcript"),
            how == QLatin1String("markersFail")
                ? FakeResponse::json(500, QJsonObject {{QStringLiteral("error"), QStringLiteral("x")}})
                : FakeResponse::json(200, {}));
        m_service->addRoute("GET", QStringLiteral("/v1/meetings/usage"),
            FakeResponse::json(
                200, QJsonObject {{QStringLiteral("minutes_used"), 1}, {QStringLiteral("minutes_limit"), 600}}));
        m_model->setSttLanguage(QStringLiteral("de"));
        m_model->setKeepLocal(how == QLatin1String("keepLocal"));
        if (how == QLatin1String("signedOut"))
            m_host.token.reset();

        test::runTask(m_model->upload(session));
        MeetingRecorderController &recorder = m_model->recorder();
        // An absent error becomes an empty string here, which is how the table writes "no error
        // line".
        QCOMPARE(recorder.lastError().value_or(QString()), error);
        QCOMPARE(MeetingOutbox::load().size(), outbox);
        // The recorder's count has to agree with the outbox as loaded from the disk.
        QCOMPARE(recorder.outboxPending(), outbox);
        QCOMPARE(MeetingSessionIndex::load().first().uploadStatus, status);
        // However the upload ends, the model must be free for the next one: no id held and the
        // progress back at zero.
        QVERIFY(!m_model->uploadingID());
        QCOMPARE(m_model->uploadProgress(), 0.0);
        if (how == QLatin1String("keepLocal")) {
            QCOMPARE(*recorder.statusMessage(), t(u"meetings.keepLocalActive"));
            // Keeping a recording local sends nothing at all, not even a question about usage.
            QCOMPARE(m_service->requests().size(), 0);
        }
        if (status == QLatin1String("uploaded")) {
            QCOMPARE(*recorder.statusMessage(), t(u"meetings.uploadOK"));
            QCOMPARE(MeetingSessionIndex::load().first().serverMeetingId, std::optional<QString>(QStringLiteral("m1")));
            QCOMPARE(m_service->count("POST", QStringLiteral("/v1/meetings")), 1);
            const QJsonObject created = m_service->requests("POST", QStringLiteral("/v1/meetings")).first().jsonBody();
            QCOMPARE(created.value(QStringLiteral("source")).toString(), QStringLiteral("mic"));
            QCOMPARE(created.value(QStringLiteral("language")).toString(), QStringLiteral("de"));
            QCOMPARE(created.value(QStringLiteral("planned_duration_ms")).toInteger(), 3725000);
            QCOMPARE(m_service->count("PUT", QStringLiteral("/v1/meetings/m1/transcript")), markers ? 1 : 0);
            // The recording stays on this computer.
            QVERIFY(QFile::exists(QDir(MeetingAudioStore::directory()).filePath(session.relpath)));
        }
    }

    // A retry goes on with the meeting the failed try created: one recording is one meeting.
    void retryResumesTheCreatedMeeting()
    {
        const LocalMeetingSession session = savedSession(false);
        MeetingSessionIndex::upsert(session);
        QFile wav(QDir(MeetingAudioStore::directory()).filePath(session.relpath));
        QVERIFY(wav.open(QIODevice::WriteOnly));
        // A header that announces no audio is enough, as the fake storage does not look at what it
        // gets.
        wav.write(AudioRecorder::wavHeader(0));
        // The file object lives until the test ends, so it is closed by hand; otherwise its bytes
        // could still be in the buffer when upload() reads the file.
        wav.close();
        const QString storage = m_service->baseUrl(QStringLiteral("/store/m1")).toString();
        m_service->addRoute("POST", QStringLiteral("/v1/meetings"),
            FakeResponse::json(200, QJsonObject {{QStringLiteral("id"), QStringLiteral("m1")}}));
        m_service->addRoute("POST", QStringLiteral("/v1/meetings/m1/audio"),
            FakeResponse::json(200, QJsonObject {{QStringLiteral("upload_url"), storage}}));
        // The storage refuses the first try only.
        int puts = 0;
        // The count goes up before it is compared: the first PUT makes it 1 and gets 503, the
        // second makes it 2 and gets 200.
        m_service->setHandler("PUT", QStringLiteral("/store/m1"),
            [&puts](const test::RecordedRequest &) { return FakeResponse::raw(++puts == 1 ? 503 : 200, {}); });
        // Both tries take the session from the index, so the second one gets what the first one
        // stored there.
        test::runTask(m_model->upload(MeetingSessionIndex::load().first()));
        QCOMPARE(MeetingSessionIndex::load().first().uploadStatus, QStringLiteral("queued"));
        QCOMPARE(MeetingOutbox::load().size(), 1);

        m_service->addRoute("POST", QStringLiteral("/v1/meetings/m1/audio/complete"), FakeResponse::json(200, {}));
        test::runTask(m_model->upload(MeetingSessionIndex::load().first()));
        QCOMPARE(MeetingSessionIndex::load().first().uploadStatus, QStringLiteral("uploaded"));
        // Two tries make one meeting, but each asks for an upload address of its own, since each
        // has the file to send.
        QCOMPARE(m_service->count("POST", QStringLiteral("/v1/meetings")), 1);
        QCOMPARE(m_service->count("POST", QStringLiteral("/v1/meetings/m1/audio")), 2);
        // The entry went with the upload.
        QCOMPARE(MeetingOutbox::load().size(), 0);
    }

    // The storage read the file and dropped the connection: the next Upload asks the service
    // (its complete) before it sends the whole file again, and sends it only when the service
    // refuses to complete a meeting it has no audio for.
    void aFileThatMayHaveArrivedIsAskedForBeforeItGoesAgain_data()
    {
        QTest::addColumn<bool>("serviceHasIt");
        QTest::addColumn<int>("puts");
        QTest::addColumn<int>("completes");
        // Totals over both tries: the first PUT is dropped, then the second try's complete is
        // accepted, which makes 1 PUT and 1 complete.
        QTest::newRow("the service has it") << true << 1 << 1;
        // Here the second try's complete gets 409, so the file goes again and a complete follows
        // it: 2 PUTs and 2 completes.
        QTest::newRow("the service has none") << false << 2 << 2;
    }
    void aFileThatMayHaveArrivedIsAskedForBeforeItGoesAgain()
    {
        QFETCH(bool, serviceHasIt);
        QVERIFY(keepRecording(savedSession(false)));
        m_service->addRoute("POST", QStringLiteral("/v1/meetings"),
            FakeResponse::json(200, QJsonObject {{QStringLiteral("id"), QStringLiteral("m1")}}));
        // This has to come before the handlers below, which take over the PUT and the complete
        // from the plain answers routed here.
        routeStepsAfterTheCreate();
        int puts = 0;
        m_service->setHandler("PUT", QStringLiteral("/store/m1"), [&puts](const test::RecordedRequest &) {
            return ++puts == 1 ? FakeResponse::hungUp() : FakeResponse::raw(200, {});
        });
        int completes = 0;
        m_service->setHandler(
            "POST", QStringLiteral("/v1/meetings/m1/audio/complete"), [&](const test::RecordedRequest &) {
                // Only the first complete can be refused: by the second one the file has been sent
                // again.
                return ++completes == 1 && !serviceHasIt
                    ? FakeResponse::json(409, QJsonObject {{QStringLiteral("error"), QStringLiteral("no audio")}})
                    : FakeResponse::json(200, {});
            });
        test::runTask(m_model->upload(MeetingSessionIndex::load().first()));
        QCOMPARE(m_model->recorder().lastError().value_or(QString()), t(u"meetings.errAudioInDoubt"));
        QCOMPARE(m_service->count("PUT", QStringLiteral("/store/m1")), 1);
        // The first try ends at the dropped PUT; asking whether the file arrived is left to the
        // next one.
        QCOMPARE(m_service->count("POST", QStringLiteral("/v1/meetings/m1/audio/complete")), 0);

        test::runTask(m_model->upload(MeetingSessionIndex::load().first()));
        QCOMPARE(MeetingSessionIndex::load().first().uploadStatus, QStringLiteral("uploaded"));
        QTEST(m_service->count("PUT", QStringLiteral("/store/m1")), "puts");
        QTEST(m_service->count("POST", QStringLiteral("/v1/meetings/m1/audio/complete")), "completes");
        QCOMPARE(m_service->count("POST", QStringLiteral("/v1/meetings")), 1);
        QCOMPARE(MeetingOutbox::load().size(), 0);
    }

    // The process ends while a step is on its way (its answer held back, then the model and its
    // service gone, as with a kill): the meeting the service created is on the disk already, and
    // the next start's retry goes on from the step that did not finish, never creating another.
    void aKillDuringTheUploadResumesFromTheUnfinishedStep_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("stage"); // on the disk while the step is under way
        QTest::addColumn<int>("puts"); // of the retry
        // "created" says that the meeting exists but its audio is not confirmed, so the retry
        // sends the file once more.
        QTest::newRow("during the audio") << QByteArray("PUT") << "/store/m1"
                                          << "created" << 1;
        // "audio" says that the storage has answered for the file, so the retry only completes the
        // meeting and sends no PUT.
        QTest::newRow("during the completion") << QByteArray("POST") << "/v1/meetings/m1/audio/complete"
                                               << "audio" << 0;
    }
    void aKillDuringTheUploadResumesFromTheUnfinishedStep()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, stage);
        QFETCH(int, puts);
        const LocalMeetingSession session = savedSession(false);
        QVERIFY(keepRecording(session));
        // Called again for the service that replaces this one, so it reads m_service at each call
        // and gives the host the new address.
        const auto serve = [this] {
            m_host.base = m_service->baseUrl(QStringLiteral("/v1")).toString();
            m_service->addRoute("POST", QStringLiteral("/v1/meetings"),
                FakeResponse::json(200, QJsonObject {{QStringLiteral("id"), QStringLiteral("m1")}}));
            routeStepsAfterTheCreate();
        };
        serve();
        // The request reaches the service but its answer does not come back, which stops the
        // upload inside this very step.
        m_service->holdResponsesTo(method, path);
        // Detached, because waiting for the end with runTask would never return while the answer
        // is held.
        detach(m_model->upload(session), QStringLiteral("upload cut short"));
        // The wait keeps the event loop turning until the request has arrived; only then does the
        // disk show the state in the middle of the step.
        QTRY_COMPARE(m_service->heldCount(), 1);
        const std::optional<MeetingOutboxEntry> entry
            = MeetingOutbox::entryFor(QDir(MeetingAudioStore::directory()).filePath(session.relpath));
        QVERIFY(entry);
        QCOMPARE(entry->meetingId, std::optional<QString>(QStringLiteral("m1")));
        QCOMPARE(entry->stage, std::optional(stage));
        QCOMPARE(MeetingSessionIndex::load().first().serverMeetingId, std::optional<QString>(QStringLiteral("m1")));

        QVERIFY(uploadAgainAfterAKill(serve));
        QCOMPARE(MeetingSessionIndex::load().first().uploadStatus, QStringLiteral("uploaded"));
        // These counts belong to the second service alone. No create there means that the retry
        // used the stored m1.
        QCOMPARE(m_service->count("POST", QStringLiteral("/v1/meetings")), 0);
        QCOMPARE(m_service->count("PUT", QStringLiteral("/store/m1")), puts);
        QCOMPARE(m_service->count("POST", QStringLiteral("/v1/meetings/m1/audio/complete")), 1);
        QCOMPARE(MeetingOutbox::load().size(), 0);
    }

    // The process ends while the create is on its way (the service made the meeting, its answer
    // held back, then the model gone, as with a kill): the intent and its key are on the disk
    // before the create went, and the retry sends that key again, so the service answers with the
    // meeting it made: one recording is one meeting.
    void aKillDuringTheCreateMakesOneMeeting()
    {
        const LocalMeetingSession session = savedSession(false);
        MeetingSessionIndex::upsert(session);
        const QString wavPath = QDir(MeetingAudioStore::directory()).filePath(session.relpath);
        QFile wav(wavPath);
        QVERIFY(wav.open(QIODevice::WriteOnly));
        wav.write(AudioRecorder::wavHeader(3200) + QByteArray(3200, 'p'));
        wav.close();
        // A service that keeps the key of each create and answers a repeat with its first meeting;
        // its state outlives the connection, as the real one's does.
        auto made = std::make_shared<QMap<QString, QString>>();
        // `made` is captured by value, so the handlers of both services share one map and the
        // second still knows the first one's keys.
        const auto serve = [this, made] {
            m_host.base = m_service->baseUrl(QStringLiteral("/v1")).toString();
            m_service->setHandler("POST", QStringLiteral("/v1/meetings"), [made](const test::RecordedRequest &request) {
                const QString key = QString::fromUtf8(request.header(MeetingsClient::kRequestKeyHeader));
                QString id = key.isEmpty() ? QString() : made->value(key);
                if (id.isEmpty()) {
                    // The id is numbered before the insert: an empty map gives m1, the only
                    // meeting routeStepsAfterTheCreate() serves. A create without a key is stored
                    // under its own id, so a repeat of it is not recognised and makes another
                    // meeting.
                    id = QStringLiteral("m%1").arg(made->size() + 1);
                    made->insert(key.isEmpty() ? id : key, id);
                }
                return FakeResponse::json(200, QJsonObject {{QStringLiteral("id"), id}});
            });
            routeStepsAfterTheCreate();
        };
        serve();
        m_service->holdResponsesTo("POST", QStringLiteral("/v1/meetings"));
        detach(m_model->upload(session), QStringLiteral("upload cut short"));
        QTRY_COMPARE(m_service->heldCount(), 1);
        const std::optional<MeetingOutboxEntry> entry = MeetingOutbox::entryFor(wavPath);
        QVERIFY(entry);
        // No id is known at this stage, so the stored key is the only link to the meeting the
        // service may have made.
        QCOMPARE(entry->stage, std::optional<QString>(QStringLiteral("creating")));
        QVERIFY(entry->createKey && !entry->createKey->isEmpty());
        QCOMPARE(QString::fromUtf8(m_service->heldRequests().first().header(MeetingsClient::kRequestKeyHeader)),
            *entry->createKey);

        QVERIFY(uploadAgainAfterAKill(serve));
        // The second service sees one create, the repeated one, and the map still holds one
        // meeting, so the key was recognised.
        QCOMPARE(m_service->count("POST", QStringLiteral("/v1/meetings")), 1);
        QCOMPARE(made->size(), 1);
        const LocalMeetingSession uploaded = MeetingSessionIndex::load().first();
        QCOMPARE(uploaded.uploadStatus, QStringLiteral("uploaded"));
        QCOMPARE(uploaded.serverMeetingId, std::optional<QString>(QStringLiteral("m1")));
        QCOMPARE(MeetingOutbox::load().size(), 0);
    }

private:
    // `session` listed, with a short recording in its WAV; false when the file was not written.
    static bool keepRecording(const LocalMeetingSession &session)
    {
        MeetingSessionIndex::upsert(session);
        QFile wav(QDir(MeetingAudioStore::directory()).filePath(session.relpath));
        const QByteArray audio = AudioRecorder::wavHeader(3200) + QByteArray(3200, 'p');
        // Nothing is written when the open fails, and a short write counts as a failure. The file
        // closes on return, before the caller starts its upload.
        return wav.open(QIODevice::WriteOnly) && wav.write(audio) == audio.size();
    }

    // The model and the connection gone as with a kill, then the next start's upload of the
    // listed recording against a service that `serve` routes; false when no service starts.
    bool uploadAgainAfterAKill(const std::function<void()> &serve)
    {
        // The model has to go before the service: otherwise its upload would live to see the
        // connection drop and could store a failure, which a killed process cannot do.
        m_model.reset();
        m_service = std::make_unique<FakeService>();
        if (!m_service->start())
            return false;
        // Routes and the new address are in place before the next model is built, so it never
        // meets the old service's address.
        serve();
        m_model = std::make_unique<MeetingsWindowModel>(MeetingsWindowModel::Services {});
        test::runTask(m_model->upload(MeetingSessionIndex::load().first()));
        return true;
    }

    // The steps of meeting m1 after its create, each answered at once.
    void routeStepsAfterTheCreate()
    {
        // The service must be running by now, since its address goes into the upload_url.
        m_service->addRoute("POST", QStringLiteral("/v1/meetings/m1/audio"),
            FakeResponse::json(200,
                QJsonObject {
                    {QStringLiteral("upload_url"), m_service->baseUrl(QStringLiteral("/store/m1")).toString()}}));
        m_service->addRoute("PUT", QStringLiteral("/store/m1"), FakeResponse::raw(200, {}));
        m_service->addRoute("POST", QStringLiteral("/v1/meetings/m1/audio/complete"), FakeResponse::json(200, {}));
        m_service->addRoute("GET", QStringLiteral("/v1/meetings/usage"), FakeResponse::json(200, {}));
    }

    // Members are destroyed from the last to the first: the model, then the host and the service
    // it uses, and the home at the very end.
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<FakeService> m_service;
    test::TestMindHost m_host;
    std::unique_ptr<MeetingsWindowModel> m_model;
};

// The class with Q_OBJECT is declared in this .cpp, so its generated meta-object code has to be
// included below, or the program does not link.
MURMELA_TEST_GUILESS_MAIN(TestMeetingsWindowModel)
#include "tst_meetingswindowmodel.moc"
