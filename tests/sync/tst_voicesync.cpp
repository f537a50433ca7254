/*
 * Checks the voice pass of SyncService and the upload of recordings against a local service, with
 * the voice library replaced by a store in memory. init() installs that store, serves m_version
 * and m_served to each GET and answers each push with version 8. A test fills the store and
 * m_served, calls pass() and reads the pushed items back from the recorded requests. Uploads take
 * two steps: a POST asks for an address and a cloud key, then a PUT sends the bytes to that
 * address. The installed store and the permission for plain loopback uploads are process-wide, so
 * cleanup() takes both back.
 */
#include <QtTest>

#include "account/UrlError.h"
#include "base/NotificationCenter.h"
#include "base/UserDefaults.h"
#include "storage/LocalDatabase.h"
#include "storage/MurmelaSQLiteGate.h"
#include "sync/VoiceSync.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using test::FakeResponse;
using test::FakeService;
using test::runTask;

namespace {

const QString kVoice = QStringLiteral("/v1/sync/voice");

// The voice library's store as the sync sees it, in memory, with its audio in `folder`.
class MemoryVoiceStore final : public VoiceSyncStore
{
public:
    std::optional<VoiceItem> item(const QString &id) override
    {
        seen();
        return items.contains(id) ? std::optional(items.value(id)) : std::nullopt;
    }
    // Writes over an item with the same id, so a pass that inserted one already present would show
    // up as changed data.
    bool insert(const VoiceItem &item) override
    {
        seen();
        items.insert(item.id, item);
        return true;
    }
    // An item counts as deleted by either mark, its date or its status, and both must be absent
    // here. The limit is applied after filtering and sorting, so it cuts off the oldest live
    // items.
    QList<VoiceItem> liveItems(int limit) override
    {
        seen();
        QList<VoiceItem> live;
        for (const VoiceItem &item : sorted())
            if (!item.deletedAt && item.status != VoiceItemStatus::Deleted)
                live.append(item);
        return live.mid(0, limit);
    }
    // The same two marks as in liveItems(), turned round, less the ids already confirmed. An item
    // is therefore in one of the two lists at most, and a confirmed deletion is in neither.
    QList<VoiceItem> unconfirmedDeletions(int limit) override
    {
        seen();
        QList<VoiceItem> deleted;
        for (const VoiceItem &item : sorted())
            if ((item.deletedAt || item.status == VoiceItemStatus::Deleted) && !confirmed.contains(item.id))
                deleted.append(item);
        return deleted.mid(0, limit);
    }
    void confirmDeletions(const QStringList &ids) override
    {
        seen();
        for (const QString &id : ids)
            confirmed.insert(id);
    }
    QString audioDirectory() const override
    {
        seen();
        return folder;
    }
    // Adds nothing to the base class but the count in seen(), so that reading and writing cloud
    // keys is held to the gate like the other calls.
    std::optional<QString> cloudAudioKey(const QString &itemID) override
    {
        seen();
        return VoiceSyncStore::cloudAudioKey(itemID);
    }
    void setCloudAudioKey(const QString &itemID, const QString &cloudKey) override
    {
        seen();
        VoiceSyncStore::setCloudAudioKey(itemID, cloudKey);
    }
    // While watched, counts the calls made off the gate: on the main thread they would wait for
    // the database's lock.
    void seen() const
    {
        if (watched && !MurmelaSQLiteGate::isCurrent())
            ++offGate;
    }

    // QHash has no order, so the newest-first order comes from here alone. std::sort leaves equal
    // times in no fixed order, which is why tests that check the order give each item a minute of
    // its own.
    QList<VoiceItem> sorted() const
    {
        QList<VoiceItem> list = items.values();
        std::sort(
            list.begin(), list.end(), [](const VoiceItem &a, const VoiceItem &b) { return a.createdAt > b.createdAt; });
        return list;
    }

