// Note rows, the trash and the full-text index of the notes database.
#include <algorithm>
#include <cstring>
#include <vector>

#include <QScopeGuard>

#include "base/Dates.h"
#include "foundation/UUIDv7.h"
#include "notes/records/NotesBlocksCodec.h"
#include "notes/database/NotesDatabase.h"
#include "notes/database/NotesDatabaseQueries.h"
#include "notes/database/NotesDatabaseSchema.h"
#include "notes/records/NotesEmptyGuard.h"
#include "storage/FullTextMerges.h"

namespace murmela {

namespace {

// Times are stored to the second: the note handed back equals the one read back.
QDateTime wholeSeconds(const QDateTime &date)
{
    return QDateTime::fromSecsSinceEpoch(date.toSecsSinceEpoch(), Qt::UTC);
}

QString cutOffText()
{
    return NotesDatabase::timestampText(QDateTime::currentDateTime().addDays(-NotesDatabase::kTrashDays));
}

} // namespace

namespace {

// A stored time read from its bytes: the form the store writes is taken apart in place, anything
// else goes through the full reader.
QDateTime timestampFrom(QByteArrayView text)
{
    if (const std::optional<qint64> seconds = Dates::storedSeconds(text))
        return QDateTime::fromMSecsSinceEpoch(*seconds * 1000, Qt::UTC);
    return NotesDatabase::readTimestamp(QString::fromUtf8(text));
}

} // namespace

NoteItem NotesDatabase::noteFrom(const SQLiteRow &row)
{
    NoteItem note;
    readNote(row, note);
    return note;
}

void NotesDatabase::readNote(const SQLiteRow &row, NoteItem &note)
{
    readNote(row, note, row.bytes(0), row.int64(4), row.bytes(6));
}

void NotesDatabase::readNote(
    const SQLiteRow &row, NoteItem &note, QByteArrayView id, qint64 pinned, QByteArrayView updatedAt, bool blocks)
{
    // One shared copy of the empty list most rows hold.
    static const QString kEmptyList = QStringLiteral("[]");
    note.id = SQLiteRow::textOf(id);
    note.folderID = sharedID(row.bytes(1));
    // One allocation for the two, not one each: they are shown, kept and let go together.
    row.texts({{2, &note.title}, {3, &note.body}});
    note.pinned = pinned != 0;
    note.createdAt = timestampFrom(row.bytes(5));
    note.updatedAt = timestampFrom(updatedAt);
    // Most notes have none: no JSON to parse for them.
    if (const QByteArrayView checklist = row.bytes(7); checklist != "[]")
        note.checklist = NoteChecklistItem::decodeList(checklist).value_or(NoteChecklist {});
    if (!blocks) {
        note.blocksJSON = QString();
        note.blocksRead = false;
    } else if (const QByteArrayView json = row.bytes(8); json.isNull() || json == "[]") {
        // NULL reads as no bytes at all, an empty text as empty bytes.
        note.blocksJSON = kEmptyList;
    } else {
        note.blocksJSON = QString::fromUtf8(json);
    }
    if (const QByteArrayView tags = row.bytes(9); !tags.isEmpty()) {
        // Split as bytes: the separator is one byte of UTF-8 and never part of another character.
        const char separator = char(NotesDatabaseQueries::kTagSeparator.unicode());
        if (!tags.contains(separator)) {
            note.tagIDs = sharedTagList(tags);
            return;
        }
        for (qsizetype start = 0, end = 0; end <= tags.size(); ++end) {
            if (end == tags.size() || tags[end] == separator) {
                note.tagIDs.append(sharedID(tags.sliced(start, end - start)));
                start = end + 1;
            }
        }
        if (note.tagIDs.size() > 1)
            std::sort(note.tagIDs.begin(), note.tagIDs.end());
    }
}

QString NotesDatabase::sharedID(QByteArrayView bytes)
{
    return sharedEntry(bytes).id;
}

const QStringList &NotesDatabase::sharedTagList(QByteArrayView bytes)
{
    return sharedEntry(bytes).alone;
}

const NotesDatabase::SharedID &NotesDatabase::sharedEntry(QByteArrayView bytes)
{
    // Ids end in random bytes: their last eight pick the slot.
    quint64 tail = quint64(bytes.size());
    if (!bytes.isEmpty())
        std::memcpy(&tail, bytes.data() + std::max<qsizetype>(0, bytes.size() - 8),
            size_t(std::min<qsizetype>(8, bytes.size())));
    constexpr size_t kMask = std::tuple_size_v<decltype(m_sharedSlots)> - 1;
    static_assert((kMask & (kMask + 1)) == 0);
    const size_t home = size_t(tail ^ (tail >> 29) ^ (tail >> 43)) & kMask;
    size_t at = home;
    // At most three in four slots are held: the probe always ends at a free one.
    for (;; at = (at + 1) & kMask) {
        const SharedSlot &slot = m_sharedSlots[at];
        if (slot.shared.alone.isEmpty())
            break;
        if (slot.tail == tail && QByteArrayView(slot.bytes) == bytes)
            return slot.shared;
    }
    auto it = m_sharedIDs.constFind(QByteArray::fromRawData(bytes.data(), bytes.size()));
    if (it == m_sharedIDs.cend()) {
        // Folders and tags are few; the bound only guards against rows that are not.
        if (m_sharedIDs.size() >= 4096)
            m_sharedIDs.clear();
        const QString id = QString::fromUtf8(bytes);
        it = m_sharedIDs.insert(bytes.toByteArray(), SharedID {id, QStringList {id}});
    }
    if (m_sharedSlotsHeld >= int(kMask + 1) / 4 * 3) {
        // More ids met than slots kept: they start again from those met from here on.
        m_sharedSlots.fill({});
        m_sharedSlotsHeld = 0;
        at = home;
    }
    ++m_sharedSlotsHeld;
    m_sharedSlots[at] = {tail, it.key(), it.value()};
    return m_sharedSlots[at].shared;
}

QList<NoteItem> NotesDatabase::noteRows(
    const QString &sql, const QList<SQLiteBind> &binds, qsizetype expected, bool blocks)
{
    QList<NoteItem> result;
    // A page's notes are made where they stay, not moved there as the list grows.
    if (expected > 0)
        result.reserve(std::min<qsizetype>(expected, 1000));
    const QByteArray text = sql.toUtf8();
    m_db.query(text.constData(), binds, [&](const SQLiteRow &row) {
        readNote(row, result.emplaceBack(), row.bytes(0), row.int64(4), row.bytes(6), blocks);
    });
    return result;
}

QList<NoteItem> NotesDatabase::notePageRows(
    const QString &sql, const QList<SQLiteBind> &binds, qsizetype count, bool blocks)
{
    QList<NoteItem> notes;
    // Made in one go before the rows come: each is then filled in place.
    notes.resize(std::clamp<qsizetype>(count, 0, 1000));
    qsizetype made = 0;
    // The last note's keys as stored, to see the rows come in the list order.
    std::string lastUpdated;
    std::string lastID;
    qint64 lastPinned = 0;
    bool inOrder = true;
    bool severalTags = false;
    const QByteArray text = sql.toUtf8();
    const bool read = m_db.query(text.constData(), binds, [&](const SQLiteRow &row) {
        const QByteArrayView id = row.bytes(0);
        if (made > 0 && QByteArrayView(lastID) == id) {
            // The next tag of the note before.
            notes[made - 1].tagIDs.append(sharedID(row.bytes(9)));
            severalTags = true;
            return;
        }
        const qint64 pinned = row.int64(4);
        const QByteArrayView updatedAt = row.bytes(6);
        if (made > 0 && inOrder) {
            const int newer = QByteArrayView(lastUpdated).compare(updatedAt);
            inOrder = lastPinned != pinned ? lastPinned > pinned
                                           : newer > 0 || (newer == 0 && QByteArrayView(lastID).compare(id) > 0);
        }
        lastPinned = pinned;
        lastUpdated.assign(updatedAt.data(), size_t(updatedAt.size()));
        lastID.assign(id.data(), size_t(id.size()));
        readNote(row, made < notes.size() ? notes[made] : notes.emplaceBack(), id, pinned, updatedAt, blocks);
        ++made;
    });
    notes.resize(made);
    // A page cut short would show notes missing or read as untagged: no page, as a failed
    // statement gives.
    if (!read)
        return {};
    // Nothing in SQL promises the rows' order without an ORDER BY: out of it, they are sorted.
    if (!inOrder)
        return noteRowsInListOrder(sql, binds, 0, count, blocks);
    if (severalTags) {
        for (NoteItem &note : notes) {
            if (note.tagIDs.size() > 1)
                std::sort(note.tagIDs.begin(), note.tagIDs.end());
        }
    }
    return notes;
}

QList<NoteItem> NotesDatabase::noteRowsInListOrder(
    const QString &sql, const QList<SQLiteBind> &binds, qsizetype from, qsizetype count, bool blocks)
{
    // The keys as stored: the times and ids compare as their bytes, as SQLite's order does. They
    // are kept one after another in one buffer, and sorted apart from the notes, which are moved
    // once, into the page.
    struct Keyed
    {
        qint64 pinned;
        qsizetype at;
        qsizetype updatedSize;
        qsizetype idSize;
        qsizetype note;
    };
    // Every row fits on the page: at most as many as it holds.
    const auto expected = size_t(std::clamp<qsizetype>(from + count, 0, 1000));
    std::vector<Keyed> rows;
    std::vector<NoteItem> notes;
    rows.reserve(expected);
    notes.reserve(expected);
    QByteArray keys;
    const QByteArray text = sql.toUtf8();
    const auto key = [&keys](qsizetype at, qsizetype size) { return QByteArrayView(keys.constData() + at, size); };
    bool severalTags = false;
    m_db.query(text.constData(), binds, [&](const SQLiteRow &row) {
        const QByteArrayView id = row.bytes(0);
        // The next tag of the note before.
        if (!rows.empty() && key(rows.back().at + rows.back().updatedSize, rows.back().idSize) == id) {
            notes.back().tagIDs.append(sharedID(row.bytes(9)));
            severalTags = true;
            return;
        }
        const QByteArrayView updatedAt = row.bytes(6);
        rows.push_back({row.int64(4), keys.size(), updatedAt.size(), id.size(), qsizetype(notes.size())});
        keys.append(updatedAt).append(id);
        readNote(row, notes.emplace_back(), id, row.int64(4), updatedAt, blocks);
    });
    if (severalTags) {
        for (NoteItem &note : notes) {
            if (note.tagIDs.size() > 1)
                std::sort(note.tagIDs.begin(), note.tagIDs.end());
        }
    }
    const auto before = [&key](const Keyed &a, const Keyed &b) {
        if (a.pinned != b.pinned)
            return a.pinned > b.pinned;
        if (const int order = key(a.at, a.updatedSize).compare(key(b.at, b.updatedSize)); order != 0)
            return order > 0;
        return key(a.at + a.updatedSize, a.idSize).compare(key(b.at + b.updatedSize, b.idSize)) > 0;
    };
    // A page read along its picked rowids mostly comes in order already.
    if (!std::is_sorted(rows.begin(), rows.end(), before))
        std::sort(rows.begin(), rows.end(), before);
    QList<NoteItem> result;
    result.reserve(std::clamp<qsizetype>(qsizetype(rows.size()) - from, 0, count));
    for (qsizetype i = from; i < qsizetype(rows.size()) && result.size() < count; ++i)
        result.append(std::move(notes[size_t(rows[size_t(i)].note)]));
    return result;
}

std::optional<NoteItem> NotesDatabase::note(const QString &id)
{
    return onGate([&]() -> std::optional<NoteItem> {
        const QList<NoteItem> rows = noteRows(
            NotesDatabaseQueries::selectNotes() + QStringLiteral(" WHERE n.id = ? AND n.deleted_at IS NULL LIMIT 1"),
            {id});
        if (rows.isEmpty())
            return std::nullopt;
        return rows.first();
    });
}

QStringList NotesDatabase::tagIDs(const QString &noteID)
{
    return onGate([&] {
        QStringList result;
        m_db.query("SELECT tag_id FROM note_tag_links WHERE note_id = ? ORDER BY tag_id", {noteID},
            [&](const SQLiteRow &row) { result.append(row.text(0)); });
        return result;
    });
}

bool NotesDatabase::indexNoteFTS(const QString &id)
{
    if (!m_ftsReady) {
        // Written before the open's maintenance: it indexes the note once the index is ready.
        m_ftsUnindexed.insert(id);
        return true;
    }
    // A batch takes the note's row from the note at its end.
    if (m_ftsBatch)
        return removeNoteFTS(id);
    return removeNoteFTS(id)
        && m_db.run("INSERT INTO notes_fts(rowid, note_id, title, body) "
                    "SELECT rowid, id, title, body FROM notes WHERE id = ? AND deleted_at IS NULL;",
            {id});
}

bool NotesDatabase::removeNoteFTS(const QString &id)
{
    if (!m_ftsReady) {
        m_ftsUnindexed.insert(id);
        return true;
    }
    // By rowid: the note's row may be gone by the batch's end.
    if (m_ftsBatch) {
        if (const std::optional<QString> rowid = m_db.queryText("SELECT rowid FROM notes WHERE id = ?;", {id}))
            batchFullText(rowid->toLongLong(), true);
        return true;
    }
    return m_db.run("DELETE FROM notes_fts WHERE rowid = (SELECT rowid FROM notes WHERE id = ?);", {id});
}

void NotesDatabase::batchFullText(qint64 rowid, bool stale)
{
    if (stale)
        m_ftsBatch->stale.insert(rowid);
    m_ftsBatch->notes.insert(rowid);
}

namespace {

// From this many notes a batch lets FTS5 hold 32 MB in memory before it writes a segment.
constexpr qsizetype kLargeFullTextBatch = 1000;
// FTS5's settings for a large batch and its defaults, put back in the same transaction: the file
// keeps SQLite's own values.
constexpr const char *kBatchMemory = "INSERT INTO notes_fts(notes_fts, rank) VALUES('hashsize', 33554432);";
constexpr const char *kDefaultMemory = "INSERT INTO notes_fts(notes_fts, rank) VALUES('hashsize', 1048576);";

} // namespace

bool NotesDatabase::withFullTextBatch(const std::function<bool()> &work)
{
    if (m_ftsBatch || !m_ftsReady)
        return work();
    m_ftsBatch.emplace();
    // Its pages are kept while it runs; the cache shrinks back after it.
    m_db.exec(NotesDatabaseSchema::kBatchCacheSize);
    const auto cacheBack = qScopeGuard([this] { m_db.exec(NotesDatabaseSchema::kCacheSize); });
    const auto rowids = [](const QSet<qint64> &set) {
        QList<qint64> sorted(set.begin(), set.end());
        std::sort(sorted.begin(), sorted.end());
        QString json = QStringLiteral("[");
        json.reserve(sorted.size() * 8 + 2);
        for (const qint64 rowid : sorted) {
            if (json.size() > 1)
                json += QLatin1Char(',');
            json += QString::number(rowid);
        }
        return json + QLatin1Char(']');
    };
    bool written = work();
    const FullTextBatch batch = *std::exchange(m_ftsBatch, std::nullopt);
    // FTS5 writes what it holds in memory as a new segment each megabyte and merges segments as
    // they pile up. A large batch holds more at a time; one that writes most of the index merges
    // nothing on the way and leaves one segment, as a rebuild does.
    const bool large = written && batch.notes.size() >= kLargeFullTextBatch;
    const bool deferrable = written && batch.notes.size() >= m_ftsDeferFrom;
    const std::optional<QString> indexed
        = large || deferrable ? m_db.queryText("SELECT count(*) FROM notes_fts_docsize;") : std::nullopt;
    const bool whole = indexed && batch.notes.size() >= indexed->toLongLong();
    // A batch that writes most of the index commits without it: the index is built after the
    // commit, off the caller's thread (searches scan the text until then).
    if (deferrable && whole)
        return deferFullText();
    const bool memorySet = large && m_db.exec(kBatchMemory);
    const bool mergesSet = whole && m_db.exec(fullTextMerges::held("notes_fts").constData());
    written = written && large == memorySet && whole == mergesSet;
    // A note's row is its text now: the old row goes, a live note's row comes, in rowid order so
    // that FTS5 appends to what it holds instead of flushing.
    written = written
        && (batch.stale.isEmpty()
            || m_db.run(
                "DELETE FROM notes_fts WHERE rowid IN (SELECT value FROM json_each(?));", {rowids(batch.stale)}))
        && (batch.notes.isEmpty()
            || m_db.run("INSERT INTO notes_fts(rowid, note_id, title, body)\n"
                        "SELECT rowid, id, title, body FROM notes\n"
                        "WHERE rowid IN (SELECT value FROM json_each(?)) AND deleted_at IS NULL ORDER BY rowid;",
                {rowids(batch.notes)}))
        && (!whole || m_db.exec("INSERT INTO notes_fts(notes_fts) VALUES('optimize');"));
    // Also after a failure: the connection keeps the settings until a rollback reloads them.
    if (mergesSet && !m_db.exec(fullTextMerges::defaults("notes_fts").constData()))
        written = false;
    if (memorySet && !m_db.exec(kDefaultMemory))
        written = false;
    return written;
}

bool NotesDatabase::writeNote(const NoteItem &note, bool replace, const std::optional<NoteItem> &stored)
{
    const QList<SQLiteBind> binds {note.id, note.folderID, note.title, note.body, qint64(note.pinned ? 1 : 0),
        timestampText(note.createdAt), timestampText(note.updatedAt), NoteChecklistItem::encodeList(note.checklist),
        NotesBlocksCodec::storedBlocksJSON(note.body, note.checklist, note.blocksJSON)};
    // A live note's row is updated in place: SQLite rewrites the entries of every index whose
    // columns a statement sets, so the creation time (its own index) is set only when it differs
    // and the trash mark, which the live row has not, not at all. The upsert keeps the row's rowid,
    // which keys its full-text row; a saved row is always live.
    std::optional<QString> rowid;
    if (stored) {
        // The live row's rowid and stored creation time first: the update then goes by rowid, in
        // one statement that sets the creation time only when it differs, with no RETURNING (whose
        // rows SQLite keeps in a table of their own for each statement).
        std::optional<qint64> found;
        std::optional<QString> createdAt;
        m_db.query("SELECT rowid, created_at FROM notes WHERE id = ? AND deleted_at IS NULL;", {note.id},
            [&](const SQLiteRow &row) {
                found = row.int64(0);
                createdAt = row.optionalText(1);
            });
        if (found) {
            QList<SQLiteBind> byRowid = binds;
            byRowid[0] = *found;
            const char *update = createdAt == std::get<QString>(binds.at(5))
                ? "UPDATE notes SET folder_id = ?2, title = ?3, body = ?4, pinned = ?5, updated_at = ?7, "
                  "checklist_json = ?8, blocks_json = ?9 WHERE rowid = ?1;"
                : "UPDATE notes SET folder_id = ?2, title = ?3, body = ?4, pinned = ?5, created_at = ?6, "
                  "updated_at = ?7, checklist_json = ?8, blocks_json = ?9 WHERE rowid = ?1;";
            if (!m_db.run(update, byRowid))
                return false;
            rowid = QString::number(*found);
        }
    }
    const char *sql = replace
        ? "INSERT INTO notes (id, folder_id, title, body, pinned, created_at, updated_at, checklist_json, "
          "blocks_json)\n"
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)\n"
          "ON CONFLICT(id) DO UPDATE SET folder_id=excluded.folder_id, title=excluded.title, body=excluded.body, "
          "pinned=excluded.pinned, created_at=excluded.created_at, updated_at=excluded.updated_at, "
          "checklist_json=excluded.checklist_json, blocks_json=excluded.blocks_json, deleted_at=NULL\n"
          "RETURNING rowid;"
        : "INSERT INTO notes (id, folder_id, title, body, pinned, created_at, updated_at, checklist_json, "
          "blocks_json)\n"
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)\n"
          "RETURNING rowid;";
    if (!rowid)
        rowid = m_db.queryText(sql, binds);
    if (!rowid)
        return false;
    // A live note whose text stays keeps its full-text row and its wiki references.
    if (stored && stored->title == note.title && stored->body == note.body)
        return true;
    if (!m_ftsReady) {
        // Written before the open's maintenance: it indexes the note once the index is ready.
        m_ftsUnindexed.insert(note.id);
    } else if (m_ftsBatch) {
        batchFullText(rowid->toLongLong(), replace);
    } else if (!m_db.run("INSERT OR REPLACE INTO notes_fts(rowid, note_id, title, body) VALUES (?, ?, ?, ?);",
                   {rowid->toLongLong(), note.id, note.title, note.body})) {
        return false;
    }
    if (m_hooks.reindexWikiLinks && (!stored || stored->body != note.body))
        m_hooks.reindexWikiLinks(*this, note);
    return true;
}

