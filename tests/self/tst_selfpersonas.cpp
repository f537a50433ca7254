/*
 * Checks how a persona list is loaded from its cache file, edited, imported and exported as files,
 * and pushed to and read from a service. Each test, and each data row, starts with a new temporary
 * home, writer and sync object, so nothing is carried from one to the next. A test may first write
 * cache bytes and then build a store on that path; with no cache the store starts with the
 * built-in persona alone. The last test also runs the store's coroutines against a local fake HTTP
 * service.
 */
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "mind/stores/MindStoreFile.h"
#include "self/personas/SelfPersonaStore.h"
#include "self/state/SelfStateSync.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::test;

namespace {

SelfPersona samplePersona(const QString &id, const QString &name = QStringLiteral("P"))
{
    SelfPersona p;
    p.id = id;
    p.name = name;
    p.bio = QStringLiteral("bio");
    p.systemPrompt = QStringLiteral("prompt");
    p.avatarSymbol = QStringLiteral("star");
    p.voice = PersonaVoice::warm;
    p.temperature = 0.4;
    return p;
}

// The ids count from 1, so with personasJson(7) the sixth element is "p6" and index 3 holds "p4".
QJsonArray personasJson(int count)
{
    QJsonArray list;
    for (int i = 1; i <= count; ++i)
        list.append(json::encode(samplePersona(QStringLiteral("p%1").arg(i))));
    return list;
}

// Serves as the answer to the GET and to a PUT that succeeds. Its single slot, s1 named Cloud,
// differs from every local persona, so a test can tell when the service's list has replaced the
// local one.
const QByteArray kPersonaDoc = R"({"bio":"","roles":[],"goals":[],"values":[],"locale":"en","updated_at":"u",
    "active_slot_id":"s1","slots":[{"id":"s1","name":"Cloud","system_prompt":"sp"}]})";

} // namespace

class TestSelfPersonas : public QObject
{
    Q_OBJECT

private:
    // Stores get raw pointers to the writer and the sync object, so they must not outlive these
    // two. The tests keep their stores as locals, which are gone before the next init() replaces
    // the members.
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<MindStoreWriter> m_writer;
    std::unique_ptr<SelfStateSync> m_sync;

    QString cachePath() const
    {
        return m_home->filePath(QStringLiteral(".local/share/Murmela/self-personas-cache.json"));
    }