    QHash<QString, VoiceItem> items;
    QSet<QString> confirmed;
    QString folder;
    bool watched = false;
    mutable int offGate = 0;
};

// An item without audio, as its path is empty. A larger minutesAgo makes it older and moves it
// further back in a push.
VoiceItem localItem(const QString &id, int minutesAgo)
{
    VoiceItem item;
    item.id = id;
    item.createdAt = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
    item.updatedAt = item.createdAt;
    item.durationMS = 2000;
    item.audioRelpath = QString();
    item.rawText = QStringLiteral("raw ") + id;
    item.polishedText = QStringLiteral("Polished ") + id;
    return item;
}

QStringList ids(const QJsonArray &items)
{
    QStringList list;
    for (const QJsonValue &item : items)
        list.append(item[QStringLiteral("id")].toString());
    return list;
}

// Carries only the id, the date and the texts; a test adds the keys it is about. What is absent
// here shows the values the pass fills in by itself.
QJsonObject remoteVoice(const QString &id)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("created_at"), QStringLiteral("2025-04-01T09:30:00Z")},
        {QStringLiteral("raw_text"), QStringLiteral("remote raw")},
        {QStringLiteral("polished_text"), QStringLiteral("Remote polished")}};
}

} // namespace

class TestVoiceSync : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<FakeService> m_service;
    // The address of this member is installed as the process-wide store, so cleanup() has to take
    // it out before the object goes away.
    MemoryVoiceStore m_store;
    QString m_base;
    // Read by the GET handler at each request, together with m_served, so a test can set either
    // after init() and the next pass sees it.
    qint64 m_version = 0;
    QJsonArray m_served;

    // A pass reads and writes the store on the gate's queue only, never on the main thread.
    void pass()
    {
        // Calls are counted only while the pass runs, because the tests also use the store
        // themselves, from the main thread and off the gate.
        m_store.watched = true;
        runTask(SyncService::syncVoice(m_base, QStringLiteral("tok")));
        m_store.watched = false;
        // A failure here returns from pass() alone: the calling test goes on, though it is marked
        // as failed. The count is cleared by init(), not between the passes of one test.
        QCOMPARE(m_store.offGate, 0);
    }
    QList<test::RecordedRequest> pushes() const { return m_service->requests("PUT", kVoice); }
    // Needs at least one push to have been recorded, since last() must not be called on an empty
    // list.
    QJsonArray lastPushed() const { return pushes().last().jsonBody()[QStringLiteral("items")].toArray(); }

    // An item with `bytes` as its audio file.
    VoiceItem withAudio(const QString &id, int minutesAgo, const QByteArray &bytes)
    {
        VoiceItem item = localItem(id, minutesAgo);
        item.audioRelpath = id + QStringLiteral(".wav");
        item.audioMissing = false;
        QFile file(QDir(m_store.folder).filePath(item.audioRelpath));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return item;
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        LocalDatabase::replaceShared(std::make_unique<LocalDatabase>());
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
        m_base = m_service->baseUrl(QStringLiteral("/v1")).toString();
        m_version = 7;
        m_served = {};
        m_service->setHandler("GET", kVoice, [this](const test::RecordedRequest &) {
            return FakeResponse::json(
                200, QJsonObject {{QStringLiteral("version"), m_version}, {QStringLiteral("items"), m_served}});
        });
        // Differs from the 7 of the list, so the stored version tells how far a pass came: 7 after
        // reading alone, 8 after an accepted push.
        m_service->addRoute("PUT", kVoice, FakeResponse::json(200, QJsonObject {{QStringLiteral("version"), 8}}));
        // Drops the items, confirmations and off-gate count of the test before; the folder has to
        // be set again after this.
        m_store = {};
        m_store.folder = m_home->filePath(QStringLiteral("voice-audio"));
        QVERIFY(QDir().mkpath(m_store.folder));
        VoiceSyncStore::install(&m_store);
        // The local service has a plain http address, which uploads refuse unless this is on.
        // Without it the upload tests would end before the storage is asked.
        SyncService::allowPlainLoopbackUploads(true);
    }

    void cleanup()
    {
        SyncService::allowPlainLoopbackUploads(false);
        VoiceSyncStore::install(nullptr);
        m_service.reset();
        LocalDatabase::replaceShared(nullptr);
        m_home.reset();
    }

    // The service sends five items under four ids. "here" exists already and must stay as it is,
    // even though the served copy is pinned and deleted; the others are new and are created from
    // what was served, with defaults where a value is absent or unknown.
    void theServiceAddsItemsButNeverChangesOne()
    {
        VoiceItem kept = localItem(QStringLiteral("here"), 5);
        m_store.insert(kept);
        QJsonObject changed = remoteVoice(QStringLiteral("here"));
        changed.insert(QStringLiteral("pinned"), true);
        changed.insert(QStringLiteral("deleted_at"), QStringLiteral("2025-04-02T00:00:00Z"));
        QJsonObject full = remoteVoice(QStringLiteral("full"));
        full.insert(QStringLiteral("created_at"), QStringLiteral("2025-04-01T09:30:00.250Z"));
        full.insert(QStringLiteral("duration_ms"), 4200);
        full.insert(QStringLiteral("language"), QStringLiteral("de"));
        full.insert(QStringLiteral("source"), QStringLiteral("note_capture"));
        full.insert(QStringLiteral("status"), QStringLiteral("failed"));
        full.insert(QStringLiteral("pinned"), true);
        full.insert(QStringLiteral("tag_ids"), QJsonArray {QStringLiteral("t1")});
        full.insert(QStringLiteral("note_id"), QStringLiteral("n1"));
        full.insert(QStringLiteral("audio_missing"), false);
        full.insert(QStringLiteral("audio_cloud_key"), QStringLiteral("voice/full.wav"));
        // None of the three values can be used: the date does not parse, and the source and status
        // are unknown. The item is still taken, with the current time, Hotkey and Ready, instead
        // of being lost.
        QJsonObject odd = remoteVoice(QStringLiteral("odd"));
        odd.insert(QStringLiteral("created_at"), QStringLiteral("yesterday"));
        odd.insert(QStringLiteral("source"), QStringLiteral("telepathy"));
        odd.insert(QStringLiteral("status"), QStringLiteral("pending"));
        // Repeats an id within one answer. The first copy wins, so "second copy" must not appear
        // in the store.
        QJsonObject twice = remoteVoice(QStringLiteral("full"));
        twice.insert(QStringLiteral("raw_text"), QStringLiteral("second copy"));
        QJsonObject gone = remoteVoice(QStringLiteral("gone"));
        gone.insert(QStringLiteral("deleted_at"), QStringLiteral("2025-04-03T00:00:00Z"));
        m_served = {changed, full, odd, twice, gone};
        // One second of slack for the lower bound of the time that "odd" is given.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        pass();

        const VoiceItem here = *m_store.item(QStringLiteral("here"));
        QCOMPARE(here.rawText, kept.rawText);
        QVERIFY(!here.pinned && !here.deletedAt);

        const VoiceItem created = *m_store.item(QStringLiteral("full"));
        QCOMPARE(created.rawText, QStringLiteral("remote raw"));
        QCOMPARE(created.createdAt, QDateTime(QDate(2025, 4, 1), QTime(9, 30, 0, 250), Qt::UTC));
        QCOMPARE(created.updatedAt, created.createdAt);
        QCOMPARE(created.durationMS, qint64(4200));
        QCOMPARE(created.language, QStringLiteral("de"));
        QCOMPARE(created.source, VoiceItemSource::NoteCapture);
        QCOMPARE(created.status, VoiceItemStatus::Failed);
        QVERIFY(created.pinned);
        QCOMPARE(created.tagIDs, QStringList {QStringLiteral("t1")});
        QCOMPARE(created.noteID, std::optional<QString>(QStringLiteral("n1")));
        QVERIFY(!created.historyID);
        QCOMPARE(created.cloudID, std::optional<QString>(QStringLiteral("full")));
        // The service says the audio is there, but this device has no file, so the item is marked
        // as missing and its path stays empty. The cloud key is kept separately, under the item's
        // id.
        QVERIFY(created.audioMissing);
        QCOMPARE(created.audioRelpath, QString());
        QCOMPARE(created.mime, QString());
        QCOMPARE(created.waveformJSON, QStringLiteral("[]"));
        QCOMPARE(
            VoiceCloudAudioKeys::get(QStringLiteral("full")), std::optional<QString>(QStringLiteral("voice/full.wav")));

        const VoiceItem strange = *m_store.item(QStringLiteral("odd"));
        QVERIFY(strange.createdAt >= before);
        QCOMPARE(strange.source, VoiceItemSource::Hotkey);
        QCOMPARE(strange.status, VoiceItemStatus::Ready);
        QVERIFY(!VoiceCloudAudioKeys::get(QStringLiteral("odd")));

        // Arrived deleted: kept as such, and not sent back as a deletion of this device's.
        QVERIFY(m_store.item(QStringLiteral("gone"))->deletedAt);
        // The pass does push, with the live items here, full and odd, so the absence of "gone"
        // below means something.
        QCOMPARE(pushes().size(), 1);
        QVERIFY(!ids(lastPushed()).contains(QStringLiteral("gone")));
        QCOMPARE(pushes().first().jsonBody()[QStringLiteral("base_version")].toInteger(), qint64(7));
        QCOMPARE(LocalDatabase::shared().voiceCloudVersion(), qint64(8));
    }

    // "plain" has gaps and "synced" has its optional fields filled, so the pushed records show
    // both which keys are left out and how the filled ones are written.
    void pushedItemsCarryTheirRecords()
    {
        VoiceItem plain = localItem(QStringLiteral("plain"), 1);
        plain.audioMissing = false; // no file all the same
        plain.translatedLang = QStringLiteral("fr");
        VoiceItem synced = localItem(QStringLiteral("local-id"), 2);
        synced.cloudID = QStringLiteral("cloud-id");
        synced.translatedText = QStringLiteral("Bonjour");
        synced.translatedLang = QStringLiteral("fr");
        synced.historyID = QStringLiteral("hist_mac_4");
        synced.source = VoiceItemSource::HandsFree;
        synced.status = VoiceItemStatus::Merged;
        m_store.insert(plain);
        m_store.insert(synced);
        // Stored under the local id, although the item is pushed as cloud-id: the pass has to look
        // the key up before it changes the id.
        VoiceCloudAudioKeys::set(QStringLiteral("local-id"), QStringLiteral("voice/k"));
        int changes = 0;
        QObject context;
        NotificationCenter::shared().observe(
            QStringLiteral("murmela.voiceLibrary.didChange"), &context, [&changes](const QVariantMap &) { ++changes; });
        pass();

        const QJsonArray pushed = lastPushed();
        QCOMPARE(ids(pushed), QStringLiteral("plain cloud-id").split(QLatin1Char(' ')));
        const QJsonObject first = pushed[0].toObject();
        // The record goes by the file, not by the flag: audioMissing is false, but there is no
        // audio path, so true is sent.
        QCOMPARE(first[QStringLiteral("audio_missing")], QJsonValue(true));
        // A language without a translated text is dropped; the second item has both, and both are
        // sent.
        QVERIFY(!first.contains(QStringLiteral("translated_lang")));
        QVERIFY(!first.contains(QStringLiteral("audio_cloud_key")));
        QVERIFY(!first.contains(QStringLiteral("deleted_at")));
        QCOMPARE(first[QStringLiteral("status")].toString(), QStringLiteral("ready"));
        QCOMPARE(first[QStringLiteral("duration_ms")].toInt(), 2000);
        const QJsonObject second = pushed[1].toObject();
        QCOMPARE(second[QStringLiteral("translated_text")].toString(), QStringLiteral("Bonjour"));
        QCOMPARE(second[QStringLiteral("translated_lang")].toString(), QStringLiteral("fr"));
        QCOMPARE(second[QStringLiteral("history_id")].toString(), QStringLiteral("hist_mac_4"));
        QCOMPARE(second[QStringLiteral("source")].toString(), QStringLiteral("hands_free"));
        QCOMPARE(second[QStringLiteral("status")].toString(), QStringLiteral("merged"));
        QCOMPARE(second[QStringLiteral("audio_cloud_key")].toString(), QStringLiteral("voice/k"));
        // Whole seconds: Qt::ISODate leaves out the milliseconds that the local time has.
        QCOMPARE(second[QStringLiteral("created_at")].toString(), synced.createdAt.toString(Qt::ISODate));
        // The change is posted once for the whole pass, not once for each of the two items.
        QCOMPARE(changes, 1);
    }

    // The first pass meets a service that answers the push with 503, so its deletions stay
    // unconfirmed and go out again. The second is accepted and confirms them, and the third sends
    // the live item alone. Confirming on sending would lose the deletion for good.
    void deletionsArePushedUntilTheServiceHasThem()
    {
        m_store.insert(localItem(QStringLiteral("live"), 1));
        // One item has a deletion date without the status, the other the status without a date.
        // Both are pushed with both: "removed" keeps its own date, and "flagged" gets its
        // updatedAt as deleted_at.
        VoiceItem removed = localItem(QStringLiteral("removed"), 2);
        removed.deletedAt = QDateTime(QDate(2025, 5, 1), QTime(12, 0), Qt::UTC);
        VoiceItem flagged = localItem(QStringLiteral("flagged"), 3);
        flagged.status = VoiceItemStatus::Deleted;
        m_store.insert(removed);
        m_store.insert(flagged);
        m_service->clearRequests();
        FakeService refusing;
        QVERIFY(refusing.start());
        refusing.addRoute("GET", kVoice,
            FakeResponse::json(
                200, QJsonObject {{QStringLiteral("version"), 3}, {QStringLiteral("items"), QJsonArray()}}));
        refusing.addRoute("PUT", kVoice, FakeResponse::json(503, QJsonObject()));
        runTask(SyncService::syncVoice(refusing.baseUrl(QStringLiteral("/v1")).toString(), QStringLiteral("tok")));
        // Live items come first and deletions after them, each group newest first.
        QCOMPARE(ids(refusing.requests("PUT", kVoice).first().jsonBody()[QStringLiteral("items")].toArray()),
            QStringLiteral("live removed flagged").split(QLatin1Char(' ')));

        // Still unconfirmed: sent again, as deletions.
        pass();
        const QJsonArray pushed = lastPushed();
        QCOMPARE(ids(pushed), QStringLiteral("live removed flagged").split(QLatin1Char(' ')));
        QCOMPARE(pushed[1][QStringLiteral("status")].toString(), QStringLiteral("deleted"));
        QCOMPARE(pushed[1][QStringLiteral("deleted_at")].toString(), QStringLiteral("2025-05-01T12:00:00Z"));
        QCOMPARE(pushed[2][QStringLiteral("status")].toString(), QStringLiteral("deleted"));
        QCOMPARE(pushed[2][QStringLiteral("deleted_at")].toString(), flagged.updatedAt.toString(Qt::ISODate));

        // Confirmed by that answer: not sent again.
        pass();
        QCOMPARE(ids(lastPushed()), QStringList {QStringLiteral("live")});
    }

    // The GET is still made and its version stored, but with nothing to send and nothing received
    // there is no PUT, so the version stays at 7 and no change is posted.
    void anEmptyLibraryPushesNothingAndKeepsTheVersion()
    {
        int changes = 0;
        QObject context;
        NotificationCenter::shared().observe(
            QStringLiteral("murmela.voiceLibrary.didChange"), &context, [&changes](const QVariantMap &) { ++changes; });
        pass();
        QCOMPARE(pushes().size(), 0);
        QCOMPARE(changes, 0);
        QCOMPARE(LocalDatabase::shared().voiceCloudVersion(), qint64(7));
    }

    void tenUploadsPerPassNewestFirstWithoutTheToken()
    {
        QStringList newestFirst;
        for (int i = 0; i < 15; ++i) {
            // Pads the number to two digits: i = 3 gives rec-03, four minutes old. A higher number
            // means an older recording, so the list is newest first.
            const QString id = QStringLiteral("rec-%1").arg(i, 2, 10, QLatin1Char('0'));
            m_store.insert(withAudio(id, i + 1, "RIFF" + id.toUtf8()));
            newestFirst.append(id);
        }
        // The newest recording of all, but it has a cloud key already. It must neither be uploaded
        // again nor use up one of the ten places.
        VoiceItem known = withAudio(QStringLiteral("known"), 0, "RIFFknown");
        m_store.insert(known);
        VoiceCloudAudioKeys::set(QStringLiteral("known"), QStringLiteral("voice/known"));
        // Uploads depend on this setting; withCloudAudioOffNothingIsUploaded() runs without it.
        UserDefaults::shared().setValue(QLatin1String(SyncService::kCloudAudioKey), true);
        const QString storage = m_service->baseUrl(QStringLiteral("/storage/")).toString();
        m_service->setHandler("POST", QStringLiteral("/v1/voice/*"), [storage](const test::RecordedRequest &request) {
            // The path "/v1/voice/rec-00/audio" starts with a slash, so field 0 is empty, 1 is
            // "v1", 2 is "voice" and 3 is the id.
            const QString id = request.path.section(QLatin1Char('/'), 3, 3);
            return FakeResponse::json(200,
                QJsonObject {{QStringLiteral("upload_url"), storage + id},
                    {QStringLiteral("cloud_key"), QStringLiteral("voice/") + id}});
        });
        m_service->addRoute("PUT", QStringLiteral("/storage/*"), FakeResponse::raw(200, QByteArray()));
        pass();

        const QList<test::RecordedRequest> asked = m_service->requests("POST", QStringLiteral("/v1/voice/*"));
        QStringList askedIds;
        for (const test::RecordedRequest &request : m_service->requests()) {
            if (request.method == "POST")
                askedIds.append(request.path.section(QLatin1Char('/'), 3, 3));
        }
        QCOMPARE(askedIds, newestFirst.mid(0, 10));
        QList<test::RecordedRequest> stored;
        for (const test::RecordedRequest &request : m_service->requests()) {
            // The push of the records is a PUT too, so the path has to be checked as well as the
            // method.
            if (request.method == "PUT" && request.path.startsWith(QLatin1String("/storage/")))
                stored.append(request);
        }
        QCOMPARE(stored.size(), 10);
        for (const test::RecordedRequest &request : stored) {
            // The bearer token belongs to the sync service; the address for the bytes comes from
            // an answer and may be another host, so the token must not go along.
            QVERIFY(request.header("authorization").isEmpty());
            QCOMPARE(request.header("content-type"), QByteArray("audio/wav"));
            QCOMPARE(request.body, "RIFF" + request.path.section(QLatin1Char('/'), 2, 2).toUtf8());
        }
        const test::RecordedRequest firstAsk = [&] {
            for (const test::RecordedRequest &request : m_service->requests())
                if (request.method == "POST")
                    return request;
            return test::RecordedRequest();
        }();
        QCOMPARE(firstAsk.header("authorization"), QByteArray("Bearer tok"));
        QCOMPARE(firstAsk.jsonBody()[QStringLiteral("content_type")].toString(), QStringLiteral("audio/wav"));
        // "RIFF" has 4 bytes and "rec-00" has 6.
        QCOMPARE(firstAsk.jsonBody()[QStringLiteral("content_length")].toInt(), 10);
        QCOMPARE(VoiceCloudAudioKeys::get(newestFirst[0]), std::optional<QString>(QStringLiteral("voice/rec-00")));

        // The other five go with the next pass; the pushed records now name their keys.
        m_service->clearRequests();
        pass();
        askedIds.clear();
        for (const test::RecordedRequest &request : m_service->requests()) {
            if (request.method == "POST")
                askedIds.append(request.path.section(QLatin1Char('/'), 3, 3));
        }
        QCOMPARE(askedIds, newestFirst.mid(10));
        // Index 0 is "known", which is a minute newer, so rec-00 stands at 1.
        QCOMPARE(lastPushed()[1][QStringLiteral("audio_cloud_key")].toString(), QStringLiteral("voice/rec-00"));
        Q_UNUSED(asked)
    }

    void withCloudAudioOffNothingIsUploaded()
    {
        m_store.insert(withAudio(QStringLiteral("rec"), 1, "RIFF"));
        pass();
        // The record itself is still synced; the setting holds back the audio alone.
        QCOMPARE(pushes().size(), 1);
        for (const test::RecordedRequest &request : m_service->requests())
            QVERIFY(request.method != "POST");
    }

    // Each row: the upload address answer, the storage's status; the error (none: the key).
    void uploadOfOneRecording_data()
    {
        QTest::addColumn<int>("askStatus");
        QTest::addColumn<QJsonObject>("askAnswer");
        QTest::addColumn<bool>("plainLoopbackAllowed");
        QTest::addColumn<int>("storageStatus");
        QTest::addColumn<int>("error"); // a UrlError code, 0 for none
        QTest::addColumn<int>("storagePuts");
        // The text of upload_url is not used: the test overwrites it with the service's address.
        // QtTest calls the data function before init(), when there is no service to ask for one.
        const QJsonObject usable {{QStringLiteral("upload_url"), QStringLiteral("STORAGE")},
            {QStringLiteral("cloud_key"), QStringLiteral("voice/a")}};
        QTest::newRow("stored") << 200 << usable << true << 200 << 0 << 1;
        QTest::newRow("a plain http address is refused")
            << 201 << usable << false << 200 << int(UrlError::Code::badServerResponse) << 0;
        QTest::newRow("501") << 501 << QJsonObject() << true << 200 << int(UrlError::Code::resourceUnavailable) << 0;
        // The answer holds an address and a key, but the status decides, so nothing is sent to the
        // storage.
        QTest::newRow("refused") << 403 << usable << true << 200 << int(UrlError::Code::badServerResponse) << 0;
        // An address alone is not enough. The key is checked before the bytes are sent, as the
        // count of 0 storage requests shows.
        QTest::newRow("no cloud key") << 200 << QJsonObject {{QStringLiteral("upload_url"), QStringLiteral("STORAGE")}}
                                      << true << 200 << int(UrlError::Code::badServerResponse) << 0;
        // The one failure that comes after the bytes were sent, and it has an error code of its
        // own.
        QTest::newRow("storage refuses") << 200 << usable << true << 403 << int(UrlError::Code::cannotWriteToFile) << 1;
    }

    void uploadOfOneRecording()
    {
        QFETCH(int, askStatus);
        QFETCH(QJsonObject, askAnswer);
        QFETCH(bool, plainLoopbackAllowed);
        QFETCH(int, storageStatus);
        QFETCH(int, error);
        // Replaces the permission given in init() for this row; cleanup() switches it off again.
        SyncService::allowPlainLoopbackUploads(plainLoopbackAllowed);
        if (askAnswer.contains(QStringLiteral("upload_url")))
            askAnswer.insert(QStringLiteral("upload_url"), m_service->baseUrl(QStringLiteral("/storage/a")).toString());
        // The id contains "?", which would start the query if it were not escaped in the URL. The
        // path would then end at "/v1/voice/x" and miss this route.
        m_service->addRoute("POST", QStringLiteral("/v1/voice/x?y/audio"), FakeResponse::json(askStatus, askAnswer));
        m_service->addRoute("PUT", QStringLiteral("/storage/a"), FakeResponse::raw(storageStatus, QByteArray()));
        std::optional<QString> key;
        int thrown = 0;
        try {
            key = runTask(SyncService::uploadVoiceAudio(
                m_base, QStringLiteral("tok"), QStringLiteral("x?y"), "RIFFdata", QStringLiteral("audio/wav")));
        } catch (const UrlError &failure) {
            thrown = int(failure.urlCode());
        }
        QCOMPARE(thrown, error);
        // The id stays in the path, not the query.
        QCOMPARE(m_service->count("POST", QStringLiteral("/v1/voice/x?y/audio")), 1);
        // QTEST compares with the named column directly, so storagePuts needs no QFETCH above.
        QTEST(m_service->count("PUT", QStringLiteral("/storage/a")), "storagePuts");
        if (!error)
            QCOMPARE(key, std::optional<QString>(QStringLiteral("voice/a")));
    }

    // With no store installed the pass ends before its first request, so not even the list is
    // fetched.
    void withoutAStoreNothingIsAsked()
    {
        VoiceSyncStore::install(nullptr);
        pass();
        QCOMPARE(m_service->requests().size(), 0);
    }
};

// The Q_OBJECT class is defined in this source file, so the moc output has to be included after
// it.
MURMELA_TEST_GUILESS_MAIN(TestVoiceSync)
#include "tst_voicesync.moc"
