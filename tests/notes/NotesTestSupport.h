#pragma once

#include <latch>
#include <memory>

#include <QtTest>

#include "base/NotificationCenter.h"
#include "notes/database/NotesDatabase.h"
#include "notes/records/NotesBlocksCodec.h"
#include "notes/records/NotesSyncPayload.h"
#include "storage/MurmelaSQLiteBackup.h"
#include "storage/MurmelaSQLiteGate.h"
#include "storage/StorageTestSupport.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"

namespace murmela {
// The test seam of the notes database.
struct NotesDatabaseTestAccess
{
    static std::function<bool()> &midDeleteForGood(NotesDatabase &db) { return db.m_midDeleteForGood; }
    static auto fetchAllReminders(NotesDatabase &db) { return db.fetchAllReminders(); }
    static std::function<bool(int)> &afterImportedNote(NotesDatabase &db) { return db.m_afterImportedNote; }
    static bool indexesUpToDate(NotesDatabase &db) { return db.indexesUpToDate(); }
    static bool tagIsCommon(NotesDatabase &db, const QString &tagID)
    {
        return db.onGate([&] { return db.tagIsCommon(tagID); });
    }
    static std::function<bool(qint64)> &afterFullTextStep(NotesDatabase &db) { return db.m_afterFullTextStep; }
    static std::function<void(bool)> &onFullTextStep(NotesDatabase &db) { return db.m_onFullTextStep; }
    // Notes a build step reads, and the batch size from which an import leaves the index to it.
    static void setFullTextBuild(NotesDatabase &db, qint64 step, qsizetype deferFrom)
    {
        db.m_ftsBuildStep = step;
        db.m_ftsDeferFrom = deferFrom;
        db.m_ftsStep.fix(step);
        db.m_wikiStep.fix(step);
    }
    static std::optional<QStringList> decodeChannels(const std::optional<QString> &json)
    {
        return NotesDatabase::decodeChannels(json);
    }
};
} // namespace murmela

namespace murmela::test {

// Lets every read queued on the gate land: each round waits for all the gate work queued so far
// and for the continuations it woke, which are delivered in order.
inline void settleNotesGate()
{
    for (int round = 0; round < 12; ++round) {
        runTask(MurmelaSQLiteGate::awaitSync([] {}));
        QCoreApplication::processEvents();
    }
}

inline NotesDatabase::ListFilter inFolder(const QString &folderID, bool includeSubfolders = true)
{
    NotesDatabase::ListFilter filter;
    filter.folderID = folderID;
    filter.includeSubfolders = includeSubfolders;
    return filter;
}

// A cloud version of a note as the sync keeps it in conflict.
inline NotesSyncPayload::Note cloudConflict(const QString &id, const QString &title, const QString &body = {})
{
    NotesSyncPayload::Note note;
    note.id = id;
    note.folder_id = QString::fromLatin1(NotesDatabase::kInboxID);
    note.title = title;
    note.body = body;
    note.checklist_json = QStringLiteral("[]");
    note.created_at = QStringLiteral("2026-01-01T00:00:00Z");
    note.updated_at = QStringLiteral("2026-01-02T00:00:00Z");
    return note;
}

inline NotesDatabase::ListFilter searchFor(const QString &text)
{
    NotesDatabase::ListFilter filter;
    filter.search = text;
    return filter;
}

// The objects of every "murmela.notesDidChange" posted while it lives.
struct NotesDidChangeSpy
{
    NotesDidChangeSpy()
    {
        NotificationCenter::shared().observe(
            QStringLiteral("murmela.notesDidChange"), &context, [this](const QVariantMap &userInfo) {
                objects.append(userInfo.value(QStringLiteral("object")).toString());
            });
    }
    QObject context;
    QStringList objects;
};

// A fresh home with the notes database opened in it, and a raw connection for what the store
// does not show.
struct NotesFixture
{
    explicit NotesFixture(
        NotesDatabase::Hooks hooks = {}, NotesDatabase::OpenMode mode = NotesDatabase::OpenMode::complete)
        : db(std::make_unique<NotesDatabase>(QString(), std::move(hooks), mode))
    {
    }

    static QString path() { return MurmelaSQLiteBackup::databasePath(); }
    RawDb raw() const { return RawDb(path()); }
    // Closes and opens the store again, as the next launch does.
    void reopen(NotesDatabase::Hooks hooks = {}, NotesDatabase::OpenMode mode = NotesDatabase::OpenMode::complete)
    {
        db.reset();
        db = std::make_unique<NotesDatabase>(QString(), std::move(hooks), mode);
    }
    QStringList ids(const QList<NoteItem> &notes) const
    {
        QStringList result;
        for (const NoteItem &note : notes)
            result.append(note.id);
        return result;
    }
    // The titles, sorted: for comparing what was found, whatever its order.
    static QStringList sortedTitles(const QList<NoteItem> &notes)
    {
        QStringList titles;
        for (const NoteItem &note : notes)
            titles.append(note.title);
        titles.sort();
        return titles;
    }
    QSet<QString> idSet(const QList<NoteItem> &notes) const
    {
        const QStringList list = ids(notes);
        return QSet<QString>(list.begin(), list.end());
    }
    // A note with the given text, in `folder`.
    NoteItem note(const QString &title, const QString &body = {},
        const QString &folder = QString::fromLatin1(NotesDatabase::kInboxID), const QStringList &tags = {})
    {
        const auto created = db->createNote(folder, title, body, tags);
        if (!created)
            qFatal("note not created");
        return *created;
    }
    // Gives the stored note an image block of `attachmentID`: blocks beyond its text.
    void addImage(const QString &id, const QString &attachmentID)
    {
        std::optional<NoteItem> stored = db->note(id);
        QVERIFY(stored);
        stored->blocksJSON = NotesBlocksCodec::appendImageBlock(stored->blocksJSON, attachmentID);
        QVERIFY(db->updateNote(*stored));
        QCOMPARE(NotesBlocksCodec::imageAttachmentIDs(db->note(id)->blocksJSON), QStringList {attachmentID});
    }
    // Sets a stored column of a note straight in the file (times the store would not write).
    void setColumn(const QString &id, const QString &column, const QString &value)
    {
        RawDb connection(path());
        QVERIFY(connection.exec(QStringLiteral("UPDATE notes SET %1 = '%2' WHERE id = '%3'").arg(column, value, id)));
    }

    TempHome home;
    std::unique_ptr<NotesDatabase> db;
};

// The index builds of `db` in steps of ten notes, held after its first step until resume();
// also after a failed check, the build goes on and ends before its latches go.
struct HeldBuild
{
    explicit HeldBuild(NotesDatabase &db)
        : db(db)
    {
        NotesDatabaseTestAccess::setFullTextBuild(db, 10, 20);
        NotesDatabaseTestAccess::afterFullTextStep(db) = [this](qint64) {
            if (++steps == 1) {
                paused.count_down();
                resumed.wait();
            }
            return true;
        };
    }
    ~HeldBuild() { resume(); }
    void resume()
    {
        if (!std::exchange(released, true))
            resumed.count_down();
        db.waitForFullTextBuild();
        NotesDatabaseTestAccess::afterFullTextStep(db) = nullptr;
    }

    NotesDatabase &db;
    std::latch paused {1};
    std::latch resumed {1};
    int steps = 0;
    bool released = false;
};

} // namespace murmela::test