bool NotesDatabase::writeTagLinks(const QString &noteID, const QStringList &tagIDs, bool replace)
{
    if (replace && !m_db.run("DELETE FROM note_tag_links WHERE note_id = ?;", {noteID}))
        return false;
    for (const QString &tagID : tagIDs) {
        if (!m_db.run("INSERT OR IGNORE INTO note_tag_links (note_id, tag_id) VALUES (?, ?);", {noteID, tagID}))
            return false;
    }
    return true;
}

std::optional<NoteItem> NotesDatabase::createNote(
    const QString &folderID, const QString &title, const QString &body, const QStringList &tagIDs)
{
    const QDateTime now = wholeSeconds(QDateTime::currentDateTimeUtc());
    NoteItem note {
        UUIDv7::generate(now), folderID, title, body, {}, QStringLiteral("[]"), false, now, now, tagIDs, true};
    // Row, index, links and journal land together or not at all.
    const bool written = onGate([&] {
        return m_db.transaction([&] {
            if (!writeNote(note, false) || !writeTagLinks(note.id, tagIDs, false))
                return false;
            markSyncDirty(QStringLiteral("note"), note.id);
            return true;
        });
    });
    // A commit said to have failed may still have stored the row (the disk refused a step after
    // it): a note that reads back is stored, and must not be queued to be written again.
    if (!written)
        return this->note(note.id);
    return note;
}

