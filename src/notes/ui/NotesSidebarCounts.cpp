/*
 * Counts the notes per folder and per smart collection and collects the tags of the selected
 * folder. Control runs from invalidate through a zero timer to startRead, which awaits read behind
 * the SQLite gate, then replaces the snapshot, derives the subtree totals and emits countsChanged.
 * m_generation ties a result to the latest invalidate, and m_alive tells a waiting read that the
 * object is gone. The database is held by reference and has to outlive a read in progress.
 */
#include "notes/ui/NotesSidebarCounts.h"

#include <functional>

#include <QDate>
#include <QSet>
#include <QTimer>

#include "base/Coro.h"
#include "notes/NotesDatabase.h"
#include "storage/MurmelaSQLiteGate.h"

namespace murmela {

namespace {

// One pass over the live notes, grouped by folder, with the smart collections' rules beside it;
// the open-task rule is the list's (an unchecked line with text), trimmed of all blanks.
constexpr const char *kFolderCountsSQL = "SELECT folder_id, count(*), "
                                         "sum(CASE WHEN pinned <> 0 THEN 1 ELSE 0 END), "
                                         "sum(CASE WHEN created_at >= ? AND created_at < ? THEN 1 ELSE 0 END), "
                                         "sum(CASE WHEN checklist_json <> '[]' AND json_valid(checklist_json) AND "
                                         "EXISTS (SELECT 1 FROM json_each(checklist_json) j WHERE "
                                         "json_type(j.value, '$.checked') = 'false' AND "
                                         "length(trim(json_extract(j.value, '$.text'), ' ' || char(9, 10, 13))) > 0) "
                                         "THEN 1 ELSE 0 END) "
                                         "FROM notes WHERE deleted_at IS NULL GROUP BY folder_id";
constexpr const char *kTrashCountSQL = "SELECT count(*) FROM notes WHERE deleted_at IS NOT NULL AND deleted_at >= ?";

int indexOf(NotesSmartCollection collection)
{
    // The enum value is the index into the snapshot's collections, so a new collection needs a
    // slot there.
    return static_cast<int>(collection);
}

} // namespace

NotesSidebarCounts::NotesSidebarCounts(NotesDatabase &db, QObject *parent)
    : QObject(parent)
    , m_db(db)
{
}

NotesSidebarCounts::~NotesSidebarCounts()
{
    *m_alive = false;
}

void NotesSidebarCounts::invalidate(const QList<NoteFolder> &folders, const QString &selectedFolderID)
{
    m_folders = folders;
    m_selectedFolderID = selectedFolderID;
    // Raised even when a read is already scheduled, so that a result still on its way is dropped:
    // a read begun at generation 4 no longer matches once this makes it 5, and the scheduled read
    // delivers instead.
    ++m_generation;
    if (m_scheduled)
        return;
    m_scheduled = true;
    // A reload changes folders, tags and the list one after the other: one read for all of them.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the read starts, so that an invalidate during the await can schedule
        // another one.
        m_scheduled = false;
        startRead();
    });
}

int NotesSidebarCounts::collectionCount(NotesSmartCollection collection) const
{
    return m_snapshot.collections.at(indexOf(collection));
}

NotesSidebarCounts::Snapshot NotesSidebarCounts::read(NotesDatabase &db, const QString &selectedFolderID)
{
    Snapshot snapshot;
    // The local day as a half-open range: this midnight counts as today, the next one, bound as
    // the second value, does not.
    const QDateTime dayStart = QDate::currentDate().startOfDay();
    db.query(kFolderCountsSQL,
        {NotesDatabase::timestampText(dayStart), NotesDatabase::timestampText(dayStart.addDays(1))},
        [&](const SQLiteRow &row) {
            snapshot.notesInFolder.insert(row.text(0), int(row.int64(1)));
            // One row arrives per folder, so these counts add up over the rows: 1 pinned note in
            // one folder and 3 in another make 4.
            snapshot.collections[indexOf(NotesSmartCollection::pinned)] += int(row.int64(2));
            snapshot.collections[indexOf(NotesSmartCollection::voiceToday)] += int(row.int64(3));
            snapshot.collections[indexOf(NotesSmartCollection::openTasks)] += int(row.int64(4));
        });
    db.query(kTrashCountSQL,
        {NotesDatabase::timestampText(QDateTime::currentDateTime().addDays(-NotesDatabase::kTrashDays))},
        [&](const SQLiteRow &row) {
            snapshot.collections[indexOf(NotesSmartCollection::recentlyDeleted)] = int(row.int64(0));
        });
    if (!selectedFolderID.isEmpty())
        snapshot.tagsInFolder = db.tagsUsedInFolder(selectedFolderID);
    snapshot.tagsFolderID = selectedFolderID;
    return snapshot;
}

// Adds the direct counts of a folder and of the folders below it: with 2 notes in A and 3 in its
// child B, A gets 5 and B gets 3. A folder missing from `direct` counts as 0.
QHash<QString, int> NotesSidebarCounts::subtreeCounts(
    const QList<NoteFolder> &folders, const QHash<QString, int> &direct)
{
    QHash<QString, QStringList> children;
    for (const NoteFolder &folder : folders) {
        if (folder.parentID)
            children[*folder.parentID].append(folder.id);
    }
    QHash<QString, int> totals;
    for (const NoteFolder &folder : folders) {
        int total = 0;
        QSet<QString> seen;
        const std::function<void(const QString &)> walk = [&](const QString &id) {
            // Ends the walk on a loop of parents: if A and B name each other as parent, each is
            // still counted once.
            if (seen.contains(id))
                return;
            seen.insert(id);
            total += direct.value(id);
            for (const QString &child : children.value(id))
                walk(child);
        };
        walk(folder.id);
        totals.insert(folder.id, total);
    }
    return totals;
}

void NotesSidebarCounts::startRead()
{
    // Captures nothing and takes its values as parameters: a coroutine copies those into its
    // frame, while captures would end with the lambda object when startRead returns.
    auto task = [](NotesSidebarCounts *self, std::shared_ptr<bool> alive, std::uint64_t generation,
                    QString folderID) -> QCoro::Task<void> {
        NotesDatabase *db = &self->m_db;
        auto reading = MurmelaSQLiteGate::awaitSync([db, folderID] { return read(*db, folderID); });
        Snapshot snapshot = co_await std::move(reading);
        // The flag is tested first, because `self` must not be touched once it is false. An equal
        // generation also means that m_folders is still the list this read was started for.
        if (!*alive || generation != self->m_generation)
            co_return;
        self->m_subtreeCounts = subtreeCounts(self->m_folders, snapshot.notesInFolder);
        self->m_snapshot = std::move(snapshot);
        self->m_hasRead = true;
        Q_EMIT self->countsChanged();
    };
    detach(task(this, m_alive, m_generation, m_selectedFolderID), QStringLiteral("notes sidebar counts"));
}

} // namespace murmela
