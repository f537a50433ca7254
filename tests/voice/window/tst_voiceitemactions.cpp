/*
 * Runs the voice library's item actions against a real library in a test fixture and a fake HTTP
 * service: retranscribing, rewriting, translating, restoring versions, making notes and reminders,
 * and sending to Mind. A test stores an item, builds a view model with model(), starts one action
 * and then checks the message, the stored row and the recorded requests. Actions that return a
 * task are run to their end with runTask. The others return at once, so their results are awaited
 * with QTRY macros. The Mind host is installed globally, which is why init and cleanup surround
 * every test and every data row.
 */
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include "foundation/L10n/AppLanguageStore.h"
#include "mind/MindHost.h"
#include "support/FakeService.h"
#include "support/QueueHold.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "voice/audio/AudioComposer.h"
#include "voice/window/VoiceLibraryViewModel.h"
#include "../../mind/TestMindHost.h"
#include "../FakeVoiceAudioPlayer.h"
#include "../VoiceTestSupport.h"
#include "../VoiceWav.h"

using namespace murmela;
using murmela::test::FakeResponse;
using murmela::test::RecordedRequest;
using murmela::test::runTask;

namespace {

// Looks texts up in the shared language store, so the expected messages follow the current
// interface language and the tests hold no wording of their own. Keys must be Latin-1.
QString t(const char *key)
{
    return AppLanguageStore::shared().t(QString::fromLatin1(key));
}

// Builds an item in memory only; the caller inserts it where a test needs a row. The engine is
// "local", so a change to "cloud" shows that a transcription was taken over. Without an audio path
// the audio fields keep their defaults, which is how the tests get an item with no recording.
VoiceItem stored(const QString &id, const QString &raw, const QString &polished, const QString &audio = {})
{
    VoiceItem item;
    item.id = id;
    // Goes through whole seconds, so the time carries no milliseconds.
    item.createdAt = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    item.updatedAt = item.createdAt;
    item.rawText = raw;
    item.polishedText = polished;
    item.engine = u"local"_qs;
    if (!audio.isEmpty()) {
        item.audioRelpath = audio;
        item.audioMissing = false;
    }
    return item;
}

// The audio part of a multipart transcription upload.
QByteArray uploadedAudio(const RecordedRequest &request)
{
    // Has to match the part's header byte for byte, including the order of its lines. If the
    // client's upload format changes, this finds nothing and returns an empty array.
    const QByteArray start = "filename=\"audio.wav\"\r\nContent-Type: audio/wav\r\n\r\n";
    const qsizetype at = request.body.indexOf(start);
    if (at < 0)
        return {};
    const qsizetype from = at + start.size();
    // Searches from the end because the samples are arbitrary bytes and may contain the same four
    // characters. This relies on the audio being the last part of the form; a part after it would
    // be counted as audio.
    const qsizetype end = request.body.lastIndexOf("\r\n--");
    return request.body.mid(from, end - from);
}

// Reads up to the next line break, so it suits values of one line, such as the language or compact
// JSON. A missing field and an empty one both come back empty.
QByteArray formField(const RecordedRequest &request, const QByteArray &name)
{
    const QByteArray start = "name=\"" + name + "\"\r\n\r\n";
    const qsizetype at = request.body.indexOf(start);
    if (at < 0)
        return {};
    const qsizetype from = at + start.size();
    return request.body.mid(from, request.body.indexOf("\r\n", from) - from);
}

// The reply of a successful transcription, with the two texts an item stores.
FakeResponse transcript(const QString &raw, const QString &polished)
{
    return FakeResponse::json(200, QJsonObject {{u"raw_text"_qs, raw}, {u"polished_text"_qs, polished}});
}

} // namespace

