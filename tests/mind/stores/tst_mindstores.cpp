/*
 * Runs the local file stores against real files in a temporary home and checks what they accept,
 * what they write and what a second instance reads back. The stores hand their writes to one
 * shared MindStoreWriter, so a test calls flush() before it looks at the disk or opens a second
 * store on the same path; what that second store returns then comes from the file and not from
 * memory. init() and cleanup() give each table row its own home and writer, so no file carries
 * over from one row to the next. Damaged files are written directly with writeFile(), past the
 * stores.
 */
#include <QtTest>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "mind/stores/MindLocalStores.h"
#include "mind/stores/MindOfflineCache.h"
#include "mind/stores/MindOutbox.h"
#include "mind/stores/MindStoreFile.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

// The ids are built from the notebook and an index, as in n1-s0, n1-s1, so sources of different
// notebooks never share one. A count of 0 gives an empty list, which the eviction table uses for a
// notebook without sources.
QList<MindClient::Source> sources(const QString &notebook, int count)
{
    QList<MindClient::Source> list;
    for (int i = 0; i < count; ++i) {
        MindClient::Source s;
        s.id = notebook + QStringLiteral("-s") + QString::number(i);
        s.notebook_id = notebook;
        s.type = QStringLiteral("text");
        s.title = QStringLiteral("Source");
        s.status = QStringLiteral("ready");
        list.append(s);
    }
    return list;
}

// Keeps the order in which snapshots() lists the notebooks. QCOMPARE on string lists is
// order-sensitive, so the tests fix that order as well as the set.
QStringList cachedIDs(MindOfflineCache &cache)
{
    QStringList ids;
    for (const auto &snapshot : cache.snapshots())
        ids.append(snapshot.notebookID);
    return ids;
}

// Has to return void, because a failing QVERIFY leaves the function with a bare return. QFile
// creates the file but not its folder, so the folder must exist already; the bytes are on disk on
// return, as the QFile closes when it goes out of scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened gives the same empty result as an empty file, so a test that cares
// about the difference asks QFile::exists() first.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Leaves kind and attempts at the defaults of the struct. The refusal test depends on this: its
// entry "b" has to start at 0 attempts.
MindOutboxEntry entry(const QString &id)
{
    MindOutboxEntry e;
    e.id = id;
    e.text = QStringLiteral("captured words");
    e.createdAt = QStringLiteral("2026-12-19T10:00:00Z");
    return e;
}

} // namespace

