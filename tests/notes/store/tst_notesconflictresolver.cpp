/*
 * Checks how a conflict between a stored note and its cloud copy is settled, and the push that may
 * follow. The merge and keep-local tests work on a fresh fixture database: they store two
 * conflicts, let the resolver act on one, then read back the note row, the remaining conflicts and
 * the announced ids. The push tests need no database; they persist settings in a temporary home
 * and hand in a runner and a token loader whose calls can be counted.
 */
#include <QtTest>

#include "base/Error.h"
#include "base/NotificationCenter.h"
#include "base/UserDefaults.h"
#include "foundation/config/ConfigStore.h"
#include "notes/store/NotesConflictResolver.h"
#include "storage/SyncConflictStore.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "notes/NotesTestSupport.h"

using namespace murmela;
using test::NotesDidChangeSpy;
using test::NotesFixture;

namespace {

// Each expected list of conflicts names this id, so a resolver that emptied the whole store
// instead of removing one entry would fail.
const QString kOtherConflict = QStringLiteral("0190aaaa-0000-7000-8000-00000000ffff");

NotesSyncPayload::Note cloudNote(const QString &id, const QString &title, const QString &body)
{
    return test::cloudConflict(id, title, body);
}

// The stored conflicts: one for `noteID` and one of another note.
void storeConflictsFor(const QString &noteID)
{
    // The order counts: the tests that expect both conflicts to stay compare them as the note's
    // own first, then the other.
    SyncConflictStore::save(QLatin1String(SyncConflictStore::kNotesKey),
        QList<NotesSyncPayload::Note> {cloudNote(noteID, QStringLiteral("cloud"), QStringLiteral("cloud")),
            cloudNote(kOtherConflict, QStringLiteral("other"), QString())});
}

// Loads the store anew at each call, so it shows what the resolver left there and not a copy held
// by the test.
QStringList conflictIDs()
{
    QStringList ids;
    for (const auto &note :
        SyncConflictStore::load<NotesSyncPayload::Note>(QLatin1String(SyncConflictStore::kNotesKey)))
        ids.append(note.id);
    return ids;
}

// Makes each later UPDATE of a note fail inside SQLite, so the resolver meets a real refused
// write. INSERTs still pass, and ABORT undoes what the failed statement had changed, so the row
// keeps its old values.
bool refuseNoteSaves(NotesFixture &f)
{
    return f.raw().exec(
        "CREATE TRIGGER refuse_note_save BEFORE UPDATE ON notes BEGIN SELECT RAISE(ABORT, 'refused'); END;");
}

// Counts the passes asked of it; fails them on request.
class RecordingRunner final : public NotesSyncRunner
{
public:
    QCoro::Task<void> syncNotes(QString baseURL, QString token) override
    {
        // Noted before the failure is raised, so a pass that fails still counts as asked for.
        calls.append(baseURL + QLatin1Char('|') + token);
        if (fail)
            throw Error(QStringLiteral("test"), 1, QStringLiteral("pass failed"));
        // Makes this function a coroutine: the throw above is kept in the task and reaches whoever
        // awaits it, not whoever merely calls.
        co_return;
    }
    QStringList calls;
    bool fail = false;
};

enum class Stored { nothing, tokens };

} // namespace

// Test data columns go through Qt's meta-type system. The macro has to stand at global scope,
// hence after the unnamed namespace is closed.
Q_DECLARE_METATYPE(NotesStorage)
Q_DECLARE_METATYPE(Stored)