class TestVoiceItemActions : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::VoiceFixture> m_fixture;
    std::unique_ptr<test::FakeService> m_fake;
    test::TestMindHost m_host;
    std::unique_ptr<test::FakePlayers> m_players;
    QString m_language = u"ru"_qs;
    // Copied into the services when model() runs, so a test has to change the limits before that
    // call. The language is different: it is read through a lambda that captures this, whenever
    // the view model asks.
    CloudEngineClient::Limits m_limits;

    std::unique_ptr<VoiceLibraryViewModel> model()
    {
        VoiceLibraryViewModel::Services services;
        services.uiLanguage = [this] { return m_language; };
        services.cloudLimits = m_limits;
        // Passes the dictionary on unchanged, which lets a test find a dictionary entry again in
        // the uploaded context.
        services.transcriptionContext = [](const QStringList &dictionary) {
            DictationContextPayload context;
            context.dictionary = dictionary;
            return context;
        };
        return std::make_unique<VoiceLibraryViewModel>(std::move(services));
    }

    // Reads the row afresh from the library, so checks see what was stored and not the view
    // model's copy. The id must exist, since the optional is dereferenced directly.
    static VoiceItem row(const QString &id) { return *VoiceLibraryDatabase::shared().item(id); }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<test::VoiceFixture>();
        m_players = std::make_unique<test::FakePlayers>();
        // The host needs a token again for each row: the signed-out row resets it, and the row
        // after it expects an upload.
        QVERIFY(test::restartFake(m_fake, m_host));
        MindHost::install(&m_host);
        // Tests change the language and the limits, and Qt Test uses one object for all of them,
        // so both return to their defaults here.
        m_language = u"ru"_qs;
        m_limits = {};
    }
    void cleanup()
    {
        // The global pointer is cleared first, so nothing reaches the host while the service and
        // the fixture are taken down.
        MindHost::install(nullptr);
        m_fake.reset();
        m_players.reset();
        m_fixture.reset();
    }

    // The upload must equal a WAV built anew from the samples, so the header of the stored file
    // does not matter. The old row is then replaced as a whole: both texts, the engine and the
    // active version.
    void aRecorderWAVIsSentAsItsPCM()
    {
        const QByteArray pcm = test::recorderPCM(0.5);
        test::writeRecorderWAV(VoiceAudioStore::filePath(u"a.wav"_qs), 0.5);
        QVERIFY(VoiceLibraryDatabase::shared().insert(stored(u"a"_qs, u"old raw"_qs, u"Old."_qs, u"a.wav"_qs)));
        // The search in the context below is case-sensitive, so it finds the replacement "Murmela"
        // and would not be satisfied by the key "murmela".
        QVERIFY(LocalDatabase::shared().addDictionary(u"murmela"_qs, u"Murmela"_qs));
        m_fake->addRoute("POST", u"/v1/dictation/transcribe"_qs, transcript(u"new raw"_qs, u"New."_qs));
        auto vm = model();
        runTask(vm->retranscribe(row(u"a"_qs)));
        QCOMPARE(vm->message(), t("voice.retranscribed"));
        const auto uploads = m_fake->requests("POST", u"/v1/dictation/transcribe"_qs);
        QCOMPARE(uploads.size(), 1);
        QCOMPARE(uploadedAudio(uploads.first()), CloudEngineClient::sttBuildWAV(pcm));
        QCOMPARE(formField(uploads.first(), "language"), QByteArray("ru"));
        QVERIFY(formField(uploads.first(), "context").contains("\"punct_engine\":\"rules_pause\""));
        QVERIFY(formField(uploads.first(), "context").contains("Murmela"));
        const VoiceItem after = row(u"a"_qs);
        QCOMPARE(after.rawText, u"new raw"_qs);
        QCOMPARE(after.polishedText, u"New."_qs);
        QCOMPARE(after.engine, u"cloud"_qs);
        QCOMPARE(after.status, VoiceItemStatus::Ready);
        // Joins the conditions in one count: the item has exactly one version that is both active
        // and of the retranscribe kind. The value comes back as text, hence "1".
        QCOMPARE(test::VoiceFixture::value(u"SELECT count(*) FROM voice_transcript_versions WHERE voice_id = 'a' "
                                           "AND is_active = 1 AND kind = 'retranscribe'"_qs),
            u"1"_qs);
        QVERIFY(vm->processingIDs().isEmpty());
    }

    // A merged recording is compressed, so it has to be decoded to samples before the upload. The
    // size check expects a 44-byte header and 16000 * 2 = 32000 bytes for one second; the margin
    // of 4000 bytes is an eighth of a second.
    void aMergedM4AIsSentDecoded()
    {
        const QString wav = test::writeRecorderWAV(VoiceAudioStore::filePath(u"src.wav"_qs), 1.0);
        const QString m4a = VoiceAudioStore::filePath(u"m.m4a"_qs);
        AudioComposer::shared().compose({wav}, m4a);
        QFile encoded(m4a);
        QVERIFY(encoded.open(QIODevice::ReadOnly));
        const QByteArray aac = encoded.readAll();
        QVERIFY(VoiceLibraryDatabase::shared().insert(stored(u"m"_qs, u"joined"_qs, u"Joined."_qs, u"m.m4a"_qs)));
        m_fake->addRoute("POST", u"/v1/dictation/transcribe"_qs, transcript(u"again"_qs, u"Again."_qs));
        // With no interface language the form's language is empty or left out; formField does not
        // tell the two apart.
        m_language.clear();
        auto vm = model();
        runTask(vm->retranscribe(row(u"m"_qs)));
        QCOMPARE(vm->message(), t("voice.retranscribed"));
        const auto uploads = m_fake->requests("POST", u"/v1/dictation/transcribe"_qs);
        QCOMPARE(uploads.size(), 1);
        const QByteArray sent = uploadedAudio(uploads.first());
        QVERIFY(VoiceLibraryViewModel::isRecorderWAV(sent));
        // Takes 64 bytes from the middle of the compressed file, away from its headers. Finding
        // them in the upload would mean the file had merely been wrapped in a WAV header instead
        // of decoded.
        QVERIFY(!sent.contains(aac.mid(aac.size() / 2, 64)));
        // About one second of 16 kHz 16-bit samples (the encoder adds a little at the start).
        QVERIFY2(std::abs(sent.size() - 44 - 32000) < 4000, qPrintable(QString::number(sent.size())));
        QCOMPARE(formField(uploads.first(), "language"), QByteArray());
    }

    // Each row breaks one step of a retranscription. The uploads column tells where it stops: 0
    // means before the request, 1 means after the service was asked. The values of a row must
    // follow the order of the columns.
    void failuresLeaveTheItemReady_data()
    {
        QTest::addColumn<QByteArray>("audio");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("refuseVersions");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("uploads");
        // none: the service does not answer; "!<status>" and a body: it refuses with that body
        QTest::addColumn<QStringList>("reply");
        // The path the item names. The test always writes the audio to f.wav, so any other path
        // here points to something the action must not or cannot read.
        QTest::addColumn<QString>("relpath");
        const QStringList other {u"other"_qs, u"Other."_qs};
        const QByteArray speech = CloudEngineClient::sttBuildWAV(test::recorderPCM(0.2));
        const QString file = u"f.wav"_qs;
        // A WAV built from no samples is only its 44-byte header, and it is turned down before any
        // request. The message is given as plain text here, not looked up by key.
        QTest::newRow("44 bytes") << CloudEngineClient::sttBuildWAV({}) << true << false
                                  << u"Audio recording too short"_qs << 0 << other << file;
        QTest::newRow("undecodable") << QByteArray(4000, 'x') << true << false << t("voice.audioUndecodable") << 0
                                     << other << file;
        QTest::newRow("a path out of the folder")
            << speech << true << false << t("voice.audioUnreadable") << 0 << other << u"../f.wav"_qs;
        QTest::newRow("a file that is gone")
            << speech << true << false << t("voice.audioUnreadable") << 0 << other << u"gone.wav"_qs;
        QTest::newRow("signed out") << speech << false << false << t("mind.signInRequired") << 0 << other << file;
        // The service answers properly, but the version cannot be inserted. The item must then
        // keep its old text too, or the replaced text would be in no version.
        QTest::newRow("the version is not written")
            << speech << true << true << t("voice.versionNotSaved") << 1 << other << file;
        QTest::newRow("an empty reply") << speech << true << false << t("voice.retranscribeEmpty") << 1
                                        << QStringList {QString(), QString()} << file;
        // Neither text is an empty string, but they hold only spaces and punctuation, which counts
        // as no transcript.
        QTest::newRow("only blanks and marks") << speech << true << false << t("voice.retranscribeEmpty") << 1
                                               << QStringList {u"  "_qs, u" … ."_qs} << file;
        QTest::newRow("no answer in time")
            << speech << true << false << t("voice.retranscribeTimedOut") << 1 << QStringList() << file;
        // The body as it came is no sentence for the user.
        QTest::newRow("a refusal with a raw body") << speech << true << false << t("voice.retranscribeRefused") << 1
                                                   << QStringList {u"!500"_qs, u"oops"_qs} << file;
    }

    // Whatever goes wrong, the item must end as it began: ready, with its old raw text and engine,
    // and no longer listed as being processed. An item left in a processing state would look busy
    // for good.
    void failuresLeaveTheItemReady()
    {
        QFETCH(QByteArray, audio);
        QFETCH(bool, signedIn);
        QFETCH(bool, refuseVersions);
        QFETCH(QString, message);
        QFETCH(int, uploads);
        QFETCH(QStringList, reply);
        QFETCH(QString, relpath);
        QFile file(VoiceAudioStore::filePath(u"f.wav"_qs));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(audio);
        file.close();
        QVERIFY(VoiceLibraryDatabase::shared().insert(stored(u"f"_qs, u"keep raw"_qs, u"Keep."_qs, relpath)));
        if (!signedIn)
            m_host.token.reset();
        // The trigger aborts inserts into the versions table only, so the item's own row could
        // still be written. That makes a half-finished replacement visible in the checks below.
        if (refuseVersions)
            QVERIFY(test::VoiceFixture::exec(u"CREATE TRIGGER refuse BEFORE INSERT ON voice_transcript_versions "
                                             "BEGIN SELECT RAISE(ABORT, 'refused'); END;"_qs));
        // The held route never answers by itself, so the client's own limit has to end the wait.
        // Both limits drop to 300 ms to keep the row short, and they must be set before model()
        // copies them.
        if (reply.isEmpty()) {
            m_fake->holdResponsesTo("POST", u"/v1/dictation/transcribe"_qs);
            m_limits.preferredREST = std::chrono::milliseconds(300);
            m_limits.request = std::chrono::milliseconds(300);
        }
        // An empty list falls through to the default texts, since value(0) is then a null string.
        // A list of two empty strings does not: its entries exist, so the defaults are not used
        // and the reply is really empty. For "!500", mid(1) leaves 500 as the status.
        if (reply.value(0).startsWith(u'!'))
            m_fake->addRoute("POST", u"/v1/dictation/transcribe"_qs,
                test::FakeResponse::raw(reply.value(0).mid(1).toInt(), reply.value(1).toUtf8()));
        else
            m_fake->addRoute("POST", u"/v1/dictation/transcribe"_qs,
                transcript(reply.value(0, u"other"_qs), reply.value(1, u"Other."_qs)));
        auto vm = model();
        runTask(vm->retranscribe(row(u"f"_qs)));
        // Lets the held reply go only after the action has ended, so it cannot turn the timeout
        // into a success.
        m_fake->releaseHeld();
        QCOMPARE(vm->message(), message);
        QCOMPARE(m_fake->count("POST", u"/v1/dictation/transcribe"_qs), uploads);
        const VoiceItem after = row(u"f"_qs);
        QCOMPARE(after.status, VoiceItemStatus::Ready);
        QCOMPARE(after.rawText, u"keep raw"_qs);
        QCOMPARE(after.engine, u"local"_qs);
        QVERIFY(vm->processingIDs().isEmpty());
    }

    // A text that no version held (a merge's, a backfilled one) is kept when a new one replaces
    // it, and either can be brought back without losing the other.
    void everyTextTheItemHadCanBeRestored()
    {
        // The item is inserted without a version of its own. One retranscription must therefore
        // leave two: the new text and the joined text it replaced.
        test::writeRecorderWAV(VoiceAudioStore::filePath(u"v.wav"_qs), 0.5);
        QVERIFY(VoiceLibraryDatabase::shared().insert(stored(u"v"_qs, u"joined raw"_qs, u"Joined."_qs, u"v.wav"_qs)));
        m_fake->addRoute("POST", u"/v1/dictation/transcribe"_qs, transcript(u"new raw"_qs, u"New."_qs));
        auto vm = model();
        runTask(vm->retranscribe(row(u"v"_qs)));
        QCOMPARE(row(u"v"_qs).polishedText, u"New."_qs);
        // versions() answers from what has been read so far and fetches the rest in the
        // background, so the first call may be short and the count has to be awaited.
        QTRY_COMPARE(vm->versions(row(u"v"_qs)).size(), 2);
        QList<VoiceTranscriptVersion> versions = vm->versions(row(u"v"_qs));
        QCOMPARE(versions.at(0).polishedText, u"New."_qs);
        QVERIFY(versions.at(0).isActive);
        QCOMPARE(versions.at(1).polishedText, u"Joined."_qs);
        QVERIFY(!versions.at(1).isActive);

        // The newest version comes first, so index 1 is the joined text.
        vm->restoreVersion(row(u"v"_qs), versions.at(1).id);
        QTRY_COMPARE(vm->message(), t("voice.versionRestored"));
        QCOMPARE(row(u"v"_qs).rawText, u"joined raw"_qs);
        QCOMPARE(row(u"v"_qs).polishedText, u"Joined."_qs);
        // The restored item changed: its versions are read again.
        QTRY_VERIFY(vm->versions(row(u"v"_qs)) != versions);
        versions = vm->versions(row(u"v"_qs));
        // Restoring moves the active mark from one version to the other and adds no third one.
        QCOMPARE(versions.size(), 2);
        QVERIFY(!versions.at(0).isActive);
        QVERIFY(versions.at(1).isActive);
        // Another item's version is not this one's to restore.
        QVERIFY(VoiceLibraryDatabase::shared().insert(stored(u"w"_qs, u"w"_qs, u"W."_qs)));
        // The id belongs to item v, while the row passed is w. The message still says "restored"
        // from the step before, so the wait below ends only with the new answer.
        vm->restoreVersion(row(u"w"_qs), versions.at(0).id);
        QTRY_COMPARE(vm->message(), t("voice.versionNotRestored"));
        QCOMPARE(row(u"w"_qs).polishedText, u"W."_qs);
    }

    void noAudioIsSaidAtOnce()
    {
        auto vm = model();
        // The item is never inserted, so the refusal can rest on the item passed in alone. It must
        // also leave no id behind in processingIDs.
        runTask(vm->retranscribe(stored(u"n"_qs, u"x"_qs, u"X."_qs)));
        QCOMPARE(vm->message(), t("voice.noAudio"));
        QVERIFY(vm->processingIDs().isEmpty());
    }

    // The title and the blocks are separated by an empty line, the checklist's entries by a single
    // line break. A checked entry gets the ticked box; bread, left at its default, gets the empty
    // one.
    void aStructureIsRenderedWithItsChecklist()
    {
        NotesStructureService::Response structure;
        structure.title = u"Groceries"_qs;
        NotesStructureService::Block paragraph;
        paragraph.type = u"paragraph"_qs;
        paragraph.text = u"For the weekend."_qs;
        NotesStructureService::Block list;
        list.type = u"checklist"_qs;
        NoteChecklistItem milk;
        milk.text = u"milk"_qs;
        milk.checked = true;
        NoteChecklistItem bread;
        bread.text = u"bread"_qs;
        list.items = NoteChecklist {milk, bread};
        structure.blocks = {paragraph, list};
        QCOMPARE(VoiceLibraryViewModel::renderStructure(structure),
            u"Groceries\n\nFor the weekend.\n\n\u2611 milk\n\u2610 bread"_qs);
    }

    void anOfflineRewriteStoresTheLocalStructure()
    {
        // Without a token the rewrite falls back to the local heuristic and still counts as done.
        // The expected text is computed with the same two functions, so the separate check for an
        // empty box proves that the dashes became a checklist.
        m_host.token.reset();
        const QString text = u"Groceries\n- milk\n- bread"_qs;
        QVERIFY(VoiceLibraryDatabase::shared().insert(stored(u"r"_qs, u"raw words"_qs, text)));
        auto vm = model();
        runTask(vm->polishLogical(row(u"r"_qs)));
        QCOMPARE(vm->message(), t("voice.polishedDone"));
        const VoiceItem after = row(u"r"_qs);
        QCOMPARE(after.polishedText, VoiceLibraryViewModel::renderStructure(NotesStructureService::heuristic(text)));
        QVERIFY(after.polishedText.contains(u"\u2610 "_qs));
        QCOMPARE(after.rawText, u"raw words"_qs);
        QCOMPARE(test::VoiceFixture::value(u"SELECT kind FROM voice_transcript_versions WHERE is_active = 1"_qs),
            u"structure"_qs);
    }

    // A translation goes into fields of its own, with its language beside it, and leaves both the
    // raw and the polished text as they were.
    void aTranslationKeepsTheTexts()
    {
        QVERIFY(VoiceLibraryDatabase::shared().insert(stored(u"tr"_qs, u"hello"_qs, u"Hello."_qs)));
        m_fake->addRoute("POST", u"/v1/clipboard/translate"_qs,
            FakeResponse::json(200, QJsonObject {{u"translated"_qs, u"Привет."_qs}}));
        auto vm = model();
        runTask(vm->translate(row(u"tr"_qs), u"ru"_qs));
        QCOMPARE(vm->message(), t("voice.translated"));
        const VoiceItem after = row(u"tr"_qs);
        QCOMPARE(after.translatedText, u"Привет."_qs);
        QCOMPARE(after.translatedLang, u"ru"_qs);
        QCOMPARE(after.rawText, u"hello"_qs);
        QCOMPARE(after.polishedText, u"Hello."_qs);
        QCOMPARE(
            m_fake->requests("POST", u"/v1/clipboard/translate"_qs).first().jsonBody().value(u"target_language"_qs),
            QJsonValue(u"ru"_qs));
    }

    void aQueuedNoteIsNotAFailure()
    {
        // A note store that takes no row leaves the text in the outbox.
        QVERIFY(test::VoiceFixture::exec(
            u"CREATE TRIGGER refuse_notes BEFORE INSERT ON notes BEGIN SELECT RAISE(ABORT, 'refused'); END;"_qs));
        QVERIFY(VoiceLibraryDatabase::shared().insert(stored(u"q"_qs, u"call Anna tomorrow"_qs, QString())));
        auto vm = model();
        // The note's message must arrive before the reminder is started. Otherwise the second
        // action could replace the first message before it was seen.
        vm->saveNote(row(u"q"_qs));
        QTRY_COMPARE(vm->message(), t("voice.noteQueued"));
        vm->createReminder(row(u"q"_qs));
        QTRY_COMPARE(vm->message(), t("voice.reminderQueued"));
    }

    void aReminderWithoutADateIsDueTomorrow()
    {
        QVERIFY(VoiceLibraryDatabase::shared().insert(stored(u"rm"_qs, u"water the plants"_qs, QString())));
        auto vm = model();
        // The text names no date, yet the reminder row must have a due time. The item also has to
        // be linked to its note, because the row is looked up by that note's id.
        vm->createReminder(row(u"rm"_qs));
        QTRY_COMPARE(vm->message(), t("voice.reminderCreated"));
        const VoiceItem after = row(u"rm"_qs);
        QVERIFY(after.noteID);
        const QString due = test::VoiceFixture::value(
            u"SELECT remind_at FROM note_reminders WHERE note_id = '%1'"_qs.arg(*after.noteID));
        QVERIFY2(!due.isEmpty(), "no reminder row");
    }

    void aReminderTheStoreRefusesIsNotSet()
    {
        // The note is saved, its reminder row is not: saying "set" would be untrue.
        QVERIFY(test::VoiceFixture::exec(u"CREATE TRIGGER refuse_reminders BEFORE INSERT ON note_reminders "
                                         u"BEGIN SELECT RAISE(ABORT, 'refused'); END;"_qs));
        QVERIFY(VoiceLibraryDatabase::shared().insert(stored(u"rr"_qs, u"water the plants"_qs, QString())));
        auto vm = model();
        // Only the reminder's insert is refused, so this message differs from the queued one,
        // where the note itself could not be stored.
        vm->createReminder(row(u"rr"_qs));
        QTRY_COMPARE(vm->message(), t("voice.reminderNotSet"));
    }

    // An action on an item returns at once while the store's queue is held by its long work (a
    // sync, a retention pass): the window never waits for the database's lock, nothing is said and
    // nothing is stored meanwhile. Once the queue is free the row and the list show the result,
    // and a refused write still says so.
    void anActionReturnsWhileTheQueueIsHeld_data()
    {
        QTest::addColumn<QString>("action");
        // Refuses the write, or none.
        QTest::addColumn<QString>("refusal");
        // What the file says of the item, before and after; what the list shows after.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("message");
        // Covers both inserts and updates, so an item's row cannot be changed whichever of the two
        // the store uses to write it.
        const QString refuseItems = u"CREATE TRIGGER refuse_insert BEFORE INSERT ON voice_items "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END; "
                                    "CREATE TRIGGER refuse_update BEFORE UPDATE ON voice_items "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END;"_qs;
        const QString refuseNotes
            = u"CREATE TRIGGER refuse_notes BEFORE INSERT ON notes BEGIN SELECT RAISE(ABORT, 'refused'); END;"_qs;
        const QString refuseReminders = u"CREATE TRIGGER refuse_reminders BEFORE INSERT ON note_reminders "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END;"_qs;
        const QString pinned = u"SELECT pinned FROM voice_items WHERE id = 'i'"_qs;
        // The comparison yields 0 or 1 and treats a null date like an empty one, so the same text
        // values serve as before and after.
        const QString deleted = u"SELECT coalesce(deleted_at, '') <> '' FROM voice_items WHERE id = 'i'"_qs;
        const QString text = u"SELECT polished_text FROM voice_items WHERE id = 'i'"_qs;
        const QString noted = u"SELECT coalesce(note_id, '') <> '' FROM voice_items WHERE id = 'i'"_qs;
        const QString reminders = u"SELECT count(*) FROM note_reminders"_qs;
        const QString versions = u"SELECT count(*) FROM voice_transcript_versions WHERE voice_id = 'i'"_qs;
        QTest::newRow("pin") << u"pin"_qs << QString() << pinned << u"0"_qs << u"1"_qs << u"pinned"_qs << QString();
        QTest::newRow("delete") << u"delete"_qs << QString() << deleted << u"0"_qs << u"1"_qs << u"gone"_qs
                                << t("voice.deleted");
        QTest::newRow("delete, refused") << u"delete"_qs << refuseItems << deleted << u"0"_qs << u"0"_qs << u"Two."_qs
                                         << t("voice.deleteFailed");
        QTest::newRow("restore") << u"restore"_qs << QString() << text << u"Two."_qs << u"One."_qs << u"One."_qs
                                 << t("voice.versionRestored");
        QTest::newRow("restore, refused") << u"restore"_qs << refuseItems << text << u"Two."_qs << u"Two."_qs
                                          << u"Two."_qs << t("voice.versionNotRestored");
        QTest::newRow("note") << u"note"_qs << QString() << noted << u"0"_qs << u"1"_qs << u"Two."_qs
                              << t("voice.savedNote");
        // The note goes to the outbox, so the item has no note id yet and the message says queued,
        // not failed.
        QTest::newRow("note, the notes refuse it")
            << u"note"_qs << refuseNotes << noted << u"0"_qs << u"0"_qs << u"Two."_qs << t("voice.noteQueued");
        QTest::newRow("reminder") << u"reminder"_qs << QString() << reminders << u"0"_qs << u"1"_qs << u"Two."_qs
                                  << t("voice.reminderCreated");
        QTest::newRow("reminder, refused") << u"reminder"_qs << refuseReminders << reminders << u"0"_qs << u"0"_qs
                                           << u"Two."_qs << t("voice.reminderNotSet");
        // Reading versions writes nothing, so the file's count is 2 before and after. What changes
        // is the list, from 0 versions to 2.
        QTest::newRow("versions") << u"versions"_qs << QString() << versions << u"2"_qs << u"2"_qs << u"2 versions"_qs
                                  << QString();
    }
    void anActionReturnsWhileTheQueueIsHeld()
    {
        QFETCH(QString, action);
        QFETCH(QString, refusal);
        QFETCH(QString, sql);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, listed);
        QFETCH(QString, message);
        QVERIFY(VoiceLibraryDatabase::shared().insert(stored(u"i"_qs, u"one"_qs, u"One."_qs)));
        // The added version also becomes the item's text. The earlier text is kept as a version,
        // which gives two in total: "Two." first, then "One.".
        const std::optional<VoiceTranscriptVersion> second = VoiceLibraryDatabase::shared().addTranscriptVersion(
            u"i"_qs, VoiceTranscriptKind::Retranscribe, u"two"_qs, u"Two."_qs);
        QVERIFY(second);
        const QList<VoiceTranscriptVersion> versions = VoiceLibraryDatabase::shared().versions(u"i"_qs);
        QCOMPARE(versions.size(), 2);
        auto vm = model();
        QSignalSpy reloaded(vm.get(), &VoiceLibraryViewModel::reloaded);
        vm->reload();
        QVERIFY(reloaded.wait(5000));
        const VoiceItem item = vm->items().value(0);
        QCOMPARE(item.polishedText, u"Two."_qs);
        // The triggers come after the setup, since they would refuse the setup's own insert as
        // well.
        if (!refusal.isEmpty())
            QVERIFY(test::VoiceFixture::exec(refusal));
        // The list as the window shows it: the item's pin, text or versions, or "gone".
        const auto shown = [&] {
            const std::optional<VoiceItem> selected = vm->selected();
            if (!selected)
                return u"gone"_qs;
            if (action == u"pin")
                return selected->pinned ? u"pinned"_qs : u"not pinned"_qs;
            if (action == u"versions")
                return u"%1 versions"_qs.arg(vm->versions(*selected).size());
            return selected->polishedText;
        };

        // From here the store's queue is occupied until release(), so whatever the action hands to
        // it has to wait.
        test::QueueHold hold;
        reloaded.clear();
        if (action == u"pin")
            vm->togglePin(item);
        else if (action == u"delete")
            vm->deleteItem(item);
        else if (action == u"restore")
            vm->restoreVersion(item, versions.at(1).id);
        else if (action == u"note")
            vm->saveNote(item);
        else if (action == u"reminder")
            vm->createReminder(item);
        // What shown() must still say while the queue is held. For versions no action is called in
        // the chain above: the call of shown() itself asks for them and gets an empty list at
        // first.
        const QString unchanged = action == u"pin" ? u"not pinned"_qs
            : action == u"versions"                ? u"0 versions"_qs
                                                   : item.polishedText;
        QCOMPARE(shown(), unchanged);
        // Lets pending events run before the checks, so a wait for the database or an early
        // message from a deferred step would show too.
        QCoreApplication::processEvents();
        QVERIFY2(!hold.waited(), "the window waited for the database");
        QCOMPARE(test::VoiceFixture::value(sql), before);
        QVERIFY(!vm->message());

        hold.release();
        // Where the list does not change, as in a refused delete, this passes at once and the
        // message is what is waited for. For pin and versions there is no message, so the list is
        // the wait. The file is read after both.
        QTRY_COMPARE(shown(), listed);
        QTRY_COMPARE(vm->message().value_or(QString()), message);
        QCOMPARE(test::VoiceFixture::value(sql), after);
    }

    void thePickerSignedOutListsNothing()
    {
        m_host.token.reset();
        auto vm = model();
        vm->beginSendToMind(stored(u"p"_qs, u"x"_qs, u"X."_qs));
        // The picker opens before the notebooks are requested. Being signed out then shows as a
        // message and an empty list, not as a picker that fails to open.
        QVERIFY(vm->mindPickerItem());
        QTRY_COMPARE(vm->message(), t("mind.signInRequired"));
        QVERIFY(vm->mindNotebooks().isEmpty());
    }

    void thePickerListsAndSends()
    {
        const auto notebook = [](const QString &id, const QString &title) {
            return QJsonObject {
                {u"id"_qs, id}, {u"title"_qs, title}, {u"created_at"_qs, u"t"_qs}, {u"updated_at"_qs, u"t"_qs}};
        };
        m_fake->addRoute("GET", u"/v1/mind/notebooks"_qs,
            FakeResponse::json(200,
                QJsonObject {
                    {u"items"_qs, QJsonArray {notebook(u"n1"_qs, u"Work"_qs), notebook(u"n2"_qs, u"Home"_qs)}}}));
        m_fake->addRoute("POST", u"/v1/mind/pipeline/history"_qs,
            FakeResponse::json(200,
                QJsonObject {
                    {u"source_id"_qs, u"s1"_qs}, {u"notebook_id"_qs, u"n2"_qs}, {u"history_id"_qs, u"v1"_qs}}));
        VoiceItem item = stored(u"v1"_qs, u"raw"_qs, u"Polished."_qs);
        item.engine.clear();
        // Not a number as a whole, so the entry's id becomes 0. The request must still name the
        // item, which it does through the item's own id, v1.
        item.historyID = u"12abc"_qs;
        auto vm = model();
        vm->beginSendToMind(item);
        QTRY_COMPARE(vm->mindNotebooks().size(), 2);
        QCOMPARE(vm->mindNotebooks().first().title, u"Work"_qs);
        const auto lists = m_fake->requests("GET", u"/v1/mind/notebooks"_qs);
        QCOMPARE(lists.first().target, QByteArray("/v1/mind/notebooks"));
        QCOMPARE(lists.first().header("Authorization"), QByteArray("Bearer tok"));

        // A missing engine is filled in as "voice", and the item's id is carried as the cloud id.
        const HistoryEntry entry = VoiceLibraryViewModel::historyEntry(item);
        QCOMPARE(entry.id, 0);
        QCOMPARE(entry.engine, u"voice"_qs);
        QCOMPARE(entry.cloudId, u"v1"_qs);
        QCOMPARE(entry.polishedText, u"Polished."_qs);
        // Only the notebook is passed; the item is the one beginSendToMind put in the picker.
        // Success closes the picker and ends the busy state.
        runTask(vm->sendToMind(u"n2"_qs));
        QCOMPARE(vm->message(), t("history.sentToMind"));
        QVERIFY(!vm->mindPickerItem());
        QVERIFY(!vm->mindBusy());
        QCOMPARE(m_fake->requests("POST", u"/v1/mind/pipeline/history"_qs).first().jsonBody().value(u"history_id"_qs),
            QJsonValue(u"v1"_qs));
    }

    // Only a string that is a number from end to end counts; anything else gives 0. The blank row
    // matters because Qt's own conversion skips leading spaces and would read " 5" as 5.
    void historyIDs_data()
    {
        QTest::addColumn<QString>("historyID");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("digits") << u"42"_qs << qint64(42);
        QTest::newRow("signed") << u"-7"_qs << qint64(-7);
        QTest::newRow("letters after digits") << u"12abc"_qs << qint64(0);
        QTest::newRow("blank") << u" 5"_qs << qint64(0);
        QTest::newRow("absent") << QString() << qint64(0);
    }

    void historyIDs()
    {
        QFETCH(QString, historyID);
        QFETCH(qint64, expected);
        VoiceItem item = stored(u"h"_qs, u"r"_qs, u"P"_qs);
        // A null string stands for an item without a history id, so the field is left as stored()
        // made it.
        if (!historyID.isNull())
            item.historyID = historyID;
        QCOMPARE(VoiceLibraryViewModel::historyEntry(item).id, expected);
    }

    void aBlankHighlightQuotesTheRawText()
    {
        m_fake->addRoute("GET", u"/v1/mind/notebooks"_qs,
            FakeResponse::json(200,
                QJsonObject {{u"items"_qs,
                    QJsonArray {QJsonObject {{u"id"_qs, u"n1"_qs}, {u"title"_qs, u"A"_qs}, {u"created_at"_qs, u"t"_qs},
                        {u"updated_at"_qs, u"t"_qs}}}}}));
        m_fake->addRoute("POST", u"/v1/mind/notebooks/n1/highlights"_qs,
            FakeResponse::json(200,
                QJsonObject {{u"id"_qs, u"h1"_qs}, {u"notebook_id"_qs, u"n1"_qs}, {u"kind"_qs, u"manual"_qs},
                    {u"quote"_qs, u"q"_qs}, {u"color"_qs, u"blue"_qs}, {u"created_from"_qs, u"dictate"_qs},
                    {u"created_at"_qs, u"t"_qs}, {u"updated_at"_qs, u"t"_qs}}));
        auto vm = model();
        // The polished text is not empty but only spaces, so the quote has to come from the raw
        // text. The quote is trimmed before it is compared, which leaves open whether the spaces
        // around it are sent.
        vm->beginSendToMind(stored(u"b"_qs, u"  spoken words  "_qs, u"   "_qs));
        runTask(vm->sendAsHighlight(u"n1"_qs));
        QCOMPARE(vm->message(), t("history.sentHighlightToMind"));
        const auto posts = m_fake->requests("POST", u"/v1/mind/notebooks/n1/highlights"_qs);
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().jsonBody().value(u"quote"_qs).toString().trimmed(), u"spoken words"_qs);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestVoiceItemActions)
#include "tst_voiceitemactions.moc"