class TestMindStores : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<MindStoreWriter> m_writer;

    // Dereferences m_home, so it can be used only between init() and cleanup().
    QString path(const QString &name) const { return m_home->filePath(QStringLiteral(".murmela/") + name); }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TempHome>();
        m_writer = std::make_unique<MindStoreWriter>();
        // writeFile() opens files in this folder before any store has had a reason to create it.
        QDir().mkpath(m_home->filePath(QStringLiteral(".murmela")));
    }

    void cleanup()
    {
        // The writer goes first, so the folder its files lie in is still there while it is
        // destroyed.
        m_writer.reset();
        m_home.reset();
    }

    void offlineCacheEvictsOldestBeyondFiftySources_data()
    {
        QTest::addColumn<QList<int>>("counts"); // sources of the notebooks n0, n1, … saved in turn
        QTest::addColumn<QStringList>("kept");
        // 20 + 30 = 50 sources: the bound itself still fits, so both notebooks stay.
        QTest::newRow("exactly 50") << QList<int> {20, 30} << QStringList {u"n0"_s, u"n1"_s};
        // 21 + 30 = 51: one too many, and the whole of n0 goes, not just a single source of it.
        QTest::newRow("51 evicts the oldest") << QList<int> {21, 30} << QStringList {u"n1"_s};
        // Saving n2 brings the total to 60. Dropping n0 frees nothing, so eviction goes on to n1
        // and stops at 30.
        QTest::newRow("an empty older one goes on the way") << QList<int> {0, 30, 30} << QStringList {u"n2"_s};
        // Over the bound alone, a notebook is not kept, and the others stay.
        QTest::newRow("51 in one notebook") << QList<int> {5, 51} << QStringList {u"n0"_s};
    }

    void offlineCacheEvictsOldestBeyondFiftySources()
    {
        QFETCH(QList<int>, counts);
        QFETCH(QStringList, kept);
        MindOfflineCache cache(path(u"mind_offline_cache.json"_s), m_writer.get());
        QDateTime clock = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
        // Moves on by a second at each call, so saves made within the same real millisecond still
        // have a clear oldest. The starting time itself plays no part in the result.
        cache.setClock([&] { return clock = clock.addSecs(1); });
        for (int i = 0; i < counts.size(); ++i)
            cache.save(u"n"_s + QString::number(i), sources(u"n"_s + QString::number(i), counts[i]), {});
        QCOMPARE(cachedIDs(cache), kept);

        m_writer->flush();
        MindOfflineCache reread(path(u"mind_offline_cache.json"_s), m_writer.get());
        QCOMPARE(cachedIDs(reread), kept);
        // In Qt's permission flags 0x0070 is the group and 0x0007 everybody else, so the file must
        // give neither of them any access.
        QCOMPARE(QFile(path(u"mind_offline_cache.json"_s)).permissions() & 0x0077, QFileDevice::Permissions());
    }

    void offlineCacheKeepsTheLastLockState()
    {
        MindOfflineCache cache(path(u"mind_offline_cache.json"_s), m_writer.get());
        // No value means the lock state was never learned, which callers must be able to tell from
        // a known "not locked".
        QCOMPARE(cache.lastKnownLocked(u"n1"_s), std::nullopt);
        // Set before the notebook has a snapshot. The save that follows brings sources but no lock
        // state, and must not wipe the one already held.
        cache.setLastKnownLocked(u"n1"_s, true);
        cache.save(u"n1"_s, sources(u"n1"_s, 2), {});
        m_writer->flush();
        MindOfflineCache reread(path(u"mind_offline_cache.json"_s), m_writer.get());
        QCOMPARE(reread.lastKnownLocked(u"n1"_s), std::optional(true));
        QCOMPARE(reread.load(u"n1"_s)->sources.size(), 2);
    }

    void outboxReadsEntryByEntry_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<bool>("keptAside");
        // Has neither kind nor attempts, so the test can check that both are filled in on reading.
        const QByteArray good = R"({"id":"a","text":"t","createdAt":"2026-12-19T10:00:00Z"})";
        // An explicit null for attempts counts as absent and reads as 0; it does not spoil the
        // entry.
        const QByteArray other = R"({"id":"c","text":"u","createdAt":"2026-12-19T10:00:00Z","attempts":null})";
        QTest::newRow("defaults") << QByteArray("[" + good + "]") << QStringList {u"a"_s} << false;
        // The bad entry stands in the middle: "c" behind it must still be read, so reading skips
        // an entry and does not stop there.
        QTest::newRow("one entry without createdAt")
            << QByteArray("[" + good + R"(,{"id":"b","text":"t"},)" + other + "]") << QStringList {u"a"_s, u"c"_s}
            << true;
        QTest::newRow("an entry of the wrong type")
            << QByteArray("[" + good + R"(,{"id":5,"text":"t","createdAt":"x"}])") << QStringList {u"a"_s} << true;
        QTest::newRow("root is an object") << QByteArray(R"({"id":"a"})") << QStringList {} << true;
        QTest::newRow("not JSON") << QByteArray("[{\"id\":") << QStringList {} << true;
        // The text as a whole is not valid JSON, yet the complete entry before the cut is
        // recovered.
        QTest::newRow("cut short after an entry")
            << QByteArray("[" + good + R"(, {"id":"b","te)") << QStringList {u"a"_s} << true;
    }

    void outboxReadsEntryByEntry()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, ids);
        QFETCH(bool, keptAside);
        const QString outboxPath = path(u"mind_outbox.json"_s);
        writeFile(outboxPath, file);
        MindOutbox outbox(outboxPath, m_writer.get());
        QStringList read;
        for (const MindOutboxEntry &e : outbox.load()) {
            read.append(e.id);
            QCOMPARE(e.kind, u"save_to_mind"_s);
            QCOMPARE(e.attempts, 0);
        }
        QCOMPARE(read, ids);

        // The first write after a damaged load is the risky moment, since it replaces the file. By
        // then the original bytes must lie beside it under ".unreadable", unchanged; a file that
        // was read in full gets no such copy.
        outbox.append(entry(u"new"_s));
        m_writer->flush();
        QCOMPARE(QFile::exists(outboxPath + u".unreadable"_s), keptAside);
        if (keptAside)
            QCOMPARE(readFile(outboxPath + u".unreadable"_s), file);
        const QJsonArray written = QJsonDocument::fromJson(readFile(outboxPath)).array();
        // The entries that could be read are written back together with the new one: a and c plus
        // "new" make 3. Where nothing was readable, the new entry stands alone and is the first
        // one checked below.
        QCOMPARE(written.size(), ids.size() + 1);
        QCOMPARE(written.first().toObject().value(u"kind"_s).toString(), u"save_to_mind"_s);
        QVERIFY(written.first().toObject().contains(u"attempts"_s));
    }

    void outboxKeepsAnEntryFailedAtItsEighthRefusal()
    {
        MindOutbox outbox(path(u"mind_outbox.json"_s), m_writer.get());
        QSignalSpy changes(&outbox, &MindOutbox::changed);
        MindOutboxEntry first = entry(u"a"_s);
        // Starts close to the limit: the first refusal makes 7, which does not yet count as
        // failed.
        first.attempts = 6;
        outbox.append(first);
        outbox.append(entry(u"b"_s));
        outbox.recordFailure(u"a"_s, u"HTTP 400"_s);
        QCOMPARE(outbox.load().first().attempts, 7);
        QCOMPARE(outbox.load().first().lastError, std::optional(u"HTTP 400"_s));
        QVERIFY(!MindOutbox::hasFailed(outbox.load().first()));
        outbox.recordFailure(u"a"_s, u"HTTP 400"_s);
        outbox.recordFailure(u"a"_s, u"HTTP 400"_s);
        // Past the limit the entry stays in the outbox with its text; it is only marked as failed.
        QCOMPARE(outbox.count(), 2);
        QCOMPARE(outbox.load().first().attempts, MindOutbox::kMaxAttempts);
        QVERIFY(MindOutbox::hasFailed(outbox.load().first()));
        // With false as the last argument the error is noted but not counted, so such failures
        // never bring an entry closer to the limit.
        outbox.recordFailure(u"b"_s, u"HTTP 503"_s, false);
        QCOMPARE(outbox.load().last().attempts, 0);
        QCOMPARE(outbox.load().last().lastError, std::optional(u"HTTP 503"_s));
        const int before = int(changes.size());
        // An unknown id changes nothing and emits nothing, whereas remove() below emits changed()
        // even when there was nothing to remove.
        outbox.recordFailure(u"gone"_s, u"x"_s);
        QCOMPARE(changes.size(), before);
        outbox.remove(u"gone"_s);
        QCOMPARE(changes.size(), before + 1);
    }

    void listCacheShowsOnlyItsScope_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("scope");
        // A list from another scope or without savedAt gives no list at all, which -1 keeps apart
        // from a list with 0 notebooks.
        QTest::addColumn<int>("shown"); // -1: nothing
        const QByteArray notebooks = R"([{"id":"n1","title":"A","created_at":"t","updated_at":"t"}])";
        QTest::newRow("same scope") << QByteArray(R"({"scope":"personal","savedAt":1,"notebooks":)" + notebooks + "}")
                                    << u"personal"_s << 1;
        QTest::newRow("team file, personal window")
            << QByteArray(R"({"scope":"team","savedAt":1,"notebooks":)" + notebooks + "}") << u"personal"_s << -1;
        QTest::newRow("no savedAt") << QByteArray(R"({"scope":"personal","notebooks":)" + notebooks + "}")
                                    << u"personal"_s << -1;
    }

    void listCacheShowsOnlyItsScope()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, scope);
        QFETCH(int, shown);
        writeFile(path(u"mind_cache.json"_s), file);
        MindCache cache(path(u"mind_cache.json"_s), m_writer.get());
        const auto list = cache.load(scope);
        QCOMPARE(list ? int(list->size()) : -1, shown);
    }

    void idsNameOneFileInTheFolder_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << u"src_1"_s << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("dot") << u"."_s << false;
        QTest::newRow("dot dot") << u".."_s << false;
        QTest::newRow("slash") << u"../../.ssh/id"_s << false;
        // The literal operator knows its length, so the string really holds three characters and
        // does not end at the NUL.
        QTest::newRow("NUL") << QString(u"a\0b"_s) << false;
        // x takes one byte in UTF-8, so here the number of characters is also the number of bytes.
        QTest::newRow("250 bytes") << QString(250, u'x') << true;
        QTest::newRow("251 bytes") << QString(251, u'x') << false;
    }

    void idsNameOneFileInTheFolder()
    {
        QFETCH(QString, id);
        QFETCH(bool, accepted);
        // The name check and both stores must agree on each id: a refused one makes save() and
        // writePack() return false.
        QCOMPARE(mindStoreFileName(id).has_value(), accepted);
        MindSourceSnapshotStore snapshots(path(u"mind-source-snapshots"_s), m_writer.get());
        QCOMPARE(snapshots.save(id, u"body"_s), accepted);
        MindOfflinePackStore packs(path(u"mind_offline_packs"_s), m_writer.get());
        MindOfflinePack::Response pack;
        pack.notebook_id = id;
        QCOMPARE(packs.writePack(pack), accepted);
        m_writer->flush();
        QCOMPARE(packs.hasPack(id), accepted);
        // Lists only files lying directly in the home, hidden ones included. The stores' own
        // folder is a directory and so does not show up.
        const QStringList outside = QDir(m_home->path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(u',')));
    }

    void sourceSnapshotComesBackUnchanged()
    {
        const QString body = u"line one\n\"quoted\" — Привет"_s;
        {
            MindSourceSnapshotStore store(path(u"mind-source-snapshots"_s), m_writer.get());
            store.save(u"s1"_s, u"first"_s);
            store.save(u"s1"_s, body);
        }
        // The store is already destroyed here. Its pending write belongs to the writer and must
        // still reach the disk, with the second body and not the first.
        m_writer->flush();
        MindSourceSnapshotStore reread(path(u"mind-source-snapshots"_s), m_writer.get());
        QCOMPARE(reread.load(u"s1"_s)->body, body);
        QCOMPARE(reread.load(u"s2"_s), std::nullopt);
    }

    void packAppliesToTheOfflineCache()
    {
        MindOfflinePack::Response pack;
        pack.notebook_id = u"n1"_s;
        pack.generated_at = u"2026-12-19T10:00:00Z"_s;
        // An empty chunk list is a known count of 0, while a missing list leaves the count
        // unknown; the two must not be merged.
        MindOfflinePack::PackSource withSummary {
            u"a"_s, u"A"_s, u"text"_s, u"ready"_s, u"short"_s, QList<MindOfflinePack::ChunkLite> {}};
        MindOfflinePack::PackSource bare {u"b"_s, u"B"_s, u"text"_s, u"ready"_s, u""_s, std::nullopt};
        pack.sources = {withSummary, bare};
        MindOfflineCache cache(path(u"mind_offline_cache.json"_s), m_writer.get());
        // Puts a chat message in place first, to show that applying a pack replaces the whole
        // snapshot and does not merge into it.
        cache.save(u"n1"_s, {}, {MindClient::ChatMessage {u"m"_s, u"user"_s, u"hi"_s, std::nullopt, u"t"_s}});
        MindOfflinePackStore::applyToOfflineCache(pack, cache);
        const auto snapshot = cache.load(u"n1"_s);
        QCOMPARE(snapshot->chat.size(), 0);
        QCOMPARE(snapshot->sources.at(0).chunk_count, std::optional<qint64>(0));
        QVERIFY(snapshot->sources.at(0).meta->contains(u"summary"_s));
        QCOMPARE(snapshot->sources.at(1).chunk_count, std::nullopt);
        // An empty summary adds no meta at all, not a meta object with an empty text in it.
        QCOMPARE(snapshot->sources.at(1).meta, std::nullopt);
        // A pack source carries no creation time of its own, so the pack's generated_at stands in.
        QCOMPARE(snapshot->sources.at(1).created_at, pack.generated_at);
    }
};

// Q_OBJECT is used in a .cpp here, so the .moc file has to be included after the class; without it
// linking fails for want of the meta-object.
MURMELA_TEST_GUILESS_MAIN(TestMindStores)
#include "tst_mindstores.moc"