bool NotesDatabase::updateNote(const NoteItem &note)
{
    // An emptied note goes to the trash; a note with an image or a canvas, or whose blocks did not
    // all decode (what they hold is unknown), never counts as empty.
    // The blocks are decoded only for a note whose text is empty.
    if (note.blocksRead && NotesEmptyGuard::isEmpty(note.title, note.body, note.checklist)
        && !NotesBlocksCodec::holdsMoreThanText(note.blocksJSON))
        return deleteNote(note.id);
    return onGate([&] { return saveOnGate(note, nullptr); });
}

NotesDatabase::SavedNote NotesDatabase::updateNoteReadingBack(const NoteItem &note)
{
    if (note.blocksRead && NotesEmptyGuard::isEmpty(note.title, note.body, note.checklist)
        && !NotesBlocksCodec::holdsMoreThanText(note.blocksJSON))
        return {deleteNote(note.id), std::nullopt};
    SavedNote result;
    result.saved = onGate([&] {
        m_db.clearLastFailure();
        const bool saved = saveOnGate(note, &result.note);
        m_noteSaveErrno = saved ? 0 : m_db.lastFailureErrno();
        return saved;
    });
    if (!result.saved)
        result.note.reset();
    return result;
}

bool NotesDatabase::saveOnGate(const NoteItem &given, std::optional<NoteItem> *readBack)
{
    return m_db.transaction([&] {
        // Read once: the revision is taken from it, and what the save leaves as it was is not
        // written again.
        const std::optional<NoteItem> stored = this->note(given.id);
        // A listed note was read without its blocks: the stored ones are its blocks, so that its
        // images and canvases are never written over with none.
        std::optional<NoteItem> whole;
        if (!given.blocksRead) {
            whole = given;
            whole->blocksJSON = stored ? stored->blocksJSON : QStringLiteral("[]");
            whole->blocksRead = true;
            if (NotesEmptyGuard::isEmpty(whole->title, whole->body, whole->checklist)
                && !NotesBlocksCodec::holdsMoreThanText(whole->blocksJSON))
                return trashOnGate(given.id);
        }
        const NoteItem &note = whole ? *whole : given;
        const auto sorted = [](QStringList ids) {
            ids.sort();
            return ids;
        };
        // A save that changes nothing still takes a new time and goes to the next push (keeping
        // the local side of a conflict relies on it), but takes no revision, and its full-text
        // row, wiki references and tag links stay as they are.
        const bool unchanged = stored && stored->title == note.title && stored->body == note.body
            && stored->folderID == note.folderID && stored->pinned == note.pinned
            && NoteChecklistItem::encodeList(stored->checklist) == NoteChecklistItem::encodeList(note.checklist)
            && stored->blocksJSON == NotesBlocksCodec::storedBlocksJSON(note.body, note.checklist, note.blocksJSON);
        if (m_hooks.recordRevision && stored && !unchanged)
            m_hooks.recordRevision(*this, *stored);
        NoteItem written = note;
        written.updatedAt = wholeSeconds(QDateTime::currentDateTimeUtc());
        if (!writeNote(written, true, stored)
            || (!(stored && sorted(stored->tagIDs) == sorted(note.tagIDs))
                && !writeTagLinks(note.id, note.tagIDs, true)))
            return false;
        markSyncDirty(QStringLiteral("note"), note.id);
        // Read in the save's own transaction: no second read transaction after it, and a row that
        // does not read back rolls the save back.
        if (readBack) {
            *readBack = this->note(note.id);
            return readBack->has_value();
        }
        return true;
    });
}

