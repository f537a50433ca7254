// Folders and tags of the notes database.
#include <QSet>

#include "foundation/UUIDv7.h"
#include "notes/database/NotesDatabase.h"
#include "notes/records/NotesEmptyGuard.h"

namespace murmela {

namespace {

// folderFrom reads these columns by index, so their order is fixed by it. The text ends before any
// WHERE, which lets folders() append its own filter and sorting.
constexpr const char *kFolderColumns
    = "SELECT id, parent_id, name, icon, sort_order, is_system, updated_at FROM note_folders";

SQLiteBind textOrNull(const std::optional<QString> &text)
{
    return text ? SQLiteBind(*text) : SQLiteBind(std::monostate {});
}

} // namespace

// The position is cut to 32 bits before it is widened again: a stored 4294967301 reads as 5.
NoteFolder NotesDatabase::folderFrom(const SQLiteRow &row)
{
    return NoteFolder {row.text(0), row.optionalText(1), row.text(2), row.text(3), qint64(qint32(row.int64(4))),
        row.int64(5) != 0, readTimestamp(row.text(6))};
}

// Expects id, slug, display name, anchor folder and update time in that order; the tag queries in
// tags(), createTag and tagsUsedInFolder all list them so.
NoteTag NotesDatabase::tagFrom(const SQLiteRow &row)
{
    return NoteTag {row.text(0), row.text(1), row.text(2), row.optionalText(3), readTimestamp(row.text(4))};
}

QList<NoteFolder> NotesDatabase::folders(bool includeDeleted)
{
    return onGate([&] {
        QList<NoteFolder> result;
        const QByteArray sql = QByteArray(kFolderColumns)
            + (includeDeleted ? " ORDER BY sort_order, name COLLATE NOCASE"
                              : " WHERE deleted_at IS NULL ORDER BY sort_order, name COLLATE NOCASE");
        m_db.query(sql.constData(), {}, [&](const SQLiteRow &row) { result.append(folderFrom(row)); });
        return result;
    });
}

QList<NoteTag> NotesDatabase::tags(bool includeDeleted)
{
    return onGate([&] {
        QList<NoteTag> result;
        const char *sql = includeDeleted
            ? "SELECT id, slug, display_name, anchor_folder_id, updated_at FROM note_tags ORDER BY slug COLLATE NOCASE"
            : "SELECT id, slug, display_name, anchor_folder_id, updated_at FROM note_tags WHERE deleted_at IS NULL "
              "ORDER BY slug COLLATE NOCASE";
        m_db.query(sql, {}, [&](const SQLiteRow &row) { result.append(tagFrom(row)); });
        return result;
    });
}

// Counts levels from 1 for a top-level folder: with A holding B and B holding C, C gives 3. An
// unknown or trashed id also gives 1, since no parent is found for it. createFolder and
// reparentFolder call this while already on the gate, so onGate has to allow nested entry.
int NotesDatabase::folderDepth(const QString &id)
{
    return onGate([&] {
        int depth = 1;
        QString current = id;
        // Rows written by sync are taken as they come: a parent loop ends the walk where it repeats,
        // and a chain deeper than the limit is not walked further than that.
        QSet<QString> seen {current};
        // The result can be at most one more than kMaxFolderDepth, which is enough for callers
        // that only test whether the limit is reached.
        while (depth <= kMaxFolderDepth) {
            const auto parent
                = m_db.queryText("SELECT parent_id FROM note_folders WHERE id = ? AND deleted_at IS NULL", {current});
            if (!parent || seen.contains(*parent))
                return depth;
            ++depth;
            current = *parent;
            seen.insert(current);
        }
        return depth;
    });
}

// Returns the root first, then its live descendants, each parent ahead of its children. The root
// is in the list even when it has no children or is unknown, so the result is never empty.
QStringList NotesDatabase::descendantFolderIDs(const QString &root)
{
    return onGate([&] {
        // The ids and parents alone, in the folders' order: no folder is made for the walk. They
        // are read again only once the file has changed, not for every page of a subtree.
        if (const FileStamp stamp = fileStamp(); stamp != m_folderChildrenRead) {
            // The rows below append to the lists, so without this a second read would add each
            // child twice.
            m_folderChildren.clear();
            const bool read = m_db.query("SELECT id, parent_id FROM note_folders WHERE deleted_at IS NULL AND "
                                         "parent_id IS NOT NULL ORDER BY sort_order, name COLLATE NOCASE",
                {}, [&](const SQLiteRow &row) { m_folderChildren[row.text(1)].append(row.text(0)); });
            // A failed read may leave the map half filled; the stamp of negative values marks it
            // as unread, so the next call tries again.
            m_folderChildrenRead = read ? stamp : FileStamp {-1, -1, 0};
        }
        const QHash<QString, QStringList> &children = m_folderChildren;
        // Walked with a stack of its own: a chain from sync may be thousands deep.
        QStringList result;
        QSet<QString> seen;
        QStringList pending {root};
        while (!pending.isEmpty()) {
            const QString id = pending.takeLast();
            // An id can be reached twice when parents form a loop; skipping it here is what ends
            // the walk.
            if (seen.contains(id))
                continue;
            seen.insert(id);
            result.append(id);
            const QStringList below = children.value(id);
            // Children go on the stack in reverse because the last one is taken first. For a root
            // with children A and B, B is pushed before A, so A and its whole subtree come out
            // ahead of B.
            for (auto child = below.crbegin(); child != below.crend(); ++child)
                pending.append(*child);
        }
        return result;
    });
}

// Gives the place after the last live sibling: positions 1, 2 and 5 lead to 6, and a parent with
// no live children leads to 1. It does not enter the gate, so callers do that and write the row in
// the same piece of work.
qint64 NotesDatabase::nextFolderSortOrder(const std::optional<QString> &parentID)
{
    const auto max = parentID
        ? m_db.queryText(
            "SELECT MAX(sort_order) FROM note_folders WHERE parent_id = ? AND deleted_at IS NULL", {*parentID})
        : m_db.queryText("SELECT MAX(sort_order) FROM note_folders WHERE parent_id IS NULL AND deleted_at IS NULL");
    return (max ? max->toLongLong() : 0) + 1;
}

std::optional<NoteFolder> NotesDatabase::createFolder(
    const QString &name, const std::optional<QString> &parentID, const QString &icon)
{
    const QString trimmed = NotesEmptyGuard::trimmed(name);
    if (trimmed.isEmpty())
        return std::nullopt;
    // One piece of work on the gate, so two creations under one parent get distinct positions.
    return onGate([&]() -> std::optional<NoteFolder> {
        // A parent already at the limit is refused, since the new folder would lie one level below
        // it. A parent one level above the limit is still accepted.
        if (parentID && folderDepth(*parentID) >= kMaxFolderDepth)
            return std::nullopt;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The returned time is cut to whole seconds: a folder made at 12:00:05.700 reports
        // 12:00:05.
        NoteFolder folder {UUIDv7::generate(now), parentID, trimmed, icon, nextFolderSortOrder(parentID), false,
            QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch(), Qt::UTC)};
        if (!m_db.run("INSERT INTO note_folders (id, parent_id, name, icon, sort_order, is_system, updated_at)\n"
                      "VALUES (?, ?, ?, ?, ?, 0, ?);",
                {folder.id, textOrNull(parentID), folder.name, folder.icon, folder.sortOrder, timestampText(now)}))
            return std::nullopt;
        // Only a row that was written gets a journal entry. The kind must be the same word
        // deltaOnGate looks up, or an incoming delta would not see the folder as changed here.
        markSyncDirty(QStringLiteral("folder"), folder.id);
        return folder;
    });
}

