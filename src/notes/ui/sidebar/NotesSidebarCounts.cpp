#include "notes/ui/sidebar/NotesSidebarCounts.h"

#include <functional>

#include <QDate>
#include <QSet>
#include <QTimer>

#include "base/Coro.h"
#include "notes/database/NotesDatabase.h"
#include "storage/MurmelaSQLiteGate.h"

namespace murmela {

namespace {

// One statement per number, each on its partial index: the per-folder counts and pins on the
// folder order, today's notes on the creation time, the open tasks on the notes with a checklist
// (the list's rule: an unchecked line with text, trimmed of all blanks), the trash on its own.
constexpr const char *kFolderCountsSQL = "SELECT folder_id, count(*), sum(pinned <> 0) FROM notes "
                                         "WHERE deleted_at IS NULL GROUP BY folder_id";
constexpr const char *kCreatedCountSQL
    = "SELECT count(*) FROM notes WHERE deleted_at IS NULL AND created_at >= ? AND created_at < ?";
constexpr const char *kOpenTasksCountSQL
    = "SELECT count(*) FROM notes WHERE deleted_at IS NULL AND checklist_json <> '[]' AND "
      "json_valid(checklist_json) AND EXISTS (SELECT 1 FROM json_each(checklist_json) j WHERE "
      "json_type(j.value, '$.checked') = 'false' AND "
      "length(trim(json_extract(j.value, '$.text'), ' ' || char(9, 10, 13))) > 0)";
constexpr const char *kTrashCountSQL = "SELECT count(*) FROM notes WHERE deleted_at IS NOT NULL AND deleted_at >= ?";

int indexOf(NotesSmartCollection collection)
{
    return static_cast<int>(collection);
}

} // namespace

NotesSidebarCounts::NotesSidebarCounts(NotesDatabase &db, int delayMs, QObject *parent)
    : QObject(parent)
    , m_db(db)
{
    m_delay.setSingleShot(true);
    m_delay.setInterval(delayMs);
    connect(&m_delay, &QTimer::timeout, this, &NotesSidebarCounts::startRead);
}

NotesSidebarCounts::~NotesSidebarCounts()
{
    *m_alive = false;
}

void NotesSidebarCounts::invalidate(const QList<NoteFolder> &folders, const QString &selectedFolderID)
{
    m_folders = folders;
    m_selectedFolderID = selectedFolderID;
    ++m_generation;
    // A reload changes folders, tags and the list one after the other, and the editor saves as the
    // user types: one read for each burst.
    if (!m_delay.isActive())
        m_delay.start();
}

int NotesSidebarCounts::collectionCount(NotesSmartCollection collection) const
{
    return m_snapshot.collections.at(indexOf(collection));
}

NotesSidebarCounts::Snapshot NotesSidebarCounts::read(NotesDatabase &db, const QString &selectedFolderID)
{
    Snapshot snapshot;
    readFolders(db, snapshot);
    readCollections(db, snapshot);
    readTags(db, selectedFolderID, snapshot);
    return snapshot;
}

void NotesSidebarCounts::readFolders(NotesDatabase &db, Snapshot &snapshot)
{
    db.query(kFolderCountsSQL, {}, [&](const SQLiteRow &row) {
        snapshot.notesInFolder.insert(row.text(0), int(row.int64(1)));
        snapshot.collections[indexOf(NotesSmartCollection::pinned)] += int(row.int64(2));
    });
}

void NotesSidebarCounts::readCollections(NotesDatabase &db, Snapshot &snapshot)
{
    const auto count = [&](const char *sql, const QList<SQLiteBind> &binds, NotesSmartCollection collection) {
        db.query(
            sql, binds, [&](const SQLiteRow &row) { snapshot.collections[indexOf(collection)] = int(row.int64(0)); });
    };
    const QDateTime dayStart = QDate::currentDate().startOfDay();
    count(kCreatedCountSQL, {NotesDatabase::timestampText(dayStart), NotesDatabase::timestampText(dayStart.addDays(1))},
        NotesSmartCollection::voiceToday);
    count(kOpenTasksCountSQL, {}, NotesSmartCollection::openTasks);
    count(kTrashCountSQL,
        {NotesDatabase::timestampText(QDateTime::currentDateTime().addDays(-NotesDatabase::kTrashDays))},
        NotesSmartCollection::recentlyDeleted);
}

void NotesSidebarCounts::readTags(NotesDatabase &db, const QString &selectedFolderID, Snapshot &snapshot)
{
    if (!selectedFolderID.isEmpty())
        snapshot.tagsInFolder = db.tagsUsedInFolder(selectedFolderID);
    snapshot.tagsFolderID = selectedFolderID;
}

QHash<QString, int> NotesSidebarCounts::subtreeCounts(
    const QList<NoteFolder> &folders, const QHash<QString, int> &direct)
{
    // One pass over a parent index, each folder visited once (a chain from sync may be thousands
    // deep): a folder's total is its own count and its children's totals.
    QHash<QString, qsizetype> at;
    for (qsizetype i = 0; i < folders.size(); ++i)
        at.insert(folders.at(i).id, i);
    QList<QList<qsizetype>> children(folders.size());
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const auto parent = folders.at(i).parentID ? at.constFind(*folders.at(i).parentID) : at.cend();
        if (parent != at.cend() && *parent != i)
            children[*parent].append(i);
    }
    enum : char { unseen, open, done };
    QList<char> state(folders.size(), unseen);
    QList<int> totals(folders.size(), 0);
    // Folder and the next of its children to visit.
    QList<std::pair<qsizetype, qsizetype>> stack;
    for (qsizetype start = 0; start < folders.size(); ++start) {
        if (state.at(start) != unseen)
            continue;
        state[start] = open;
        totals[start] = direct.value(folders.at(start).id);
        stack.append({start, 0});
        while (!stack.isEmpty()) {
            auto &[folder, next] = stack.last();
            if (next < children.at(folder).size()) {
                const qsizetype child = children.at(folder).at(next++);
                // A parent loop is counted once: a folder still open is not entered again.
                if (state.at(child) == done) {
                    totals[folder] += totals.at(child);
                } else if (state.at(child) == unseen) {
                    state[child] = open;
                    totals[child] = direct.value(folders.at(child).id);
                    stack.append({child, 0});
                }
                continue;
            }
            const qsizetype finished = folder;
            state[finished] = done;
            stack.removeLast();
            if (!stack.isEmpty())
                totals[stack.last().first] += totals.at(finished);
        }
    }
    QHash<QString, int> result;
    for (qsizetype i = 0; i < folders.size(); ++i)
        result.insert(folders.at(i).id, totals.at(i));
    return result;
}