bool NotesDatabase::trashOnGate(const QString &id)
{
    const QString now = nowText();
    return m_db.transaction([&] {
        if (!removeNoteFTS(id)
            || !m_db.run("UPDATE notes SET deleted_at = ?, updated_at = ? WHERE id = ?;", {now, now, id})
            || !m_db.run("DELETE FROM note_wiki_refs WHERE source_note_id = ?;", {id}))
            return false;
        markSyncDirty(QStringLiteral("note"), id);
        return true;
    });
}

bool NotesDatabase::deleteNote(const QString &id)
{
    return onGate([&] { return trashOnGate(id); });
}

bool NotesDatabase::restoreNote(const QString &id)
{
    return onGate([&] {
        return m_db.transaction([&] {
            if (!m_db.run("UPDATE notes SET deleted_at = NULL, updated_at = ? WHERE id = ?;", {nowText(), id})
                || !indexNoteFTS(id))
                return false;
            // The trash took the note's wiki references; the index is up to date by its stamp,
            // so no open would bring them back.
            if (m_hooks.reindexWikiLinks) {
                if (const auto restored = note(id))
                    m_hooks.reindexWikiLinks(*this, *restored);
            }
            markSyncDirty(QStringLiteral("note"), id);
            return true;
        });
    });
}

bool NotesDatabase::permanentlyDeleteNote(const QString &id)
{
    // Everything that holds the note's text or points at it goes with it, or nothing does.
    static constexpr const char *kStatements[] = {
        "DELETE FROM note_tag_links WHERE note_id = ?;",
        "DELETE FROM note_reminders WHERE note_id = ?;",
        "DELETE FROM note_revisions WHERE note_id = ?;",
        "DELETE FROM note_calendar_links WHERE note_id = ?;",
        "DELETE FROM note_wiki_refs WHERE source_note_id = ?;",
        "DELETE FROM note_daily_identity WHERE note_id = ?;",
    };
    return onGate([&] {
        const QSet<QString> openReminders = openReminderIDs();
        const bool deleted = m_db.transaction([&] {
            if (!removeNoteFTS(id))
                return false;
            for (const char *sql : kStatements) {
                if (!m_db.run(sql, {id}))
                    return false;
                if (m_midDeleteForGood && !m_midDeleteForGood())
                    return false;
            }
            return m_db.run("DELETE FROM notes WHERE id = ?;", {id});
        });
        // The note's reminders went with it: so do their notifications.
        if (deleted)
            removePendingOfClosed(openReminders);
        return deleted;
    });
}

bool NotesDatabase::moveNote(const QString &id, const QString &folderID)
{
    return onGate([&] {
        if (!m_db.run("UPDATE notes SET folder_id = ?, updated_at = ? WHERE id = ?;", {folderID, nowText(), id}))
            return false;
        markSyncDirty(QStringLiteral("note"), id);
        return true;
    });
}

QList<NoteItem> NotesDatabase::recentlyDeletedNotes()
{
    return onGate([&] {
        return noteRows(NotesDatabaseQueries::selectNotes()
                + QStringLiteral(" WHERE n.deleted_at IS NOT NULL AND n.deleted_at >= ? ORDER BY n.deleted_at DESC"),
            {cutOffText()});
    });
}

void NotesDatabase::purgeExpiredDeletedNotes()
{
    onGate([&] {
        QStringList expired;
        m_db.query("SELECT id FROM notes WHERE deleted_at IS NOT NULL AND deleted_at < ?;", {cutOffText()},
            [&](const SQLiteRow &row) { expired.append(row.text(0)); });
        for (const QString &id : expired)
            permanentlyDeleteNote(id);
    });
}

} // namespace murmela
