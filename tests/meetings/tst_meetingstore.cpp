/*
 * Tests what meetings leave on disk: the joined WAV files, the index of sessions and the outbox of
 * pending uploads. The tests write through the stores, or place raw bytes in their files, and then
 * compare what load() returns with what the file holds. The stores meet in the audio folder, where
 * the index looks for recordings that it does not list and for the markers files beside them.
 * init() gives each test function and data row a new temporary home, so the files of one case
 * cannot reach another.
 */
#include <QtTest>

#include <QDir>
#include <QFile>

#include "base/SettingsFiles.h"
#include "dictation/audio/AudioRecorder.h"
#include "meetings/store/MeetingAudioStore.h"
#include "meetings/store/MeetingSessionIndex.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;

namespace {

// Title and relpath are derived from the id, so "m3" belongs to "m3.wav". Duration and markers
// keep their defaults, and a test that needs them sets them itself.
LocalMeetingSession session(const QString &id, const QString &createdAt)
{
    LocalMeetingSession s;
    s.id = id;
    s.title = id;
    s.createdAt = createdAt;
    s.relpath = id + QStringLiteral(".wav");
    s.uploadStatus = QStringLiteral("local");
    s.source = QStringLiteral("mic");
    return s;
}

// A WAV as the recorder writes it: `samples` bytes of PCM after the header.
QString writeWav(const QString &path, const QByteArray &pcm, bool patchedHeader = true)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // With patchedHeader false the header claims zero bytes of sound although samples follow, like
    // a recording whose header was not filled in at the end.
    file.write(AudioRecorder::wavHeader(patchedHeader ? quint32(pcm.size()) : 0));
    file.write(pcm);
    return path;
}

// A file that cannot be opened reads as empty, so comparisons with expected content fail instead
// of stopping the run.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

class TestMeetingStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_home.reset(); // the old home puts the environment back as it goes
        // Assignment alone would build the new home first and destroy the old one afterwards, and
        // the old one's restored environment would then replace the new one's. The reset above
        // prevents that.
        m_home = std::make_unique<test::TempHome>();
    }

    // Segments become one WAV: one header for all the samples, in recording order, hashed as written.
    void segmentsJoinIntoOneWav()
    {
        const QString first = writeWav(m_home->filePath(QStringLiteral("a.wav")), QByteArray(32000, 'a'));
        // The second segment has the unfilled header, so its 16000 bytes can be counted only from
        // the data that is really there.
        const QString second = writeWav(m_home->filePath(QStringLiteral("b.wav")), QByteArray(16000, 'b'), false);
        const MeetingAudioStore::Ingested made
            = MeetingAudioStore::ingestSegments({first, second}, QStringLiteral("s1"));
        QCOMPARE(made.relpath, QStringLiteral("s1.wav"));
        // 32 bytes make one millisecond: 32000 + 16000 = 48000 bytes, and 48000 / 32 = 1500.
        QCOMPARE(made.durationMS, 1500);
        const QString joined = QDir(MeetingAudioStore::directory()).filePath(made.relpath);
        const QByteArray bytes = readAll(joined);
        // Compares the whole file, which shows that the segments' own headers were dropped and
        // that a single new header states 48000 bytes.
        QCOMPARE(bytes, AudioRecorder::wavHeader(48000) + QByteArray(32000, 'a') + QByteArray(16000, 'b'));
        // The hash covers the header as well as the samples, so it matches the file as it lies on
        // disk.
        QCOMPARE(made.sha256, QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
        QCOMPARE(MeetingAudioStore::durationMilliseconds(joined), 1500);
        // Neither the group nor others may read a recording.
        QCOMPARE(QFile::permissions(joined) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

        // Again for the same id: replaced, with the new file's hash.
        const MeetingAudioStore::Ingested again = MeetingAudioStore::ingestSegments({second}, QStringLiteral("s1"));
        QVERIFY(again.sha256 != made.sha256);
        // 44 bytes of header plus the samples of the one segment: nothing of the longer earlier
        // file remains.
        QCOMPARE(readAll(joined).size(), 44 + 16000);
    }

    void durationOfFilesThatAreNoWav_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("zero length") << QByteArray();
        QTest::newRow("headerless") << QByteArray(1000, 'x');
        // A valid header without samples has length 0 too, but it starts with "RIFF" and so is
        // left out of the joining check below.
        QTest::newRow("header only") << AudioRecorder::wavHeader(0);
    }
    void durationOfFilesThatAreNoWav()
    {
        QFETCH(QByteArray, bytes);
        const QString path = m_home->filePath(QStringLiteral("x.wav"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QCOMPARE(MeetingAudioStore::durationMilliseconds(path), 0);
        // Not a recording: nothing is joined from it.
        if (!bytes.startsWith("RIFF"))
            QVERIFY_THROWS_EXCEPTION(Error, MeetingAudioStore::ingestSegments({path}, QStringLiteral("s2")));
    }

    // Separates two orders: the one in the file, which upsert maintains, and the one load()
    // returns, which goes by date.
    void upsertKeepsPositionAndPutsNewOnesFirst()
    {
        MeetingSessionIndex::save({session(QStringLiteral("b"), QStringLiteral("2026-01-02")),
            session(QStringLiteral("a"), QStringLiteral("2026-01-01"))});
        LocalMeetingSession moved = session(QStringLiteral("a"), QStringLiteral("2026-01-09"));
        moved.uploadStatus = QStringLiteral("uploaded");
        // Reads the ids straight from the file, because load() would sort them and hide the
        // position being tested.
        const auto order = [] {
            QStringList ids;
            const QJsonArray file = json::parseArray(readAll(MeetingSessionIndex::path())).value_or(QJsonArray {});
            for (const QJsonValue &v : file)
                ids.append(v.toObject().value(QStringLiteral("id")).toString());
            return ids;
        };
        QVERIFY(MeetingSessionIndex::upsert(moved));
        // The updated "a" now has the newest date, yet it stays in second place in the file.
        QCOMPARE(order(), (QStringList {QStringLiteral("b"), QStringLiteral("a")}));
        // "c" has the oldest date and still goes to the front of the file, so being new decides
        // the place, not the date.
        QVERIFY(MeetingSessionIndex::upsert(session(QStringLiteral("c"), QStringLiteral("2026-01-00"))));
        QCOMPARE(order().first(), QStringLiteral("c"));
        // load() sorts newest first.
        QCOMPARE(MeetingSessionIndex::load().first().uploadStatus, QStringLiteral("uploaded"));
    }

    void recordsWithoutOptionalKeysRead_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("count");
        // The fields common to all rows, without braces, so that each row can add its own keys and
        // close the object.
        const QByteArray base
            = R"("id":"a","title":"t","createdAt":"x","durationMS":1,"relpath":"a.wav","uploadStatus":"local")";
        QTest::newRow("no hash, no server id") << ("[{" + base + R"(,"markers":[],"source":"mic"}])") << 1;
        // Markers and source are required, and an entry without either is dropped. No WAV exists
        // in this home, so nothing is listed in its place and the count is 0.
        QTest::newRow("no markers") << ("[{" + base + R"(,"source":"mic"}])") << 0;
        QTest::newRow("no source") << ("[{" + base + R"(,"markers":[]}])") << 0;
    }
    void recordsWithoutOptionalKeysRead()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, count);
        QVERIFY(SettingsFiles::writePrivate(MeetingSessionIndex::path(), json));
        const QList<LocalMeetingSession> sessions = MeetingSessionIndex::load();
        QCOMPARE(sessions.size(), count);
        // The guard is needed because first() may not be called on an empty list.
        if (count)
            QVERIFY(!sessions.first().sha256 && !sessions.first().serverMeetingId);
    }

    // A file that does not decode is kept aside before the next write, with every byte.
    void undecodableFilesAreKeptAside()
    {
        // Cut inside the first entry, so there is no whole entry to carry over and both files end
        // up holding just the new one.
        const QByteArray damaged = R"([{"id":"a","title":)";
        QVERIFY(SettingsFiles::writePrivate(MeetingSessionIndex::path(), damaged));
        QVERIFY(SettingsFiles::writePrivate(MeetingOutbox::path(), damaged));
        QVERIFY(MeetingSessionIndex::upsert(session(QStringLiteral("n"), QStringLiteral("2026"))));
        QVERIFY(!MeetingOutbox::enqueue(QStringLiteral("/x.wav"), {}, {}).isEmpty());
        QCOMPARE(readAll(MeetingSessionIndex::path() + QStringLiteral(".unreadable")), damaged);
        QCOMPARE(readAll(MeetingOutbox::path() + QStringLiteral(".unreadable")), damaged);
        QCOMPARE(MeetingSessionIndex::load().size(), 1);
        QCOMPARE(MeetingOutbox::load().size(), 1);
    }

    // An index cut inside its third entry hides nothing: the whole entries are read, every WAV no
    // entry names is listed again as recovered (with its length and its markers), the damaged
    // file is kept aside, and the repair is there to be told.
    void aDamagedIndexKeepsEveryRecording()
    {
        const QDir folder(MeetingAudioStore::directory());
        QList<LocalMeetingSession> sessions;
        for (int i = 0; i < 5; ++i) {
            // The dates run backwards, from 2026-01-05 for m0 to 2026-01-01 for m4, so sorting
            // newest first gives the order in which they are saved.
            LocalMeetingSession s
                = session(QStringLiteral("m%1").arg(i), QStringLiteral("2026-01-0%1T09:00:00Z").arg(5 - i));
            // Quotes and braces inside a title must not mislead the search for where an entry
            // ends.
            s.title = QStringLiteral("Meeting \"%1\" {draft}").arg(i);
            s.durationMS = 250 * (i + 1);
            // The length of the file matches durationMS at 32 bytes per millisecond, for example
            // 250 ms and 8000 bytes for m0. Each duration is different, so a recovered value
            // cannot belong to another recording.
            writeWav(folder.filePath(s.relpath), QByteArray(int(s.durationMS) * 32, 's'));
            sessions.append(s);
        }
        const QList<MeetingHighlightMarker> markers {
            {QStringLiteral("k"), 100, QStringLiteral("budget"), QStringLiteral("2026-01-01T09:00:00Z")}};
        // The markers go only into the file beside the WAV, not into the session, so finding them
        // on m3 later proves that they were read from there.
        QVERIFY(MeetingSessionIndex::writeMarkersSidecar(QStringLiteral("m3"), markers));
        QVERIFY(MeetingSessionIndex::save(sessions));
        const QByteArray whole = readAll(MeetingSessionIndex::path());
        // Finds the entry after m1. The search relies on keys being written in alphabetical order
        // without spaces, which puts "createdAt" first in each object.
        const qsizetype third = whole.indexOf(R"({"createdAt")", whole.indexOf(R"("id":"m1")"));
        QVERIFY(third > 0);
        // Thirty bytes into the third entry: m0 and m1 stay whole, m2 is cut, and m3 and m4 are
        // gone from the index.
        const QByteArray damaged = whole.left(third + 30);
        QVERIFY(SettingsFiles::writePrivate(MeetingSessionIndex::path(), damaged));

        const QList<LocalMeetingSession> loaded = MeetingSessionIndex::load();
        QCOMPARE(loaded.size(), 5);
        for (const LocalMeetingSession &s : loaded) {
            // The number comes from the id, which also works for recovered sessions because their
            // id follows the name of the WAV.
            const int i = s.id.mid(1).toInt();
            QCOMPARE(s.relpath, sessions.at(i).relpath);
            QCOMPARE(s.durationMS, sessions.at(i).durationMS);
            if (i < 2) {
                // Entries that were still whole come back equal in all compared fields, including
                // the title; the others are rebuilt from their files.
                QCOMPARE(s, sessions.at(i));
            } else {
                QCOMPARE(s.recovered, std::optional(true));
                QCOMPARE(s.markers, i == 3 ? markers : QList<MeetingHighlightMarker> {});
            }
        }
        QCOMPARE(readAll(MeetingSessionIndex::path() + QStringLiteral(".unreadable")), damaged);
        const std::optional<MeetingSessionIndex::Repair> repair = MeetingSessionIndex::takeRepair();
        QVERIFY(repair);
        // m0 and m1 were kept from the index; m2, m3 and m4 were found again through their WAVs.
        QCOMPARE(repair->kept, 2);
        QCOMPARE(repair->found, 3);
        QCOMPARE(repair->keptAs, MeetingSessionIndex::path() + QStringLiteral(".unreadable"));
        // Written again whole: the next read finds nothing to repair and the same list.
        QCOMPARE(MeetingSessionIndex::load(), loaded);
        // The first takeRepair() handed the report over, and a clean load does not create another,
        // so it is told once.
        QVERIFY(!MeetingSessionIndex::takeRepair());
    }

    // A damaged outbox keeps its whole entries, so a retry still goes on with their meetings.
    void aDamagedOutboxKeepsItsWholeEntries()
    {
        QVERIFY(!MeetingOutbox::enqueue(QStringLiteral("/a.wav"), QStringLiteral("m1"), {}, QStringLiteral("audio"))
                     .isEmpty());
        QVERIFY(!MeetingOutbox::enqueue(QStringLiteral("/b.wav"), QStringLiteral("m2"), {}).isEmpty());
        const QByteArray whole = readAll(MeetingOutbox::path());
        // Cuts at the key of the second entry, which leaves the entry for /a.wav whole and the one
        // for /b.wav broken.
        QVERIFY(SettingsFiles::writePrivate(MeetingOutbox::path(), whole.left(whole.lastIndexOf("localPath"))));
        QCOMPARE(MeetingOutbox::meetingFor(QStringLiteral("/a.wav")), std::optional<QString>(QStringLiteral("m1")));
        QVERIFY(!MeetingOutbox::enqueue(QStringLiteral("/c.wav"), {}, {}).isEmpty());
        // The entry for /a.wav and the new one for /c.wav; the broken entry is not counted.
        QCOMPARE(MeetingOutbox::load().size(), 2);
        // The stage has to survive both the damage and the rewrite that came with the new entry.
        QCOMPARE(
            MeetingOutbox::entryFor(QStringLiteral("/a.wav"))->stage, std::optional<QString>(QStringLiteral("audio")));
    }

    // An empty list creates no file, so the presence of a markers file means that there are
    // markers to read.
    void markersFileOnlyWithMarkers()
    {
        const QString path = QDir(MeetingAudioStore::directory()).filePath(QStringLiteral("s.markers.json"));
        MeetingSessionIndex::writeMarkersSidecar(QStringLiteral("s"), {});
        QVERIFY(!QFile::exists(path));
        MeetingSessionIndex::writeMarkersSidecar(
            QStringLiteral("s"), {{QStringLiteral("k"), 5, QStringLiteral("n"), QStringLiteral("t")}});
        QCOMPARE(json::parseArray(readAll(path))->size(), 1);
    }

    // One entry per WAV (by path or hash), at most 32; a blank path adds nothing.
    void outboxEntries()
    {
        // The path is trimmed before it is stored, which is why the next call, without the spaces,
        // finds the same entry.
        const QString first = MeetingOutbox::enqueue(QStringLiteral(" /m/a.wav "), {}, QStringLiteral("h1"));
        QVERIFY(!first.isEmpty());
        QCOMPARE(MeetingOutbox::enqueue(QStringLiteral("/m/a.wav"), {}, {}), first);
        // Another path with the same hash is the same recording. It also shows that the call
        // before, which gave no hash, did not erase the stored "h1".
        QCOMPARE(MeetingOutbox::enqueue(QStringLiteral("/m/copy.wav"), {}, QStringLiteral("h1")), first);
        QCOMPARE(MeetingOutbox::enqueue(QStringLiteral("  "), {}, {}), QString());
        // An empty hash is no hash: it matches nothing.
        const QString second = MeetingOutbox::enqueue(QStringLiteral("/m/b.wav"), {}, QString());
        QVERIFY(!MeetingOutbox::load().last().sha256);
        // Two entries without a hash must stay apart; if empty hashes were equal, this would
        // return the id of b.wav.
        QVERIFY(MeetingOutbox::enqueue(QStringLiteral("/m/c.wav"), {}, QString()) != second);
        // A meeting created by a failed try stays with the entry for the retry.
        QCOMPARE(MeetingOutbox::enqueue(QStringLiteral("/m/a.wav"), QStringLiteral("m7"), {}), first);
        QCOMPARE(MeetingOutbox::meetingFor(QStringLiteral("/m/a.wav")), std::optional<QString>(QStringLiteral("m7")));

        // Three entries exist by now, so with a limit of 32 the loop adds 29 more, from /m/3.wav
        // to /m/31.wav.
        for (int i = MeetingOutbox::load().size(); i < MeetingOutbox::kLimit; ++i)
            MeetingOutbox::enqueue(QStringLiteral("/m/%1.wav").arg(i), {}, {});
        const QByteArray full = readAll(MeetingOutbox::path());
        // A full outbox answers with an empty id and leaves its file unchanged byte for byte, so
        // older entries are not pushed out.
        QCOMPARE(MeetingOutbox::enqueue(QStringLiteral("/m/new.wav"), {}, {}), QString());
        QCOMPARE(readAll(MeetingOutbox::path()), full);
        // The limit applies to new entries only: a recording that is already listed still gets its
        // id.
        QCOMPARE(MeetingOutbox::enqueue(QStringLiteral("/m/a.wav"), {}, {}), first);

        MeetingOutbox::remove(QStringLiteral("/m/a.wav"));
        QCOMPARE(MeetingOutbox::load().size(), MeetingOutbox::kLimit - 1);
    }

private:
    // Held by pointer so that init() can destroy the old home before it builds the next.
    std::unique_ptr<test::TempHome> m_home;
};

MURMELA_TEST_GUILESS_MAIN(TestMeetingStore)
#include "tst_meetingstore.moc"