class TestNotesConflictResolver : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The first four columns are the two versions going in, the last two the title and body
    // expected in the database.
    void mergeWithCloud_data()
    {
        QTest::addColumn<QString>("localTitle");
        QTest::addColumn<QString>("cloudTitle");
        QTest::addColumn<QString>("localBody");
        QTest::addColumn<QString>("cloudBody");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");

        const QString x = QStringLiteral("x");
        QTest::newRow("a longer cloud title wins")
            << QStringLiteral("Plan") << QStringLiteral("Plan 2026") << x << x << QStringLiteral("Plan 2026") << x;
        // Both have four characters, and a tie goes to the local title.
        QTest::newRow("an equally long cloud title does not")
            << QStringLiteral("Plan") << QStringLiteral("Idea") << x << x << QStringLiteral("Plan") << x;
        // Ten characters as sent but four once trimmed; counted untrimmed, it would beat "Plan".
        QTest::newRow("the cloud title counts trimmed")
            << QStringLiteral("Plan") << QStringLiteral("   Idea   ") << x << x << QStringLiteral("Plan") << x;
        // The two trailing spaces count: four characters against three. Trimmed to "ab", the local
        // title would lose to "abc".
        QTest::newRow("the local title counts as stored")
            << QStringLiteral("ab  ") << QStringLiteral("abc") << x << x << QStringLiteral("ab  ") << x;
        // Each "e" with its combining accent is one character in two code units. The cloud title
        // is thus 3 long against 4; by QString::size() it would be 6 and win.
        QTest::newRow("characters, not code units") << QStringLiteral("abcd") << QStringLiteral("e\u0301e\u0301e\u0301")
                                                    << x << x << QStringLiteral("abcd") << x;
        QTest::newRow("a blank cloud title leaves the local one")
            << QString() << QStringLiteral("  \n ") << x << x << QString() << x;
        // The cloud body arrives trimmed, " x\n" becoming "x", and without the blank line that
        // parts two bodies.
        QTest::newRow("an empty local body takes the cloud's")
            << QStringLiteral("T") << QString() << QString() << QStringLiteral(" x\n") << QStringLiteral("T") << x;
        // Compared untrimmed, the bodies would differ and the note would end up as "x\n\nx".
        QTest::newRow("a cloud body equal once trimmed changes nothing")
            << QStringLiteral("T") << QString() << x << QStringLiteral("  x  ") << QStringLiteral("T") << x;
        QTest::newRow("another cloud body comes after a blank line")
            << QStringLiteral("T") << QString() << x << QStringLiteral("y") << QStringLiteral("T")
            << QStringLiteral("x\n\ny");
        QTest::newRow("a blank cloud body leaves the local one")
            << QStringLiteral("T") << QString() << x << QStringLiteral(" \t") << QStringLiteral("T") << x;
    }

    void mergeWithCloud()
    {
        QFETCH(QString, localTitle);
        QFETCH(QString, cloudTitle);
        QFETCH(QString, localBody);
        QFETCH(QString, cloudBody);
        QFETCH(QString, title);
        QFETCH(QString, body);
        NotesFixture f;
        const auto tag = f.db->createTag(QStringLiteral("work"));
        QVERIFY(tag);
        NoteItem local = f.note(localTitle, localBody);
        // Checklist, pin and tag are set because the cloud copy here is built from id, title and
        // body alone: a merge that started from it instead of the local note would lose them.
        local.checklist
            = {{QStringLiteral("c1"), QStringLiteral("call"), false, QStringLiteral("2026-03-02T09:00:00Z")}};
        local.pinned = true;
        local.tagIDs = {tag->id};
        QVERIFY(f.db->updateNote(local));
        // Read back so that the comparisons below use the values in the form the database returns
        // them.
        local = *f.db->note(local.id);
        storeConflictsFor(local.id);
        NotesDidChangeSpy changes;

        QVERIFY(NotesConflictResolver::merge(local, cloudNote(local.id, cloudTitle, cloudBody), *f.db));

        const auto stored = f.db->note(local.id);
        QVERIFY(stored);
        QCOMPARE(stored->title, title);
        QCOMPARE(stored->body, body);
        QCOMPARE(stored->checklist, local.checklist);
        QCOMPARE(stored->pinned, true);
        QCOMPARE(stored->tagIDs, local.tagIDs);
        QCOMPARE(stored->folderID, local.folderID);
        QCOMPARE(stored->createdAt, local.createdAt);
        QCOMPARE(conflictIDs(), QStringList {kOtherConflict});
        // The whole list is compared, so a second announcement of the same note fails as a missing
        // one does.
        QCOMPARE(changes.objects, QStringList {local.id});
    }

    // "saved" means the row was written and journalled; "settled" means the call answered true,
    // removed the conflict and announced the note. They part only in the last row, where the write
    // goes through but the title read back is not the one saved.
    void keepLocal_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("settled");

        QTest::newRow("a live note is saved and settled") << QStringLiteral("live") << true << true;
        QTest::newRow("a note in the trash is left alone") << QStringLiteral("trashed") << false << false;
        QTest::newRow("an unknown id is left alone") << QStringLiteral("unknown") << false << false;
        QTest::newRow("a refused save leaves the conflict") << QStringLiteral("refused") << false << false;
        QTest::newRow("a save that does not read back leaves the conflict")
            << QStringLiteral("altered") << true << false;
    }

    void keepLocal()
    {
        QFETCH(QString, state);
        QFETCH(bool, saved);
        QFETCH(bool, settled);
        NotesFixture f;
        const NoteItem note = f.note(QStringLiteral("Local"), QStringLiteral("mine"));
        // An old stamp lets any save show as a later one; a save right after the creation might
        // otherwise be hard to tell from none.
        f.setColumn(note.id, QStringLiteral("updated_at"), QStringLiteral("2026-01-01T00:00:00Z"));
        if (state == QLatin1String("trashed"))
            QVERIFY(f.db->deleteNote(note.id));
        if (state == QLatin1String("refused"))
            QVERIFY(refuseNoteSaves(f));
        // UPDATE OF title fires when the statement sets the column, even to the same value, so
        // saving "Local" again is enough. The inner UPDATE does not fire it anew unless SQLite's
        // recursive triggers are switched on.
        if (state == QLatin1String("altered"))
            QVERIFY(f.raw().exec("CREATE TRIGGER alter_note_save AFTER UPDATE OF title ON notes BEGIN\n"
                                 "UPDATE notes SET title = 'changed' WHERE id = NEW.id; END;"));
        const QString id
            = state == QLatin1String("unknown") ? QStringLiteral("0190ffff-0000-7000-8000-000000000000") : note.id;
        storeConflictsFor(id);
        // Empties the journal of what the setup may have put there, so the count below speaks of
        // keepLocal() alone.
        QVERIFY(f.raw().exec("DELETE FROM notes_sync_dirty;"));
        // Asks for the created note's id, not `id`: in the "unknown" case this shows that the
        // existing note was left alone. The raw query also finds a note in the trash.
        const auto updatedAt = [&] {
            return f.raw().column(QStringLiteral("SELECT updated_at FROM notes WHERE id = '%1'").arg(note.id));
        };
        const QStringList before = updatedAt();
        NotesDidChangeSpy changes;

        QCOMPARE(NotesConflictResolver::keepLocal(id, *f.db), settled);

        const QStringList conflicts = settled ? QStringList {kOtherConflict} : QStringList {id, kOtherConflict};
        QCOMPARE(conflictIDs(), conflicts);
        QCOMPARE(changes.objects, settled ? QStringList {id} : QStringList {});
        // Saved now and journalled, so the next push sends the local version.
        QCOMPARE(updatedAt().size(), 1);
        // ISO timestamps sort as text in the order of time. Without a save both are equal, and the
        // comparison is false as expected.
        QCOMPARE(updatedAt().first() > before.first(), saved);
        QCOMPARE(
            f.raw().scalar(QStringLiteral("SELECT COUNT(*) FROM notes_sync_dirty WHERE entity_id = '%1'").arg(note.id)),
            qint64(saved ? 1 : 0));
    }

    void mergeWithARefusedSaveLeavesTheConflict()
    {
        NotesFixture f;
        const NoteItem local = f.note(QStringLiteral("Local"), QStringLiteral("mine"));
        storeConflictsFor(local.id);
        QVERIFY(refuseNoteSaves(f));
        NotesDidChangeSpy changes;

        // The cloud copy differs in both parts, 20 characters of title against 5 and another body,
        // so the merge has something to write and runs into the trigger.
        QVERIFY(!NotesConflictResolver::merge(
            local, cloudNote(local.id, QStringLiteral("A longer cloud title"), QStringLiteral("theirs")), *f.db));

        QCOMPARE(f.db->note(local.id)->body, QStringLiteral("mine"));
        QCOMPARE(conflictIDs(), (QStringList {local.id, kOtherConflict}));
        QVERIFY(changes.objects.isEmpty());
    }

    void pushIfCloudSync_data()
    {
        QTest::addColumn<NotesStorage>("storage");
        QTest::addColumn<Stored>("stored");
        QTest::addColumn<bool>("passFails");
        QTest::addColumn<int>("tokenReads");
        QTest::addColumn<QStringList>("passes");
        QTest::addColumn<bool>("pushed");

        const QStringList one {QStringLiteral("https://api.example.test|access-1")};
        // Tokens are there, yet no read is expected: the storage setting has to be looked at
        // before the tokens.
        QTest::newRow("notes kept locally: nothing is touched")
            << NotesStorage::LocalOnly << Stored::tokens << false << 0 << QStringList {} << false;
        QTest::newRow("nobody signed in")
            << NotesStorage::CloudSync << Stored::nothing << false << 1 << QStringList {} << false;
        QTest::newRow("one pass with the stored token")
            << NotesStorage::CloudSync << Stored::tokens << false << 1 << one << true;
        // The runner throws, but the caller gets a plain false and no exception.
        QTest::newRow("a failed pass is swallowed")
            << NotesStorage::CloudSync << Stored::tokens << true << 1 << one << false;
    }

    void pushIfCloudSync()
    {
        QFETCH(NotesStorage, storage);
        QFETCH(Stored, stored);
        QFETCH(bool, passFails);
        QFETCH(int, tokenReads);
        QFETCH(QStringList, passes);
        QFETCH(bool, pushed);
        // Has to exist before ConfigStore is used, so that the settings are written to the
        // temporary home.
        test::TempHome home;
        {
            // pushIfCloudSync() is passed no settings; the storage choice and the base address
            // reach it through what is persisted here.
            ConfigStore config;
            config.config().notesStorage = storage;
            config.config().apiBaseURL = QStringLiteral("https://api.example.test");
            config.persist();
        }
        const auto runner = std::make_shared<RecordingRunner>();
        runner->fail = passFails;
        int reads = 0;
        // A coroutine lambda keeps its captures in the closure, not in its frame. The closure
        // therefore stays a named local that outlives the run.
        auto loadTokens = [&]() -> QCoro::Task<std::optional<StoredAuthTokens>> {
            ++reads;
            if (stored == Stored::nothing)
                co_return std::nullopt;
            co_return StoredAuthTokens {QStringLiteral("access-1"), QStringLiteral("refresh-1"), std::nullopt};
        };

        QCOMPARE(test::runTask(NotesConflictResolver::pushIfCloudSync(runner, loadTokens)), pushed);
        QCOMPARE(reads, tokenReads);
        QCOMPARE(runner->calls, passes);
    }

    void pushWithTheStandInNeverClaimsASync()
    {
        test::TempHome home;
        {
            ConfigStore config;
            config.config().notesStorage = NotesStorage::CloudSync;
            config.persist();
        }
        auto loadTokens = []() -> QCoro::Task<std::optional<StoredAuthTokens>> {
            co_return StoredAuthTokens {QStringLiteral("access-1"), std::nullopt, std::nullopt};
        };
        // Cloud storage and a token are both present, as in the row that answers true, but this
        // runner must not lead to a reported push.
        QVERIFY(!test::runTask(NotesConflictResolver::pushIfCloudSync(NotesSyncUnavailable::make(), loadTokens)));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesConflictResolver)
#include "tst_notesconflictresolver.moc"