void NotesSidebarCounts::startRead()
{
    auto task = [](NotesSidebarCounts *self, std::shared_ptr<bool> alive, std::uint64_t generation,
                    QString folderID) -> QCoro::Task<void> {
        NotesDatabase *db = &self->m_db;
        // Three pieces of gate work, so that a save from the main thread waits for one at most.
        auto shared = std::make_shared<Snapshot>();
        // Once the counts are gone their database may go too: no further read is queued for it.
        auto folders = MurmelaSQLiteGate::awaitSync([db, shared] { readFolders(*db, *shared); });
        co_await std::move(folders);
        if (!*alive)
            co_return;
        auto collections = MurmelaSQLiteGate::awaitSync([db, shared] { readCollections(*db, *shared); });
        co_await std::move(collections);
        if (!*alive)
            co_return;
        auto tags = MurmelaSQLiteGate::awaitSync([db, shared, folderID] { readTags(*db, folderID, *shared); });
        co_await std::move(tags);
        if (!*alive || generation != self->m_generation)
            co_return;
        self->m_subtreeCounts = subtreeCounts(self->m_folders, shared->notesInFolder);
        self->m_snapshot = std::move(*shared);
        self->m_hasRead = true;
        Q_EMIT self->countsChanged();
    };
    detach(task(this, m_alive, m_generation, m_selectedFolderID), QStringLiteral("notes sidebar counts"));
}

} // namespace murmela

#include "moc_NotesSidebarCounts.cpp"