// Moves a folder to the end of its new parent's children, or to the top level when no parent is
// given. The inbox and the archive are turned away before any query.
bool NotesDatabase::reparentFolder(const QString &id, const std::optional<QString> &newParentID)
{
    if (id == QLatin1String(kInboxID) || id == QLatin1String(kArchiveID))
        return false;
    return onGate([&] {
        const QList<NoteFolder> live = folders(false);
        const auto folder = std::find_if(live.begin(), live.end(), [&](const NoteFolder &f) { return f.id == id; });
        // The search covers live folders only, so an unknown or trashed id ends here too.
        if (folder == live.end() || folder->isSystem)
            return false;
        // Putting a folder under itself or one of its descendants would close a loop and cut the
        // subtree off from the top level.
        if (newParentID
            && (*newParentID == id || descendantFolderIDs(id).contains(*newParentID)
                || folderDepth(*newParentID) >= kMaxFolderDepth))
            return false;
        const QString now = nowText();
        // The highest position is read before the row moves. A folder at position 1 of 3 that is
        // given the parent it already has therefore goes to 4, behind its siblings.
        if (!m_db.run("UPDATE note_folders\nSET parent_id = ?, sort_order = ?, updated_at = ?\n"
                      "WHERE id = ? AND is_system = 0;",
                {textOrNull(newParentID), nextFolderSortOrder(newParentID), now, id}))
            return false;
        markSyncDirty(QStringLiteral("folder"), id);
        return true;
    });
}