    // Replaces the whole cache file, since WriteOnly truncates. The file closes when the function
    // ends, so a store built afterwards finds the full bytes. A QVERIFY that fails here returns
    // from this helper only; the test is marked as failed but its body goes on.
    void writeCache(const QByteArray &bytes)
    {
        // A write still queued for the file would land over this one.
        m_writer->flush();
        QVERIFY(QDir().mkpath(QFileInfo(cachePath()).absolutePath()));
        QFile file(cachePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The flush puts what an earlier store queued on disk first. That lets a second call within
    // one test stand for a restart of the program.
    std::unique_ptr<SelfPersonaStore> makeStore()
    {
        m_writer->flush();
        return std::make_unique<SelfPersonaStore>(cachePath(), m_sync.get(), m_writer.get());
    }

private Q_SLOTS:
    void init()
    {
        // Without this reset, the assignment below would build the new home while an old one still
        // exists and destroy the old one last.
        m_home.reset();
        m_home = std::make_unique<TempHome>();
        m_writer = std::make_unique<MindStoreWriter>();
        m_sync = std::make_unique<SelfStateSync>();
    }

    void cleanup()
    {
        // Queued writes have to land while their folder is still there, so the flush comes before
        // the home goes.
        m_writer->flush();
        m_home.reset();
    }

    void theCacheLoads_data()
    {
        QTest::addColumn<QByteArray>("cache");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("activeID");
        QTest::addColumn<QString>("activePersona");
        QTest::addColumn<bool>("setAside");
        // An undefined active id leaves the key out altogether, which is not the same as writing
        // null.
        auto cache = [](const QJsonArray &list, const QJsonValue &active) {
            QJsonObject object {{u"personas"_qs, list}};
            if (!active.isUndefined())
                object.insert(u"activePersonaID"_qs, active);
            return QJsonDocument(object).toJson();
        };
        const QStringList five {u"p1"_qs, u"p2"_qs, u"p3"_qs, u"p4"_qs, u"p5"_qs};
        // The active id is kept even though p6 itself was cut off. So activePersonaID() can name a
        // persona that is not in the list, and activePersona() then falls back to the first one,
        // p1.
        QTest::newRow("seven keep five, the sixth stays active")
            << cache(personasJson(7), u"p6"_qs) << five << u"p6"_qs << u"p1"_qs << false;
        // A missing key makes the whole file count as corrupt: the store starts from the built-in
        // persona and the file is set aside under another name.
        QTest::newRow("no active id") << cache(personasJson(2), QJsonValue::Undefined) << QStringList {u"default"_qs}
                                      << u"default"_qs << u"default"_qs << true;
        // One unreadable element costs the whole list: p1 is valid here but is not loaded either.
        // toObject() returns a copy, so the changed element has to be stored back.
        QJsonArray badVoice = personasJson(2);
        QJsonObject loud = badVoice[1].toObject();
        loud.insert(u"voice"_qs, u"loud"_qs);
        badVoice[1] = loud;
        QTest::newRow("a bad element") << cache(badVoice, u"p1"_qs) << QStringList {u"default"_qs} << u"default"_qs
                                       << u"default"_qs << true;
        // An empty list is readable, so no file is set aside. The built-in persona still fills the
        // gap, and the stored active id p1 gives way to its id.
        QTest::newRow("empty list") << cache(QJsonArray(), u"p1"_qs) << QStringList {u"default"_qs} << u"default"_qs
                                    << u"default"_qs << false;
    }

    void theCacheLoads()
    {
        QFETCH(QByteArray, cache);
        QFETCH(QStringList, ids);
        QFETCH(QString, activeID);
        QFETCH(QString, activePersona);
        QFETCH(bool, setAside);
        writeCache(cache);
        const auto store = makeStore();
        QStringList loaded;
        for (const SelfPersona &p : store->personas())
            loaded.append(p.id);
        QCOMPARE(loaded, ids);
        QCOMPARE(store->activePersonaID(), activeID);
        QCOMPARE(store->activePersona().id, activePersona);
        const QStringList aside
            = QDir(QFileInfo(cachePath()).absolutePath()).entryList({u"self-personas-cache.json.corrupt-*"_qs});
        QCOMPARE(aside.size(), setAside ? 1 : 0);
    }

    void aSlotBecomesAPersona_data()
    {
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<QString>("bio");
        QTest::addColumn<QString>("symbol");
        // The voice travels as an int, which QTest can store and print as it is.
        QTest::addColumn<int>("voice");
        QTest::addColumn<double>("temperature");
        QTest::addColumn<bool>("isDefault");
        QTest::newRow("only what is required")
            << QByteArray(R"({"id":"s","name":"N","system_prompt":"p"})") << QString() << u"brain.head.profile"_qs
            << int(PersonaVoice::defaultVoice) << 0.7 << false;
        // A slot with an unknown voice gets the default voice and keeps its other values. The
        // cache and the import are stricter and refuse the same word. This row spells out all
        // eight keys of a slot.
        QTest::newRow("an unknown voice")
            << QByteArray(R"({"id":"s","name":"N","system_prompt":"p","voice":"loud","bio":"b","avatar_symbol":"x",
                "temperature":0.3,"is_default":true})")
            << u"b"_qs << u"x"_qs << int(PersonaVoice::defaultVoice) << 0.3 << true;
        QTest::newRow("calm") << QByteArray(R"({"id":"s","name":"N","system_prompt":"p","voice":"calm"})") << QString()
                              << u"brain.head.profile"_qs << int(PersonaVoice::calm) << 0.7 << false;
    }

    void aSlotBecomesAPersona()
    {
        QFETCH(QByteArray, slot);
        QFETCH(QString, bio);
        QFETCH(QString, symbol);
        QFETCH(int, voice);
        QFETCH(double, temperature);
        QFETCH(bool, isDefault);
        const auto decoded = json::decode<SelfClient::PersonaSlot>(QJsonDocument::fromJson(slot).object());
        QVERIFY(decoded);
        const SelfPersona p = SelfPersona::fromSlot(*decoded);
        QCOMPARE(p.bio, bio);
        QCOMPARE(p.avatarSymbol, symbol);
        QCOMPARE(int(p.voice), voice);
        QCOMPARE(p.temperature, temperature);
        QCOMPARE(p.isDefault, isDefault);
        // Back to a slot, every key is there.
        QCOMPARE(json::encode(p.toSlot()).keys().size(), 8);
    }

    void importsGetNewIDs_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("imported");
        const QJsonObject builtIn = json::encode(SelfPersonaStore::defaultPersona());
        QJsonObject hot = builtIn;
        hot.insert(u"temperature"_qs, 3);
        QJsonObject loud = builtIn;
        loud.insert(u"voice"_qs, u"loud"_qs);
        auto file = [](const QJsonValue &version, const QJsonObject &p) {
            QJsonObject document {{u"persona"_qs, p}};
            if (!version.isUndefined())
                document.insert(u"version"_qs, version);
            return QJsonDocument(document).toJson();
        };
        // The version key must be present, but its value need not be 1: 7 is accepted as well. A
        // temperature of 3 is no reason to refuse a file either.
        QTest::newRow("the built-in one") << file(1, builtIn) << true;
        QTest::newRow("version 7, temperature 3") << file(7, hot) << true;
        QTest::newRow("no version") << file(QJsonValue::Undefined, builtIn) << false;
        QTest::newRow("an unknown voice") << file(1, loud) << false;
        QTest::newRow("not JSON") << QByteArray("persona") << false;
    }