// Trims, drops one leading "#", lowers the case and turns spaces and underscores into hyphens: "
// #My_Big Tag" becomes "my-big-tag". A slash is kept, as tagIDsForSlug uses it to tell nested
// tags.
QString NotesDatabase::tagSlug(const QString &text)
{
    QString slug = NotesEmptyGuard::trimmed(text);
    if (slug.startsWith(QLatin1Char('#')))
        slug.remove(0, 1);
    return slug.toLower().replace(QLatin1Char(' '), QLatin1Char('-')).replace(QLatin1Char('_'), QLatin1Char('-'));
}

std::optional<NoteTag> NotesDatabase::createTag(
    const QString &text, const std::optional<QString> &displayName, const std::optional<QString> &anchorFolderID)
{
    const QString slug = tagSlug(text);
    // Input such as "#" has nothing left after the clean-up and creates no tag.
    if (slug.isEmpty())
        return std::nullopt;
    return onGate([&]() -> std::optional<NoteTag> {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QString trimmedName = displayName ? NotesEmptyGuard::trimmed(*displayName) : QString();
        // A display name that is missing or blank falls back to the slug.
        NoteTag tag {UUIDv7::generate(now), slug, trimmedName.isEmpty() ? slug : trimmedName, anchorFolderID,
            QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch(), Qt::UTC)};
        // A slug used before, even in the trash, keeps its row and id and comes back to life.
        if (!m_db.run("INSERT INTO note_tags (id, slug, display_name, anchor_folder_id, updated_at)\n"
                      "VALUES (?, ?, ?, ?, ?)\n"
                      "ON CONFLICT(slug) DO UPDATE SET display_name=excluded.display_name, "
                      "anchor_folder_id=excluded.anchor_folder_id, updated_at=excluded.updated_at, deleted_at=NULL;",
                {tag.id, tag.slug, tag.displayName, textOrNull(anchorFolderID), timestampText(now)}))
            return std::nullopt;
        // When the slug already had a row, that row kept its own id and the one generated above
        // was never stored. Reading it back gives the journal and the caller the id that is really
        // in the table.
        std::optional<NoteTag> stored;
        m_db.query("SELECT id, slug, display_name, anchor_folder_id, updated_at FROM note_tags "
                   "WHERE slug = ? AND deleted_at IS NULL",
            {slug}, [&](const SQLiteRow &row) { stored = tagFrom(row); });
        if (stored)
            tag = *stored;
        markSyncDirty(QStringLiteral("tag"), tag.id);
        return tag;
    });
}

QList<NoteTag> NotesDatabase::tagsUsedInFolder(const QString &folderID)
{
    return onGate([&] {
        // Includes the folder itself, so the IN list built below has at least one entry.
        const QStringList subtree = descendantFolderIDs(folderID);
        // Walks the tags (few) and probes each tag's links, not every note of the subtree.
        QString sql = QStringLiteral(
            "SELECT t.id, t.slug, t.display_name, t.anchor_folder_id, t.updated_at FROM note_tags t "
            "WHERE t.deleted_at IS NULL AND EXISTS (SELECT 1 FROM note_tag_links l JOIN notes n ON n.id = l.note_id "
            "WHERE l.tag_id = t.id AND n.deleted_at IS NULL AND n.folder_id IN (");
        QList<SQLiteBind> binds;
        // Adds one placeholder and one bind per folder, keeping both in step: three folders give
        // "?,?,?" and three binds.
        for (qsizetype i = 0; i < subtree.size(); ++i) {
            sql += i ? QStringLiteral(",?") : QStringLiteral("?");
            binds.append(subtree.at(i));
        }
        sql += QStringLiteral(")) ORDER BY t.slug COLLATE NOCASE");
        QList<NoteTag> result;
        m_db.query(sql.toUtf8().constData(), binds, [&](const SQLiteRow &row) { result.append(tagFrom(row)); });
        return result;
    });
}

QStringList NotesDatabase::tagIDsForSlug(const QString &slug)
{
    // A folder for a tag lists the tags nested under it, and one for a nested tag its ancestors.
    const QString target = NotesEmptyGuard::trimmed(slug).toLower();
    QStringList ids;
    if (target.isEmpty())
        return ids;
    for (const NoteTag &tag : tags(false)) {
        const QString own = tag.slug.toLower();
        // The added slash makes the match stop at whole levels. For "work/a" this finds "work",
        // "work/a" and "work/a/b", but not "work/ab" or "workshop".
        if (own == target || own.startsWith(target + QLatin1Char('/')) || target.startsWith(own + QLatin1Char('/')))
            ids.append(tag.id);
    }
    return ids;
}

} // namespace murmela