    void importsGetNewIDs()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, imported);
        // The same bytes are decoded twice to show that the id is made anew for each import. With
        // equal ids the second upsert below would replace the first persona instead of adding one.
        const auto first = SelfPersonaFile::decodeForImport(file);
        const auto second = SelfPersonaFile::decodeForImport(file);
        QCOMPARE(first.has_value(), imported);
        if (!imported)
            return;
        QVERIFY(first->id != second->id);
        QVERIFY(first->id != u"default"_qs);
        QVERIFY(!first->isDefault);
        // With the id made equal, the comparison covers all the other fields.
        SelfPersona same = *second;
        same.id = first->id;
        QCOMPARE(same, *first);
        const auto store = makeStore();
        QVERIFY(store->upsert(*first));
        QVERIFY(store->upsert(*second));
        // Three are the built-in persona and the two imports. A newly added persona becomes the
        // active one, so the second import ends up selected.
        QCOMPARE(store->personas().size(), 3);
        QCOMPARE(store->activePersonaID(), second->id);
    }

    void aSixthIsDropped()
    {
        writeCache(
            QJsonDocument(QJsonObject {{u"personas"_qs, personasJson(5)}, {u"activePersonaID"_qs, u"p2"_qs}}).toJson());
        const auto store = makeStore();
        // Five is the limit, so a new id is refused and both the list and the selection stay as
        // they were.
        QVERIFY(!store->upsert(samplePersona(u"p6"_qs)));
        QCOMPARE(store->personas().size(), 5);
        QCOMPARE(store->activePersonaID(), u"p2"_qs);
        // An existing one changes in place; the active one stays.
        QVERIFY(store->upsert(samplePersona(u"p4"_qs, u"Renamed"_qs)));
        QCOMPARE(store->personas().at(3).name, u"Renamed"_qs);
        QCOMPARE(store->activePersonaID(), u"p2"_qs);
    }

    void removingKeepsOne()
    {
        const auto store = makeStore();
        // The last persona can't be removed; a store without a cache holds just this one.
        QVERIFY(!store->remove(u"default"_qs));
        QVERIFY(store->upsert(samplePersona(u"a"_qs)));
        QVERIFY(store->upsert(samplePersona(u"a"_qs)));
        QCOMPARE(store->activePersonaID(), u"a"_qs);
        // Removing the active persona moves the selection to one that is left.
        QVERIFY(store->remove(u"a"_qs));
        QCOMPARE(store->activePersonaID(), u"default"_qs);
        // Slots that share one id would leave none.
        writeCache(QJsonDocument(
            QJsonObject {{u"personas"_qs,
                             QJsonArray {json::encode(samplePersona(u"x"_qs)), json::encode(samplePersona(u"x"_qs))}},
                {u"activePersonaID"_qs, u"x"_qs}})
                       .toJson());
        const auto twins = makeStore();
        QVERIFY(!twins->remove(u"x"_qs));
        QCOMPARE(twins->personas().size(), 2);
    }

    void selectingRecordsTheActivation()
    {
        const auto store = makeStore();
        store->selectPersona(u"nobody"_qs);
        QCOMPARE(m_sync->pendingCount(), 0);
        // Selecting the persona that is already active still queues an entry, so two calls give
        // two. An unknown id queues none.
        store->selectPersona(u"default"_qs);
        store->selectPersona(u"default"_qs);
        QCOMPARE(m_sync->pendingCount(), 2);
        QCOMPARE(m_sync->pending().first().type, u"personaActivate"_qs);
        QCOMPARE(m_sync->pending().first().device_id, std::optional<QString>(m_sync->deviceID()));
    }

    void exportNamesStayInTheirFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("leaf");
        QTest::newRow("spaces") << u"My Evening Coach"_qs << u"My-Evening-Coach.murmela-persona.json"_qs;
        // Separators and leading dots are dropped, so the name can't lead out of the export
        // folder. A name with nothing left, such as "..", becomes "persona".
        QTest::newRow("up and out") << u"../../.bashrc"_qs << u"bashrc.murmela-persona.json"_qs;
        QTest::newRow("only dots") << u".."_qs << u"persona.murmela-persona.json"_qs;
    }

    void exportNamesStayInTheirFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, leaf);
        SelfPersona p = samplePersona(u"e"_qs, name);
        const std::optional<QString> path = SelfPersonaFile::writeExport(p);
        QVERIFY(path);
        QCOMPARE(QFileInfo(*path).fileName(), leaf);
        QVERIFY(!QFileInfo(*path).absolutePath().startsWith(m_home->path()));
        // Qt keeps one hex digit of permission bits per class, with group and others in the lowest
        // two. The mask 0x0077 picks those, so the folder must be closed to everyone but its
        // owner.
        QCOMPARE(QFileInfo(QFileInfo(*path).absolutePath()).permissions() & 0x0077, QFileDevice::Permissions());
        QFile file(*path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject document = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(document.value(u"version"_qs).toInt(), 1);
        QCOMPARE(document.value(u"persona"_qs).toObject().keys().size(), 8);
        // Only the file name is cleaned; the persona's own name comes back unchanged,
        // "../../.bashrc" included.
        QCOMPARE(SelfPersonaFile::readImport(*path)->name, name);
    }

    void aFailedPushSurvivesTheNextSync()
    {
        FakeService fake;
        QVERIFY(fake.start());
        const QString base = fake.baseUrl(QStringLiteral("/v1")).toString();
        int putStatus = 503;
        // The handler holds putStatus by reference, so changing the variable later turns the
        // service from failing to working without a new handler.
        fake.setHandler("PUT", QStringLiteral("/v1/self/persona"), [&putStatus](const RecordedRequest &) {
            return FakeResponse::raw(putStatus, putStatus == 200 ? kPersonaDoc : "down", "application/json");
        });
        fake.addRoute(
            "GET", QStringLiteral("/v1/self/persona"), FakeResponse::raw(200, kPersonaDoc, "application/json"));
        auto store = makeStore();
        QVERIFY(store->upsert(samplePersona(u"mine"_qs, u"Mine"_qs)));
        QVERIFY_THROWS_EXCEPTION(std::exception, runTask(store->saveToCloud(base, u"tok"_qs)));
        QVERIFY(store->dirty());
        // Still dirty after a restart; a sync whose push fails again reads nothing.
        store = makeStore();
        QVERIFY(store->dirty());
        // Unlike saveToCloud, a sync whose push fails doesn't throw; the failure is kept in
        // lastError(). Reading the service's list now would overwrite the unsent persona, so no
        // GET may go out.
        runTask(store->syncFromCloud(base, u"tok"_qs));
        QCOMPARE(fake.count("GET", QStringLiteral("/v1/self/persona")), 0);
        QCOMPARE(store->personas().last().id, u"mine"_qs);
        QVERIFY(store->lastError().has_value());
        // With the service back the list goes out first, then the service's list is read.
        putStatus = 200;
        runTask(store->syncFromCloud(base, u"tok"_qs));
        const auto puts = fake.requests("PUT", QStringLiteral("/v1/self/persona"));
        // The three are the failed save, the failed sync and the sync that succeeded.
        QCOMPARE(puts.size(), 3);
        const QJsonObject body = puts.last().jsonBody();
        // QJsonObject returns its keys sorted, so this compares the exact set: the push sends no
        // bio, roles or other profile fields.
        QCOMPARE(body.keys(), (QStringList {u"active_slot_id"_qs, u"slots"_qs}));
        QCOMPARE(body.value(u"slots"_qs).toArray().last().toObject().value(u"id"_qs).toString(), u"mine"_qs);
        QCOMPARE(fake.count("GET", QStringLiteral("/v1/self/persona")), 1);
        QVERIFY(!store->dirty());
        QCOMPARE(store->personas().first().name, u"Cloud"_qs);
        QCOMPARE(store->activePersonaID(), u"s1"_qs);
        QVERIFY(!store->lastError().has_value());
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included below
// it.
MURMELA_TEST_GUILESS_MAIN(TestSelfPersonas)
#include "tst_selfpersonas.moc"
